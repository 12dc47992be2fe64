#!/bin/bash
# scripts/bench-peer.sh against peers that print what they are told: a
# program whose checks the peers repeat passes, and one a peer (Octave or
# Lua) checks differently fails the script, naming the peer.
#   bench_peer_test.sh OZM
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/../../scripts/bench-peer.sh
ozm=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir "$work/programs"
printf '%s\n' "fprintf('check %d %.1f\n', sum(1:10), 2.5);" "fprintf('time 0.002\n');" \
    >"$work/programs/sums.m"
echo '-- the Lua version is the fake peer' >"$work/programs/sums.lua"
# The fake peers print the checks of their environment.
for peer in octave lua; do
    upper=${peer^^}
    printf '#!/bin/sh\necho "check ${%s_CHECK}"\necho "time 0.001"\n' "$upper" >"$work/$peer"
    chmod +x "$work/$peer"
done

# case OCTAVE_CHECK LUA_CHECK STATUS MESSAGE: one run and what it must give.
case_() {
    local output status
    output=$(OZM=$ozm OCTAVE=$work/octave LUA=$work/lua PROGRAMS=$work/programs RUNS=1 \
        OCTAVE_CHECK=$1 LUA_CHECK=$2 bash "$script" 2>&1)
    status=$?
    if [ "$status" -ne "$3" ]; then
        echo "FAIL: octave '$1', lua '$2': status $status, not $3"
        echo "$output"
        failures=$((failures + 1))
    fi
    if [ -n "$4" ] && ! grep -qxF -- "$4" <<<"$output"; then
        echo "FAIL: octave '$1', lua '$2': no line: $4"
        echo "$output"
        failures=$((failures + 1))
    fi
    if ! grep -q '^sums ' <<<"$output"; then
        echo "FAIL: octave '$1', lua '$2': no row for the program"
        failures=$((failures + 1))
    fi
}
case_ '55 2.5' '55 2.5' 0 ''
case_ '55 2.6' '55 2.5' 1 'sums: the checksums of octave differ'
case_ '55 2.5' '56 2.5' 1 'sums: the checksums of lua differ'

[ "$failures" -eq 0 ] && echo "all cases pass"
exit $((failures > 0))
