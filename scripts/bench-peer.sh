#!/usr/bin/env bash
# Runs the programs of bench/lang in ozm and in GNU Octave, alternating,
# several times each, and prints the median time of each engine and their
# ratio. Both must print the same "check" lines. Installs Octave from its
# Debian package when it is missing (never the build or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}

if ! command -v octave-cli >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends octave >/dev/null
    else
        echo "bench-peer: octave-cli is missing; install the Debian package octave" >&2
        exit 1
    fi
fi
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target ozm >/dev/null
ozm=build/release/driver/ozm

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-16s %12s %12s %8s\n' program ozm octave ratio
status=0
for prog in bench/lang/*.m; do
    name=$(basename "$prog" .m)
    ours=()
    theirs=()
    for ((k = 0; k < runs; k++)); do
        out_ours=$("$ozm" "$prog" 2>&1 || true)
        out_theirs=$(octave-cli --norc --no-gui "$prog" 2>/dev/null || true)
        if [ "$(grep '^check' <<<"$out_ours")" != "$(grep '^check' <<<"$out_theirs")" ]; then
            echo "$name: the checksums differ" >&2
            echo "  ozm:    $(grep '^check' <<<"$out_ours")" >&2
            echo "  octave: $(grep '^check' <<<"$out_theirs")" >&2
            status=1
        fi
        ours+=("$(awk '/^time/ {print $2}' <<<"$out_ours")")
        theirs+=("$(awk '/^time/ {print $2}' <<<"$out_theirs")")
    done
    m_ours=$(printf '%s\n' "${ours[@]}" | median)
    m_theirs=$(printf '%s\n' "${theirs[@]}" | median)
    ratio=$(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN {printf (a > 0) ? "%.1f" : "inf", b / a}')
    printf '%-16s %12.6f %12.6f %7sx\n' "$name" "$m_ours" "$m_theirs" "$ratio"
done
exit $status
