#!/bin/bash
# Installs what is missing, checks the format, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite, then gives every
# fuzz target a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-includes.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOZM_SANITIZE=ON
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure -j "$(nproc)"

# Fuzz smoke run: clang with libFuzzer in a build of its own, each target for
# OZM_FUZZ_SECONDS (30) from its committed corpus (fuzz/corpus/<name>) or the
# seeds its generator writes. New inputs go to a scratch folder in the build,
# never into the committed corpus (libFuzzer writes into the first folder).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOZM_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
cmake --build build/fuzz
for target in build/fuzz/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    scratch=build/fuzz/corpus/$name
    mkdir -p "$scratch"
    if [ -x "build/fuzz/fuzz/${name}_seed" ]; then "build/fuzz/fuzz/${name}_seed" "$scratch"; fi
    inputs=("$scratch")
    if [ -d "fuzz/corpus/$name" ]; then inputs+=("fuzz/corpus/$name"); fi
    mkdir -p build/fuzz/artifacts
    options=(-max_total_time="${OZM_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="build/fuzz/artifacts/$name-")
    if [ -f "fuzz/$name.dict" ]; then options+=(-dict="fuzz/$name.dict"); fi
    "$target" "${options[@]}" "${inputs[@]}"
done
