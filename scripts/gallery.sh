#!/bin/bash
# Draws one figure of every plot kind with ozm-app: the kinds that
# examples/gallery/gallery.vk lists (gallery_kinds, each drawn by its
# function show_KIND), each into OUT/KIND.png at 640 x 480 and
# OUT/KIND@2x.png at scale 2, then the contact sheet OUT/sheet.png of the
# first ones. One ozm-app run draws them all, an instance of the gallery a
# kind: the n-th instance draws the n-th kind.
#   scripts/gallery.sh [BUILD [OUT]]
# BUILD (build/release) is a configured tree; its ozm-app and
# ozm-contact-sheet are built when missing. OUT is BUILD/../gallery for the
# default tree (build/gallery), else BUILD/gallery. The tests run it on
# their own tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [ $# -ge 2 ]; then
    out=$2
elif [ "$build" = build/release ]; then
    out=build/gallery
else
    out=$build/gallery
fi
app=$build/driver/ozm-app
sheet=$build/tools/ozm-contact-sheet
if [ ! -x "$app" ] || [ ! -x "$sheet" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        bash scripts/install-deps.sh
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_WERROR=OFF >/dev/null
    fi
    cmake --build "$build" --target ozm-app ozm-contact-sheet >/dev/null
fi

source=examples/gallery/gallery.vk
mapfile -t kinds < <("$app" "$source" -c "eval k = gallery_kinds(); fprintf('%s\\n', k{:})")
if [ ${#kinds[@]} -eq 0 ]; then
    echo "gallery: no kinds in $source" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out"
script=$out/gallery.script
instances=()
{
    for i in "${!kinds[@]}"; do
        kind=${kinds[$i]}
        instances+=("$source")
        echo "instance $i"
        echo "size 640 480"
        echo "draw $out/$kind.png"
        echo "draw $out/$kind@2x.png 2"
    done
} >"$script"
"$app" "${instances[@]}" -s "$script"
pictures=()
for kind in "${kinds[@]}"; do
    for file in "$out/$kind.png" "$out/$kind@2x.png"; do
        if [ ! -s "$file" ]; then
            echo "gallery: $file was not written" >&2
            exit 1
        fi
    done
    pictures+=("$out/$kind.png")
done
"$sheet" "$out/sheet.png" 8 "${pictures[@]}"
echo "gallery: ${#kinds[@]} kinds in $out, the contact sheet $out/sheet.png"
