#!/usr/bin/env bash
# Times control design in ozm (Release build, with the lapack group and
# with ozm --no-lapack) beside GNU Octave's control package in one run:
# bench/control/control.m (margin, c2dm, care, lyap, dlyap and dare on the same
# data) in each, all on OPENBLAS_NUM_THREADS=1 (THREADS=n to change).
# Prints one table of medians with the ratios ozm/Octave; a failed check of
# the results (made untimed in the program) makes the status 1. Installs
# Octave and its control package from Debian when missing (never the build
# or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-tools.sh
need_tool octave-cli octave
compgen -G '/usr/share/octave/packages/control-*' >/dev/null || {
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            octave-control >/dev/null
    else
        echo "bench-control: install the Debian package octave-control" >&2
        exit 1
    fi
}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BENCH=ON >/dev/null
cmake --build build/bench -j "${JOBS:-3}" --target ozm >/dev/null
ozm=build/bench/driver/ozm
export OPENBLAS_NUM_THREADS=${THREADS:-1}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
"$ozm" bench/control/control.m >"$tmp/ozm" 2>&1 || status=1
"$ozm" --no-lapack bench/control/control.m >"$tmp/kern" 2>&1 || status=1
octave-cli --norc --no-gui bench/control/control.m >"$tmp/octave" 2>&1 || status=1
for f in ozm kern octave; do
    if grep -q '^check .* 0$' "$tmp/$f"; then
        echo "bench-control: a check failed in the $f run:" >&2
        grep '^check .* 0$' "$tmp/$f" >&2
        status=1
    fi
done

echo "OPENBLAS_NUM_THREADS=$OPENBLAS_NUM_THREADS; milliseconds, medians"
printf '| %-6s | %4s | %10s | %14s | %10s | %10s | %14s |\n' op n ozm "ozm no-lapack" octave \
    ozm/octave "no-lapack/oct"
printf '|---|---|---|---|---|---|---|\n'
awk '!/^check/ && NF == 3 {print $1, $2}' "$tmp/ozm" | while read -r op n; do
    pick="\$1 == \"$op\" && \$2 == \"$n\" {print \$3}"
    o=$(awk "$pick" "$tmp/ozm")
    k=$(awk "$pick" "$tmp/kern")
    v=$(awk "$pick" "$tmp/octave")
    awk -v op="$op" -v n="$n" -v o="$o" -v k="$k" -v v="$v" 'BEGIN {
        printf "| %-6s | %4d | %10.3f | %14.3f | %10.3f | %10.3f | %14.3f |\n",
               op, n, o, k, v, (v > 0) ? o / v : 0, (v > 0) ? k / v : 0 }'
done
exit $status
