#!/usr/bin/env bash
# Times A*B and A\B (B n-by-n), [V, D] = eig(A) and [U, S, V] = svd(A) for
# n = 200 to 1000 in steps of 200: DGEMM, DGESV, DGEEV('N', 'V') and
# DGESVD('A', 'A') called directly (bench/linalg/linalg_direct.cpp, on copies),
# then bench/linalg/linalg.m in ozm and in GNU Octave, with the same
# matrices everywhere, all on OPENBLAS_NUM_THREADS=1 (THREADS=n to change);
# then the order 1000 once more at OpenBLAS's default thread count, and
# ozm's x = A\b at n = 1000 at its own thread choice, on the machine as it
# is and under a load the script makes (a busy loop on every core, ended
# after LOAD_SECONDS, 60), which must stay within 2x of the first. Prints
# the BLAS each side loads and one table of medians with the ratios
# ozm/direct and ozm/Octave. Residuals are checked untimed; a failed check
# or a loaded solve beyond 2x makes the status 1. Installs Octave from its Debian package when it is
# missing (never the build or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
threads=${THREADS:-1}

source scripts/bench-tools.sh
need_tool octave-cli octave
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BENCH=ON >/dev/null
cmake --build build/bench -j "${JOBS:-3}" --target ozm linalg_direct >/dev/null
ozm=build/bench/driver/ozm
direct=build/bench/bench/linalg_direct

# The BLAS and LAPACK libraries a program loads, resolved through links.
blas_of() {
    ldd "$1" | awk '/blas|lapack/ {print $3}' | xargs -r readlink -f | sort -u | tr '\n' ' '
}
octave_lib=$(ldd "$(command -v octave-cli)" | awk '/liboctave\.so/ {print $3}' | head -1)
echo "direct: $(blas_of "$direct")"
echo "ozm:    $(blas_of "$ozm")"
echo "octave: $(blas_of "${octave_lib:-$(command -v octave-cli)}")"
echo "OPENBLAS_NUM_THREADS=$threads, median of $runs runs, milliseconds"

status=0
# Runs a program's lines "n product solve" and "check n ok" into files.
run_table() { # name out command...
    local out=$1
    shift
    "$@" >"$out" 2>&1 || status=1
    if grep -q '^check [0-9]* 0' "$out"; then
        echo "bench-linalg: a residual check failed in $out" >&2
        status=1
    fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export OPENBLAS_NUM_THREADS=$threads
run_table "$tmp/direct" "$direct" "$runs"
run_table "$tmp/ozm" "$ozm" bench/linalg/linalg.m
run_table "$tmp/octave" octave-cli --norc --no-gui bench/linalg/linalg.m

printf '| %-8s | %5s | %10s | %8s | %8s | %10s | %10s |\n' op n direct ozm octave ozm/direct ozm/octave
printf '|---|---|---|---|---|---|---|\n'
# Lines "n A*B A\B" and "eig n eig svd": the column of each op.
for op in 'A*B' 'A\B' 'eig' 'svd'; do
    case $op in
    'A*B') pick='$1 == n && NF == 3 {print $2}' ;;
    'A\B') pick='$1 == n && NF == 3 {print $3}' ;;
    eig) pick='$1 == "eig" && $2 == n {print $3}' ;;
    svd) pick='$1 == "eig" && $2 == n {print $4}' ;;
    esac
    for n in 200 400 600 800 1000; do
        d=$(awk -v n=$n "$pick" "$tmp/direct")
        o=$(awk -v n=$n "$pick" "$tmp/ozm")
        v=$(awk -v n=$n "$pick" "$tmp/octave")
        awk -v op="$op" -v n=$n -v d="$d" -v o="$o" -v v="$v" 'BEGIN {
            printf "| %-8s | %5d | %10.2f | %8.2f | %8.2f | %10.2f | %10.2f |\n",
                   op, n, d, o, v, (d > 0) ? o / d : 0, (v > 0) ? o / v : 0 }'
    done
done

# The order 1000 at the default thread count: OpenBLAS's own for the direct
# calls, ozm's choice (the cores it can use) for ozm.
unset OPENBLAS_NUM_THREADS
run_table "$tmp/direct_all" "$direct" "$runs"
run_table "$tmp/ozm_all" "$ozm" bench/linalg/linalg.m
d=$(awk '$1 == 1000 && NF == 3' "$tmp/direct_all")
o=$(awk '$1 == 1000 && NF == 3' "$tmp/ozm_all")
echo "default threads, n = 1000: direct A*B $(cut -d' ' -f2 <<<"$d") ms, A\\B $(cut -d' ' -f3 <<<"$d") ms;" \
     "ozm A*B $(cut -d' ' -f2 <<<"$o") ms, A\\B $(cut -d' ' -f3 <<<"$o") ms"

# x = A\b at n = 1000 at ozm's own thread count, then under a busy loop on
# every core the process may use, each in a session of its own as other
# programs are (the scheduler shares the processor between sessions); the
# loops end by themselves.
run_table "$tmp/solve_quiet" "$ozm" bench/linalg/solve.m
loops=()
for _ in $(seq "$(nproc)"); do
    setsid timeout "${LOAD_SECONDS:-60}" sh -c 'while :; do :; done' &
    loops+=($!)
done
run_table "$tmp/solve_loaded" "$ozm" bench/linalg/solve.m
kill "${loops[@]}" 2>/dev/null || true
wait "${loops[@]}" 2>/dev/null || true
q=$(awk '$1 == "solve" {print $3}' "$tmp/solve_quiet")
l=$(awk '$1 == "solve" {print $3}' "$tmp/solve_loaded")
echo "ozm A\\b, n = 1000, own thread count: $q ms as the machine is, $l ms with $(nproc) busy loops"
if ! awk -v q="$q" -v l="$l" 'BEGIN { exit !(q > 0 && l > 0 && l <= 2 * q) }'; then
    echo "bench-linalg: the loaded solve took more than twice the quiet one" >&2
    status=1
fi
exit $status
