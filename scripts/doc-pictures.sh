#!/bin/bash
# Draws the pictures of docs/ again: each page's code blocks run as the test
# docs.blocks.<page> runs them (tests/docs/run_doc_blocks.sh), and every
# picture the page shows, ![...](DIR/NAME.png), is copied from what its
# blocks drew into docs/DIR/NAME.png; then each example application's script
# (examples/NAME.script, whose commands draw NAME.png) runs, and its picture
# goes to docs/examples/.
#   bash scripts/doc-pictures.sh [BUILD_DIR]     (default build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/asan}" && pwd)
ninja -C "$build" -j3 ozm ozm-app ozm-pack ozm-shell > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for page in docs/*.md; do
    name=$(basename "$page" .md)
    pictures=$(grep -o '!\[[^]]*\]([^)]*\.png)' "$page" | sed 's/.*(\(.*\))/\1/' || true)
    [ -n "$pictures" ] || continue
    bash tests/docs/run_doc_blocks.sh "$page" "$build/driver" "$build/shell/ozm-shell" \
        "$work/$name" > "$work/$name.log" || { cat "$work/$name.log"; exit 1; }
    for picture in $pictures; do
        case $picture in examples/*) continue ;; esac
        drawn=$(find "$work/$name/root" -name "$(basename "$picture")" -print -quit)
        if [ -z "$drawn" ]; then
            echo "$page: no block draws $(basename "$picture")"
            exit 1
        fi
        mkdir -p "docs/$(dirname "$picture")"
        cp "$drawn" "docs/$picture"
        echo "docs/$picture"
    done
done
mkdir -p docs/examples
for script in examples/*.script; do
    name=$(basename "$script" .script)
    grep -q "^draw $name.png" "$script" || continue
    mkdir -p "$work/examples/$name"
    (cd "$work/examples/$name" && "$build/driver/ozm-app" "$OLDPWD/examples/$name.vk" \
        -s "$OLDPWD/$script" > /dev/null)
    cp "$work/examples/$name/$name.png" "docs/examples/$name.png"
    echo "docs/examples/$name.png"
done
