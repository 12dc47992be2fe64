#!/bin/bash
# Installs what is missing, checks the format, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOZM_SANITIZE=ON
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure -j "$(nproc)"
