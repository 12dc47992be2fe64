#!/bin/bash
# Installs what is missing, checks the format, then builds once with clang 14,
# AddressSanitizer and UndefinedBehaviorSanitizer (the tests and the libFuzzer
# targets in the one tree, build/asan), runs the whole test suite, fails when
# a test left a process running, and gives every fuzz target a short bounded
# run. One build instead of a second one for the fuzzers keeps the whole run
# to about 10 minutes on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The tests write only under build/ and temporary folders: the tree must be
# as it was before them (on a clean checkout: no untracked or modified file).
tree_state() { git status --porcelain --untracked-files=all 2>/dev/null || true; }
tree_before=$(tree_state)
bash scripts/check-format.sh
bash scripts/check-includes.sh
# A tree configured with another compiler starts afresh: on a change of
# compiler CMake would drop the options given below.
if [ -f build/asan/CMakeCache.txt ] &&
    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' build/asan/CMakeCache.txt; then
    rm -rf build/asan
fi
# clang 14's warnings are errors here, for the tests as for the rest.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOZM_SANITIZE=ON -DOZM_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
cmake --build build/asan

# Every process the tests start inherits a mark of this run in its
# environment: one that still runs when ctest has ended was left behind by a
# test (processes of other runs or users carry no such mark). It is told,
# ended and fails the run.
mark="$$-$(date +%s%N)"
marked() { grep -lsxz "OZM_TEST_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true; }
ctest_status=0
OZM_TEST_RUN=$mark ctest --test-dir build/asan --output-on-failure -j"$(nproc)" || ctest_status=$?
left=$(marked)
for _ in $(seq 50); do # those still ending
    [ -n "$left" ] || break
    sleep 0.2
    left=$(marked)
done
if [ -n "$left" ]; then
    echo "The tests left these processes running (now ended):" >&2
    # shellcheck disable=SC2086
    ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" >&2 || true
    # shellcheck disable=SC2086
    kill -KILL $left 2>/dev/null || true
    exit 1
fi
[ "$ctest_status" -eq 0 ] || exit "$ctest_status"

# Fuzz smoke run: each target for OZM_FUZZ_SECONDS (30) from its committed
# corpus (fuzz/corpus/<name>) or the seeds its generator writes, as many
# targets at a time as there are cores (a target uses one). An input that
# runs longer than OZM_FUZZ_TIMEOUT seconds (10) is a fault, as a crash is,
# so a slow input, committed or found, fails the run. New inputs go to a
# scratch folder in the build, never into the committed corpus (libFuzzer
# writes into the first folder). A target's output is shown when it ends.
fuzz_one() {
    local target=$1 name scratch log
    name=$(basename "$target" _fuzz)
    scratch=build/asan/corpus/$name
    log=build/asan/fuzz-logs/$name.log
    mkdir -p "$scratch" build/asan/artifacts build/asan/fuzz-logs
    if [ -x "build/asan/fuzz/${name}_seed" ]; then "build/asan/fuzz/${name}_seed" "$scratch"; fi
    local inputs=("$scratch")
    if [ -d "fuzz/corpus/$name" ]; then inputs+=("fuzz/corpus/$name"); fi
    local options=(-max_total_time="${OZM_FUZZ_SECONDS:-30}" -timeout="${OZM_FUZZ_TIMEOUT:-10}"
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build/asan/artifacts/$name-")
    if [ -f "fuzz/$name.dict" ]; then options+=(-dict="fuzz/$name.dict"); fi
    local status=0
    "$target" "${options[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
    {
        flock 9 # one target's output at a time
        echo "=== fuzz $name: exit status $status"
        cat "$log"
    } 9>build/asan/fuzz-logs/.lock
    return "$status"
}
export -f fuzz_one
targets=(build/asan/fuzz/*_fuzz)
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'set -euo pipefail; fuzz_one "$1"' _ {}

tree_after=$(tree_state)
if [ "$tree_after" != "$tree_before" ]; then
    echo "The tests changed the tree (files written outside build/):" >&2
    diff <(echo "$tree_before") <(echo "$tree_after") >&2 || true
    exit 1
fi
echo "The tree is as it was before the tests."
