#!/usr/bin/env bash
# Times fft of 2^20 points and of the prime 262147 (complex and real input)
# in ozm on FFTW, in ozm on the engine's own kernel (--no-lapack) and in GNU
# Octave, all running bench/fft/fft.m, in one run; prints one table of
# medians with the ratios to Octave (above 1: ozm is slower). The round trip
# is checked untimed; a failed check makes the status 1. Installs Octave
# from its Debian package when it is missing (never the build or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-tools.sh
need_tool octave-cli octave
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BENCH=ON >/dev/null
cmake --build build/bench -j "${JOBS:-3}" --target ozm >/dev/null
ozm=build/bench/driver/ozm

status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { # out command...
    local out=$1
    shift
    "$@" >"$out" 2>&1 || status=1
    if grep -q '^check [0-9]* 0' "$out"; then
        echo "bench-fft: a round trip failed in $out" >&2
        status=1
    fi
}
run "$tmp/fftw" "$ozm" bench/fft/fft.m
run "$tmp/kernel" "$ozm" --no-lapack bench/fft/fft.m
run "$tmp/octave" octave-cli --norc --no-gui bench/fft/fft.m

echo "median of 7 runs, milliseconds"
printf '| %-7s | %7s | %9s | %10s | %8s | %11s | %13s |\n' input n 'ozm FFTW' 'ozm kernel' octave \
    'FFTW/octave' 'kernel/octave'
printf '|---|---|---|---|---|---|---|\n'
for kind in complex real; do
    for n in 1048576 262147; do
        pick() { awk -v k=$kind -v n=$n '$1 == k && $2 == n {print $3}' "$1"; }
        f=$(pick "$tmp/fftw")
        k=$(pick "$tmp/kernel")
        o=$(pick "$tmp/octave")
        awk -v kind=$kind -v n=$n -v f="$f" -v k="$k" -v o="$o" 'BEGIN {
            printf "| %-7s | %7d | %9.2f | %10.2f | %8.2f | %11.2f | %13.2f |\n",
                   kind, n, f, k, o, (o > 0) ? f / o : 0, (o > 0) ? k / o : 0 }'
    done
done
exit $status
