#!/bin/bash
# The README's pictures of the window: builds the packed demo and the
# screenshot tool in the Release tree (build/release, as scripts/run.sh
# configures it), runs the demo on a virtual display as the window's Xvfb
# test does (tests/shell/xvfb_run.sh, with a fresh settings folder, so the
# window opens at its first-start size) and copies its screenshots to docs/:
# window.png (the main window), window-menu.png (the Figure menu open),
# output.png (Show > Summary's output) and about.png (the About box).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DOZM_WERROR="${OZM_WERROR:-OFF}" > /dev/null
cmake --build build/release --target pack-demo shell_test_apps ozm-grab
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash tests/shell/xvfb_run.sh build/release/shell/ozm-demo build/release/tests/shell/apps/spin \
    "$work" build/release/tests/shell/ozm-grab
for name in window window-menu output about; do
    cp "$work/$name.png" "docs/$name.png"
    echo "docs/$name.png"
done
