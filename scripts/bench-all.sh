#!/usr/bin/env bash
# Runs every benchmark the README's speed table draws from, in one run, each
# pinned to the cores CORES names (default 6,7; ours and the peers alike):
# bench-peer.sh (every program of bench/lang), bench-fft.sh, bench-control.sh,
# bench-app.sh (the handler loops and the start-up of ozm, ozm-app and the
# window), the start-up of the peers, and bench-graphics.sh. It builds
# build/release and build/bench first on BUILD_CORES (default 0-5), so that
# the scripts' own builds find nothing to do. Prints the date, the processor,
# which clock each side's figures read, and around each script the load
# average and how busy the benchmark cores and the others were. A script that
# fails makes the status 1; the others still run. RUNS is passed on.
# Arguments, when given, name the steps to run (peer fft control app startup
# graphics); none runs them all.
#   bash scripts/bench-all.sh 2>&1 | tee bench-all.log
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
cores=${CORES:-6,7}
build_cores=${BUILD_CORES:-0-5}
runs=${RUNS:-5}
export RUNS=$runs
steps=("$@")

echo "== bench-all: $(date -u '+%F %T UTC'), RUNS=$runs, benchmarks on cores $cores"
echo "commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread|Core|Socket|CPU max MHz|CPU min MHz|BogoMIPS)'
grep -m1 'cpu MHz' /proc/cpuinfo
echo "kernel clocksource: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource 2>/dev/null || echo '?')"
echo "g++ $(g++ -dumpfullversion), $(octave-cli --version 2>/dev/null | head -1 || echo 'no Octave')," \
    "$(lua5.4 -v 2>/dev/null || echo 'no Lua 5.4'), matplotlib" \
    "$(/usr/bin/python3 -c 'import matplotlib; print(matplotlib.__version__)' 2>/dev/null || echo 'missing')"
cat <<'EOF'
Clocks: ozm, ozm-app and the window time with tic/toc, which read
CLOCK_MONOTONIC (wall time); Octave with tic/toc (wall time); Lua with
os.clock() (the process's processor time); matplotlib with
time.perf_counter() (wall time); graphics_bench with std::chrono::steady_clock
(wall time); start-up with bash's EPOCHREALTIME around the process, whole
processes of the figures with date +%s.%N around it (wall time).
EOF

# How busy each core was between two samples of /proc/stat.
sample() { grep -E '^cpu[0-9]+ ' /proc/stat; }
busy() { # before after: "benchmark cores X%, others Y%"
    awk -v cores="$cores" '
        BEGIN { n = split(cores, list, ","); for (k = 1; k <= n; ++k) {
                    if (split(list[k], r, "-") == 2) for (c = r[1]; c <= r[2]; ++c) mine["cpu" c] = 1
                    else mine["cpu" list[k]] = 1 } }
        { total = 0; for (k = 2; k <= NF; ++k) total += $k
          idle = $5 + $6
          if (FNR == NR) { t0[$1] = total; i0[$1] = idle; next }
          g = (mine[$1] ? "m" : "o"); dt[g] += total - t0[$1]; di[g] += idle - i0[$1] }
        END { printf "benchmark cores %.0f%% busy, others %.0f%%\n",
                     dt["m"] ? 100 * (1 - di["m"] / dt["m"]) : 0,
                     dt["o"] ? 100 * (1 - di["o"] / dt["o"]) : 0 }' "$1" "$2"
}

echo
echo "== building (cores $build_cores)"
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
taskset -c "$build_cores" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    taskset -c "$build_cores" cmake --build build/release -j "${JOBS:-3}" --target ozm >/dev/null &&
    taskset -c "$build_cores" cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DOZM_BENCH=ON >/dev/null &&
    taskset -c "$build_cores" cmake --build build/bench -j "${JOBS:-3}" \
        --target ozm ozm-app ozm-pack ozm-shell graphics_bench >/dev/null || {
    echo "bench-all: the build failed" >&2
    exit 1
}

status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
step() { # title command...: runs the command pinned, with the load around it
    local title=$1 begin end rc
    shift
    echo
    echo "== $title"
    echo "before: load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%T)"
    sample >"$tmp/stat0"
    begin=$(date +%s)
    # The subshell pins itself, so that shell functions run pinned too.
    (
        taskset -pc "$cores" "$BASHPID" >/dev/null
        "$@"
    )
    rc=$?
    end=$(date +%s)
    sample >"$tmp/stat1"
    echo "after: load $(cut -d' ' -f1-3 /proc/loadavg), $((end - begin)) s;" \
        "$(busy "$tmp/stat0" "$tmp/stat1")"
    if [ $rc != 0 ]; then
        echo "bench-all: $title failed (status $rc)" >&2
        status=1
    fi
}

# The peers' start-up: an empty program in each, medians of RUNS wall times.
startup() {
    local dir=$tmp/startup
    mkdir -p "$dir"
    : >"$dir/empty.m"
    : >"$dir/empty.lua"
    wall() { # command...: its wall time in seconds (the shell's clock: no process of its own)
        local b e
        b=$EPOCHREALTIME
        "$@" >/dev/null 2>&1 || echo "bench-all: start-up failed: $*" >&2
        e=$EPOCHREALTIME
        awk -v b="$b" -v e="$e" 'BEGIN {printf "%.6f\n", e - b}'
    }
    median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
    local k
    for ((k = 0; k < runs; ++k)); do
        wall build/release/driver/ozm "$dir/empty.m" >>"$dir/ozm"
        wall octave-cli --norc --no-gui "$dir/empty.m" >>"$dir/octave"
        wall lua5.4 "$dir/empty.lua" >>"$dir/lua"
        wall /usr/bin/python3 -c 'import matplotlib; matplotlib.use("Agg"); import matplotlib.pyplot' \
            >>"$dir/mpl"
    done
    echo "empty program, whole process, median of $runs, seconds"
    printf '| %-32s | %9s | %9s |\n' what seconds 'peer/ozm'
    printf '|---|---|---|\n'
    local o
    o=$(median <"$dir/ozm")
    for p in ozm:ozm octave:"octave-cli --norc --no-gui" lua:lua5.4 \
        mpl:"python3, import matplotlib.pyplot"; do
        local m
        m=$(median <"$dir/${p%%:*}")
        awk -v w="${p#*:}" -v m="$m" -v o="$o" 'BEGIN {
            printf "| %-32s | %9.4f | %9.2f |\n", w, m, (o > 0) ? m / o : 0 }'
    done
}

wanted() { [ ${#steps[@]} = 0 ] || printf '%s\n' "${steps[@]}" | grep -qx "$1"; }
wanted peer && step "bench-peer.sh (bench/lang: ozm, Octave, Lua, C++)" \
    env OZM=build/release/driver/ozm bash scripts/bench-peer.sh
wanted fft && step "bench-fft.sh" bash scripts/bench-fft.sh
wanted control && step "bench-control.sh" bash scripts/bench-control.sh
wanted app && step "bench-app.sh (handler loops; start-up of ozm, ozm-app, the window)" \
    env BUILD=build/bench bash scripts/bench-app.sh
wanted startup && step "start-up beside the peers" startup
wanted graphics && step "bench-graphics.sh" bash scripts/bench-graphics.sh
echo
echo "== bench-all: done $(date -u '+%F %T UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), status $status"
exit $status
