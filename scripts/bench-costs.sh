#!/usr/bin/env bash
# Times the jobs whose cost must grow near-linearly with their size: the
# programs of bench/costs, each printing "time n seconds" and "check n
# value" lines. delaunay.m (10^5 and 10^6 points) runs in ozm and in GNU
# Octave, whose checks (the triangle counts) must agree with ozm's;
# deep_value.m (c = {c} 10^5 and 10^6 times) and tex_array.m (latex2mathml
# of 10^4 and 4 * 10^4 rows) run in ozm alone, Octave having no
# latex2mathml. RUNS=n runs each (default 3, alternating ozm and Octave);
# prints one table of medians with the growth of each job from its smaller
# size to its larger and, for delaunay, ozm/Octave. Installs Octave from its
# Debian package when it is missing (never the build or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}

source scripts/bench-tools.sh
need_tool octave-cli octave
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${JOBS:-3}" --target ozm >/dev/null
ozm=build/release/driver/ozm

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Runs a program once into its file of lines "run time n seconds".
run() { # label k program command...
    local label=$1 k=$2 prog=$3
    shift 3
    "$@" "$prog" >"$tmp/out" 2>&1 || status=1
    awk -v k="$k" '/^time/ {print k, $2, $3}' "$tmp/out" >>"$tmp/$label-time"
    grep '^check' "$tmp/out" >"$tmp/$label-check-$k" || true
}
for ((k = 0; k < runs; ++k)); do
    for prog in bench/costs/*.m; do
        name=$(basename "$prog" .m)
        run "ozm-$name" "$k" "$prog" "$ozm"
        if [ "$name" = delaunay ]; then
            run "octave-$name" "$k" "$prog" octave-cli --norc --no-gui
            if ! cmp -s "$tmp/ozm-$name-check-$k" "$tmp/octave-$name-check-$k"; then
                echo "bench-costs: the checks of $name differ" >&2
                status=1
            fi
        fi
    done
done

# The median time of a job at size n, or nothing.
med() { # label n
    [ -f "$tmp/$1-time" ] || return 0
    awk -v n="$2" '$2 == n {print $3}' "$tmp/$1-time" | median
}
printf '| %-10s | %8s | %9s | %9s | %9s | %10s |\n' job n ozm growth octave ozm/octave
printf '|---|---|---|---|---|---|\n'
for job in delaunay:100000:1000000 deep_value:100000:1000000 tex_array:10000:40000; do
    IFS=: read -r name small large <<<"$job"
    first=$(med "ozm-$name" "$small")
    for n in "$small" "$large"; do
        o=$(med "ozm-$name" "$n")
        v=$(med "octave-$name" "$n")
        awk -v job="$name" -v n="$n" -v o="$o" -v v="$v" -v f="$first" -v small="$small" 'BEGIN {
            g = (n == small || f <= 0) ? "-" : sprintf("%.1f", o / f)
            oc = (v == "") ? "-" : sprintf("%.3f", v)
            r = (v == "" || v <= 0) ? "-" : sprintf("%.2f", o / v)
            printf "| %-10s | %8d | %9.3f | %9s | %9s | %10s |\n", job, n, o, g, oc, r }'
    done
done
echo "growth: the larger size's time over the smaller's (sizes 10 times apart for" \
     "delaunay and deep_value, 4 times for tex_array); seconds, median of $runs runs"
exit $status
