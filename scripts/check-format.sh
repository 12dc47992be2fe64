#!/bin/bash
# Fails when a C++ source does not follow .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files -co --exclude-standard '*.cpp' '*.h' '*.inc')
if [ -n "$files" ]; then
    echo "$files" | xargs clang-format --dry-run --Werror
fi
echo "format check passed"
