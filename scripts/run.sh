#!/bin/bash
# Installs what is missing, builds the Release configuration and runs the main job:
# the example programs in examples/ through the console driver ozm, then the demo
# application examples/measurements.vk with its script through the headless runner
# ozm-app (until the window runtime exists). Arguments, when given, go to ozm instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
if [ "$#" -eq 0 ]; then
    ./build/release/driver/ozm -L examples/lib examples/*.m
    exec ./build/release/driver/ozm-app examples/measurements.vk examples/measurements-log.vk \
        -s examples/measurements.script
fi
./build/release/driver/ozm "$@"
