#!/bin/bash
# Writes docs/names.md again from the tables of the code (every core
# function, builtin, VK keyword, handler variable and GUI command), through
# the program doc_names of the test tree, with the line of each name in
# tests/docs/descriptions.txt: run it after adding, renaming or describing a
# name; the test docs.names fails while the page is stale.
#   bash scripts/doc-names.sh [BUILD_DIR]     (default build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
ninja -C "$build" -j3 doc_names > /dev/null
"$build/tests/docs/doc_names" > docs/names.md
echo "wrote docs/names.md"
