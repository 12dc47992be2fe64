#!/usr/bin/env bash
# Times handler code where applications run it beside the console, in one
# run: the loops of bench/app/loops.m called from a script in ozm, from an
# init handler in ozm-app and from the restore handler of the window
# (ozm-shell packed with the application, on Qt's offscreen platform), and
# the start-up of each on an empty program. The contexts alternate, RUNS
# times (default 5); prints the medians and the ratios to ozm's. A failed
# run or checksums that differ between the contexts make the status 1.
# BUILD names a folder whose driver/ and shell/ hold the programs already
# (nothing is built); by default a Release build is made in build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build/bench}
if [ -z "${BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j "${JOBS:-3}" --target ozm ozm-app ozm-pack ozm-shell >/dev/null
fi
root=$PWD
case $build in /*) ;; *) build=$root/$build ;; esac
ozm=$build/driver/ozm
app=$build/driver/ozm-app
pack() { "$build/driver/ozm-pack" "$build/shell/ozm-shell" "$@" >/dev/null; }
runs=${RUNS:-5}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
export XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen

# The same functions in each context, writing to the file BENCH_OUT names.
{
    echo "run_loops(getenv('BENCH_OUT'));"
    cat "$root/bench/app/loops.m"
} >console.m
vk() { # the application whose handler KIND runs CODE
    echo 'title "Loops"'
    echo "$1 $2"
    echo 'functions {@'
    echo 'function run_and_quit()'
    echo "  run_loops(getenv('BENCH_OUT'));"
    echo '  quit;'
    cat "$root/bench/app/loops.m"
    echo '@}'
}
vk init "run_loops(getenv('BENCH_OUT'))" >app.vk
vk restore 'run_and_quit()' >window.vk
vk restore quit >window_empty.vk
echo 'title "Empty"' >empty.vk
: >empty.m
pack window window.vk
pack window_empty window_empty.vk

status=0
# Appends "start-up SECONDS 0" to FILE: the wall time of the command after it.
startup() {
    local file=$1 begin end
    shift
    # The shell's own clock: a date process would add its start-up to every figure.
    begin=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || {
        echo "bench-app: failed: $*" >&2
        status=1
    }
    end=$EPOCHREALTIME
    echo "start-up $(awk -v b="$begin" -v e="$end" 'BEGIN {printf "%.6f", e - b}') 0" >>"$file"
}
for ((run = 1; run <= runs; ++run)); do
    BENCH_OUT=$tmp/out-ozm.$run "$ozm" console.m >/dev/null 2>&1 ||
        { echo "bench-app: ozm failed" >&2; status=1; }
    BENCH_OUT=$tmp/out-app.$run "$app" app.vk >/dev/null 2>&1 ||
        { echo "bench-app: ozm-app failed" >&2; status=1; }
    BENCH_OUT=$tmp/out-window.$run timeout 300 ./window >/dev/null 2>&1 ||
        { echo "bench-app: the window failed" >&2; status=1; }
    startup "out-ozm.$run" "$ozm" empty.m
    startup "out-app.$run" "$app" empty.vk
    startup "out-window.$run" timeout 60 ./window_empty
done

# The checksums of every loop agree in all runs of all contexts.
if [ "$(cat out-* | awk '{print $1, $3}' | sort -u | awk '{print $1}' | uniq -d)" != "" ]; then
    echo "bench-app: the checksums differ:" >&2
    cat out-* | awk '{print $1, $3}' | sort -u >&2
    status=1
fi
for f in ozm app window; do
    [ "$(cat out-$f.* | wc -l)" = "$((7 * runs))" ] || {
        echo "bench-app: the $f runs wrote $(cat out-$f.* | wc -l) lines, not $((7 * runs))" >&2
        status=1
    }
done

median() { # the median seconds of loop $1 in the files $2...
    local name=$1
    shift
    cat "$@" | awk -v n="$name" '$1 == n {print $2}' | sort -g |
        awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print 0}'
}
echo "$(date -u +%F), RUNS=$runs medians of wall time (s), load $(cut -d' ' -f1 /proc/loadavg)"
printf '| %-8s | %9s | %9s | %9s | %9s | %9s |\n' loop ozm ozm-app window app/ozm window/ozm
printf '|---|---|---|---|---|---|\n'
for name in $(awk '{print $1}' out-ozm.1); do
    o=$(median "$name" out-ozm.*)
    a=$(median "$name" out-app.*)
    w=$(median "$name" out-window.*)
    awk -v n="$name" -v o="$o" -v a="$a" -v w="$w" 'BEGIN {
        printf "| %-8s | %9.4f | %9.4f | %9.4f | %9.2f | %9.2f |\n",
               n, o, a, w, (o > 0) ? a / o : 0, (o > 0) ? w / o : 0 }'
done
exit $status
