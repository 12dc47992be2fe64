#!/bin/bash
# Installs what is missing, builds the Release configuration and runs the main job:
# the example programs in examples/ through the console driver ozm, then the demo
# application examples/measurements.vk with its script through the headless runner
# ozm-app, and its figure as a picture, build/release/figures/measurements.png. With
# a display (DISPLAY or WAYLAND_DISPLAY set) it then opens the demo in its window,
# build/release/shell/ozm-demo (ozm-shell with the demo appended by ozm-pack).
# Arguments, when given, go to ozm instead.
#
# It builds only the programs the main job runs (the drivers, ozm-shell,
# ozm-pack and the packed demo), not the tests. Warnings do not stop a user's
# build (a newer compiler may warn where ours did not); OZM_WERROR=ON makes
# them errors, as CI's run of this script does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DOZM_WERROR="${OZM_WERROR:-OFF}"
cmake --build build/release --target ozm-programs
if [ "$#" -eq 0 ]; then
    ./build/release/driver/ozm -L examples/lib examples/*.m
    ./build/release/driver/ozm-app examples/measurements.vk examples/measurements-log.vk \
        -s examples/measurements.script
    mkdir -p build/release/figures
    ./build/release/driver/ozm-app examples/measurements.vk -c 'size 640 480' \
        -c 'draw build/release/figures/measurements.png'
    if [ ! -s build/release/figures/measurements.png ]; then
        echo "The demo's figure was not written: build/release/figures/measurements.png" >&2
        exit 1
    fi
    echo "The demo's figure: build/release/figures/measurements.png"
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        echo "Opening the demo's window: build/release/shell/ozm-demo"
        ./build/release/shell/ozm-demo
    else
        echo "No display: the window build/release/shell/ozm-demo opens where one is."
    fi
    exit 0
fi
./build/release/driver/ozm "$@"
