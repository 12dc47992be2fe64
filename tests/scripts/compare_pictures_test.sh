#!/bin/bash
# The listing of scripts/compare-pictures.sh on views drawn beforehand, one
# a kind of outcome: pictures of equal bytes, of equal pixels in another
# encoding, of one pixel or of the size apart, transcripts apart, a view
# that fails in both builds (listed, no difference) and one that fails in
# HEAD only (a difference). Two sheets of one row each hold the two
# differing pairs. The pictures (compare_pictures/) are 8 x 6 red, the same
# stored without compression, with one blue pixel, and 4 x 3 red.
#   compare_pictures_test.sh TOOLS    (the folder of ozm-picture-diff)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/../../scripts/compare-pictures.sh
pictures=$here/compare_pictures
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# view KEY TITLE BASE HEAD: a view whose builds drew as told, each SIDE
# "STATUS PICTURE TRANSCRIPT [MESSAGE]" (PICTURE - for none).
view() {
    local key=$1 title=$2 side given status picture transcript message
    printf '%s\t%s\t%s\n' "$key" "${key%%.*}.vk" "$title" >>"$work/views.tsv"
    for side in base head; do
        given=$3
        [ $side = head ] && given=$4
        read -r status picture transcript message <<<"$given"
        mkdir -p "$(dirname "$work/$side/$key")"
        echo "$status" >"$work/$side/$key.status"
        [ "$picture" = - ] || cp "$pictures/$picture" "$work/$side/$key.png"
        printf 'text 1 2 "%s"\n' "$transcript" >"$work/$side/$key.txt"
        # The notes and context around a failure are passed over.
        if [ -n "$message" ]; then
            printf 'VK memory expanded to 24.0 MB\n%s\n  in: draw -\n' "$message"
        fi >"$work/$side/$key.err"
    done
}

view app/same.opening '' '0 red.png a' '0 red.png a'
view app/encoded.opening '' '0 red.png a' '0 red-stored.png a'
view app/pixel.figure-1 'One' '0 red.png a' '0 dot.png a'
view app/size.opening '' '0 red.png a' '0 small.png a'
view app/text.opening '' '0 red.png a' '0 red.png b'
view app/both.opening '' '1 - - Bad function declaration (line 3)' \
    '1 - - Bad function declaration (line 3)'
view app/head.figure-2 'Two' '0 red.png a' '1 - - subplot fails (line 9)'

report=$(COMPARE_SHEET_ROWS=1 bash "$script" --compare-only "$work" "$tools")
status=$?

# expect TEXT: a line of the report, whole.
expect() {
    if ! grep -qxF -- "$1" <<<"$report"; then
        echo "FAIL: the report lacks the line: $1"
        failures=$((failures + 1))
    fi
}
expect '7 views: 2 alike, 4 differ, 1 fail in both builds'
expect '  app/pixel.vk, figure "One": picture (1 pixels differ in 5,2-5,2: marks/app/pixel.figure-1.png)'
expect '  app/size.vk: picture (size 8x6 against 4x3: marks/app/size.opening.png)'
expect '  app/text.vk: transcript (diffs/app/text.opening.diff)'
expect '  app/head.vk, figure "Two": fails in HEAD only: subplot fails (line 9)'
expect '  app/both.vk: Bad function declaration (line 3)'
expect '  sheet-2.png'
if [ "$status" -ne 0 ]; then
    echo "FAIL: status $status"
    failures=$((failures + 1))
fi
for file in marks/app/pixel.figure-1.png diffs/app/text.opening.diff sheet-1.png sheet-2.png; do
    if [ ! -s "$work/$file" ]; then
        echo "FAIL: no $file"
        failures=$((failures + 1))
    fi
done
if ! grep -qxF '+text 1 2 "b"' "$work/diffs/app/text.opening.diff"; then
    echo "FAIL: the transcript's difference is not in its diff"
    failures=$((failures + 1))
fi
# The script's own failure: no tools to compare with.
if bash "$script" --compare-only "$work" "$work/none" >/dev/null 2>&1; then
    echo "FAIL: a run without its tools passed"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    printf '%s\n' "$report"
    exit 1
fi
echo "compare-pictures listing: passed"
