#!/usr/bin/env bash
# Runs the programs of bench/lang in ozm and in GNU Octave, alternating,
# several times each, and prints the median time of each engine and their
# ratio. Both must print the same "check" lines. A program with a Lua 5.4
# version beside it (name.lua) runs in lua5.4 too, which must print the same
# checks. A program with a plain C++ version beside it (name.cpp, compiled
# with g++ -O2) runs that too, shown on a row of its own with C++/ozm.
# Installs Octave and lua5.4 from their Debian packages when they are
# missing (never the build or the tests). Arguments, when given, name the
# programs to run (e.g. fib scalar_loop); none runs them all. Any mismatch
# of checks fails the script after the table.
#   OZM=PROGRAM      time this ozm; no dependencies installed, nothing built
#   OCTAVE=, LUA=    the peers' commands (octave-cli, lua5.4)
#   PROGRAMS=DIR     the folder of the programs (bench/lang)
set -euo pipefail
# Paths given relative to the caller's folder, before leaving it.
given() { case $1 in */*) realpath -m "$1" ;; *) echo "$1" ;; esac; }
ozm=$(given "${OZM:-}")
octave=$(given "${OCTAVE:-octave-cli}")
lua=$(given "${LUA:-lua5.4}")
programs=$(given "${PROGRAMS:-}")
cd "$(dirname "$0")/.."
programs=${programs:-bench/lang}
runs=${RUNS:-5}

source scripts/bench-tools.sh
need_tool "$octave" octave
need_tool "$lua" lua5.4
if [ -z "$ozm" ]; then
    bash scripts/install-deps.sh >/dev/null
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release --target ozm >/dev/null
    ozm=build/release/driver/ozm
fi

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs one engine on a program; a mismatch of its checks against ozm's fails
# the run. Sets took to the time the program measured itself (not printed,
# so that it runs in this shell and the failure sticks).
timed() {
    local label=$1 out
    shift
    out=$("$@" 2>/dev/null || true)
    if [ "$(grep '^check' <<<"$out")" != "$checks" ]; then
        echo "$name: the checksums of $label differ" >&2
        echo "  ozm:    $checks" >&2
        echo "  $label: $(grep '^check' <<<"$out")" >&2
        status=1
    fi
    took=$(awk '/^time/ {print $2}' <<<"$out")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (a > 0) ? "%.1f" : "inf", b / a}'; }

printf '%-18s %11s %11s %11s %9s %9s\n' program ozm octave lua 'octave/ozm' 'lua/ozm'
status=0
for prog in "$programs"/*.m; do
    name=$(basename "$prog" .m)
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
    lua_prog=$programs/$name.lua
    ours=()
    theirs=()
    luas=()
    cpps=()
    cpp_prog=$programs/$name.cpp
    cpp_bin=build/release/bench-$name
    if [ -f "$cpp_prog" ]; then g++ -O2 -o "$cpp_bin" "$cpp_prog"; fi
    for ((k = 0; k < runs; k++)); do
        out_ours=$("$ozm" "$prog" 2>&1 || true)
        checks=$(grep '^check' <<<"$out_ours" || true)
        ours+=("$(awk '/^time/ {print $2}' <<<"$out_ours")")
        timed octave "$octave" --norc --no-gui "$prog"
        theirs+=("$took")
        if [ -f "$lua_prog" ]; then
            timed lua "$lua" "$lua_prog"
            luas+=("$took")
        fi
        if [ -f "$cpp_prog" ]; then
            timed c++ "$cpp_bin"
            cpps+=("$took")
        fi
    done
    m_ours=$(printf '%s\n' "${ours[@]}" | median)
    m_theirs=$(printf '%s\n' "${theirs[@]}" | median)
    if [ ${#luas[@]} -gt 0 ]; then
        m_lua=$(printf '%s\n' "${luas[@]}" | median)
        printf '%-18s %11.6f %11.6f %11.6f %8sx %8sx\n' "$name" "$m_ours" "$m_theirs" "$m_lua" \
            "$(ratio "$m_ours" "$m_theirs")" "$(ratio "$m_ours" "$m_lua")"
    else
        printf '%-18s %11.6f %11.6f %11s %8sx %9s\n' "$name" "$m_ours" "$m_theirs" - \
            "$(ratio "$m_ours" "$m_theirs")" -
    fi
    if [ ${#cpps[@]} -gt 0 ]; then
        m_cpp=$(printf '%s\n' "${cpps[@]}" | median)
        printf '%-18s %11.6f %44s %8sx\n' "  plain C++ -O2" "$m_cpp" 'C++/ozm' "$(ratio "$m_ours" "$m_cpp")"
    fi
done
exit $status
