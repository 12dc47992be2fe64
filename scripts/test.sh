#!/bin/bash
# Installs what is missing, checks the format, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite, then gives every
# fuzz target a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOZM_SANITIZE=ON
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure -j "$(nproc)"

# Fuzz smoke run: clang with libFuzzer in a build of its own, 20 seconds per
# target from its seed corpus.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOZM_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
cmake --build build/fuzz
for target in build/fuzz/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    if [ -x "build/fuzz/fuzz/${name}_seed" ]; then "build/fuzz/fuzz/${name}_seed" "$corpus"; fi
    "$target" -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
done
