#!/bin/bash
# Draws every application of examples/ and tests/app/ with two builds and
# lists what differs: the pictures (compared by pixel) and the transcripts
# of `draw -` (compared as text), with contact sheets of the pictures that
# differ.
#   bash scripts/compare-pictures.sh BASE
# BASE is a commit; HEAD is this working tree as it stands (uncommitted
# changes included). Both are Release builds: HEAD's is build/release
# (configured when missing), BASE's lies in build/compare-base/<commit>/
# (its sources from `git archive`) and is kept for the next run. Every *.vk
# of the working tree is drawn by both builds' ozm-app at 640 x 480, as a
# PNG and as the transcript of `draw -`: once as it opens (its init done),
# and, for an application of several figures, each figure alone as
# `subplots` shows it. An application that fails to load or draw in both
# builds is listed apart; one that fails in one build only is a difference.
# Output in build/compare/: report.txt (what the run prints), base/ and
# head/ (per view KEY.png, KEY.txt (standard output), KEY.err, KEY.status),
# diffs/ (transcripts that differ, unified), marks/ (HEAD's picture faded,
# a magenta square on each differing pixel) and sheet-N.png (BASE, HEAD
# and the marks of each differing picture in a row, 20 rows a sheet,
# COMPARE_SHEET_ROWS).
# Differences are a report: the status is 1 only when the run itself fails.
# COMPARE_JOBS (nproc) runs that many builds' jobs and drawings at once;
# COMPARE_TIMEOUT (120) seconds ends a drawing that runs longer (a failure).
#   bash scripts/compare-pictures.sh --compare-only DIR TOOLS
# lists the differences of the results already in DIR (views.tsv, base/,
# head/) with the tools (ozm-picture-diff, ozm-contact-sheet) in TOOLS; its
# test runs it on small folders.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${COMPARE_JOBS:-$(nproc)}
timeout_seconds=${COMPARE_TIMEOUT:-120}
sheet_rows=${COMPARE_SHEET_ROWS:-20}

fail() {
    echo "compare-pictures: $*" >&2
    exit 1
}

# draw_view DIR KEY VK TITLE: one view of the application VK with the
# ozm-app of each build, in the same scratch folder (so that paths the
# application sees are alike), into DIR/base and DIR/head.
draw_view() {
    local dir=$1 key=$2 vk=$3 title=$4 side app work script status
    work=$dir/run/$key
    script=$dir/run/$key.script
    mkdir -p "$(dirname "$script")"
    {
        echo "size 640 480"
        if [ -n "$title" ]; then
            # Shown the way the application itself would show it; the flags
            # make the figure drawn for the new layout, as the window's
            # timer does.
            echo "eval subplots('${title//\'/\'\'}')"
            echo "flags"
        fi
        echo "draw -"
        echo "draw view.png"
    } >"$script"
    for side in base head; do
        app=$(cat "$dir/$side.app")
        rm -rf "$work"
        mkdir -p "$work" "$(dirname "$dir/$side/$key")"
        status=0
        (cd "$work" && OPENBLAS_NUM_THREADS=1 timeout -k 5 "$timeout_seconds" \
            "$app" "$root/$vk" -s "$script" >"$dir/$side/$key.txt" 2>"$dir/$side/$key.err" \
            </dev/null) || status=$?
        if [ -f "$work/view.png" ]; then
            mv "$work/view.png" "$dir/$side/$key.png"
        elif [ "$status" -eq 0 ]; then
            status=no-picture
        fi
        echo "$status" >"$dir/$side/$key.status"
    done
    rm -rf "$work" "$script"
}

# list_figures DIR VK: the figure titles of VK as each build's ozm-app
# lists them (its plot choice), into DIR/figures/<VK>.<side>.
list_figures() {
    local dir=$1 vk=$2 side file
    for side in base head; do
        file=$dir/figures/$vk.$side
        mkdir -p "$(dirname "$file")"
        (cd "$dir" && OPENBLAS_NUM_THREADS=1 timeout -k 5 "$timeout_seconds" \
            "$(cat "$dir/$side.app")" --no-init "$root/$vk" -c menus </dev/null 2>/dev/null) |
            sed -n 's/^plot "\(.*\)" \(en\|dis\)abled.*$/\1/p' >"$file" || true
    done
}

case ${1:-} in
--draw-view)
    draw_view "$2" "$3" "$4" "${5:-}"
    exit 0
    ;;
--list-figures)
    list_figures "$2" "$3"
    exit 0
    ;;
esac

# compare_results DIR TOOLS: DIR/report.txt, the differences of the views
# of DIR/views.tsv, with the files it names (paths in DIR).
compare_results() {
    local dir=$1 tools=$2
    local diff_tool=$tools/ozm-picture-diff sheet_tool=$tools/ozm-contact-sheet
    [ -x "$diff_tool" ] && [ -x "$sheet_tool" ] || fail "no ozm-picture-diff or ozm-contact-sheet in $tools"
    rm -rf "$dir/diffs" "$dir/marks" "$dir/sheets" "$dir"/sheet-*.png "$dir/report.txt"
    local differences=() both=() pairs=() parts=()
    local key vk title name base head base_status head_status said told pixels status
    local views=0 alike=0
    while IFS=$'\t' read -r key vk title; do
        views=$((views + 1))
        name=$vk
        [ -n "$title" ] && name="$vk, figure \"$title\""
        base=$dir/base/$key
        head=$dir/head/$key
        base_status=missing head_status=missing
        read -r base_status <"$base.status" 2>/dev/null || true
        read -r head_status <"$head.status" 2>/dev/null || true
        if [ "$base_status" != 0 ] && [ "$head_status" != 0 ]; then
            said=$(first_message "$head.err")
            told="$name: ${said:-status $head_status}"
            if ! same_transcript "$base" "$head"; then
                write_diff "$dir" "$key"
                told+=" (the messages differ: diffs/$key.diff)"
            fi
            both+=("$told")
            continue
        fi
        if [ "$base_status" != 0 ] || [ "$head_status" != 0 ]; then
            local side=BASE failing=$base failing_status=$base_status
            [ "$head_status" != 0 ] && side=HEAD failing=$head failing_status=$head_status
            said=$(first_message "$failing.err")
            differences+=("$name: fails in $side only: ${said:-status $failing_status}")
            continue
        fi
        parts=()
        # Equal bytes are equal pixels; other bytes are decoded and compared
        # (the builds may encode the same pixels otherwise).
        if ! cmp -s "$base.png" "$head.png"; then
            mkdir -p "$(dirname "$dir/marks/$key")"
            status=0
            pixels=$("$diff_tool" "$base.png" "$head.png" "$dir/marks/$key.png" 2>&1) || status=$?
            case $status in
            0) ;;
            1)
                parts+=("picture ($pixels: marks/$key.png)")
                pairs+=("$key")
                ;;
            *) parts+=("picture ($pixels)") ;;
            esac
        fi
        if ! same_transcript "$base" "$head"; then
            write_diff "$dir" "$key"
            parts+=("transcript (diffs/$key.diff)")
        fi
        if [ ${#parts[@]} -eq 0 ]; then
            alike=$((alike + 1))
        else
            told="$name: ${parts[0]}"
            [ ${#parts[@]} -eq 2 ] && told+=", ${parts[1]}"
            differences+=("$told")
        fi
    done <"$dir/views.tsv"

    # The sheets: a row per differing picture (BASE, HEAD, the marks), each
    # cell named by its row, its view and its column.
    local sheets=() k row label cells sheet
    for ((k = 0; k < ${#pairs[@]}; k += sheet_rows)); do
        sheet=sheet-$((k / sheet_rows + 1)).png
        mkdir -p "$dir/sheets"
        cells=()
        row=$k
        for key in "${pairs[@]:k:sheet_rows}"; do
            row=$((row + 1))
            label=$(printf '%03d %s' "$row" "${key//\//_}")
            ln -sf "$dir/base/$key.png" "$dir/sheets/$label BASE.png"
            ln -sf "$dir/head/$key.png" "$dir/sheets/$label HEAD.png"
            ln -sf "$dir/marks/$key.png" "$dir/sheets/$label marks.png"
            cells+=("$dir/sheets/$label BASE.png" "$dir/sheets/$label HEAD.png"
                "$dir/sheets/$label marks.png")
        done
        "$sheet_tool" "$dir/$sheet" 3 "${cells[@]}" || fail "cannot write $dir/$sheet"
        sheets+=("$sheet")
    done
    rm -rf "$dir/sheets"

    {
        echo "$views views: $alike alike, ${#differences[@]} differ, ${#both[@]} fail in both builds"
        if [ ${#differences[@]} -gt 0 ]; then
            echo "differences:"
            printf '  %s\n' "${differences[@]}"
        fi
        if [ ${#both[@]} -gt 0 ]; then
            echo "failing in both builds (no difference):"
            printf '  %s\n' "${both[@]}"
        fi
        if [ ${#sheets[@]} -gt 0 ]; then
            echo "contact sheets (rows of BASE, HEAD and the differing pixels marked in magenta):"
            printf '  %s\n' "${sheets[@]}"
        fi
    } >"$dir/report.txt"
}

# first_message FILE: the first line of a standard error that tells a
# failure (not the notes of the block's growth, nor the indented context).
first_message() {
    grep -v -e '^VK memory expanded' -e '^[[:space:]]' -e '^$' -e '^->' "$1" 2>/dev/null |
        head -n 1 || true
}

# same_transcript BASE HEAD: standard output and error alike.
same_transcript() {
    cmp -s "$1.txt" "$2.txt" && cmp -s "$1.err" "$2.err"
}

# write_diff DIR KEY: the transcripts' differences into DIR/diffs/KEY.diff.
write_diff() {
    mkdir -p "$(dirname "$1/diffs/$2")"
    transcript_diff "$1/base/$2" "$1/head/$2" >"$1/diffs/$2.diff"
}

# transcript_diff BASE HEAD: the unified differences of standard output and
# standard error.
transcript_diff() {
    diff -u --label "BASE $(basename "$1").txt" --label "HEAD $(basename "$2").txt" \
        "$1.txt" "$2.txt" || true
    diff -u --label "BASE $(basename "$1").err" --label "HEAD $(basename "$2").err" \
        "$1.err" "$2.err" || true
}

if [ "${1:-}" = --compare-only ]; then
    [ $# -eq 3 ] || fail "usage: compare-pictures.sh --compare-only DIR TOOLS"
    compare_results "$(cd "$2" && pwd)" "$3"
    cat "$2/report.txt"
    exit 0
fi

if [ $# -ne 1 ] || [ "${1:0:1}" = - ]; then
    echo "usage: bash scripts/compare-pictures.sh BASE" >&2
    exit 1
fi
commit=$(git rev-parse --verify --quiet "$1^{commit}") || fail "$1 is no commit"
started=$SECONDS
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

# build TREE SOURCE TARGET...: a Release tree (configured when missing).
build() {
    local tree=$1 source=$2
    shift 2
    if [ ! -f "$tree/CMakeCache.txt" ]; then
        cmake -S "$source" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DOZM_WERROR=OFF >"$tree.log" 2>&1 || { cat "$tree.log"; fail "cannot configure $tree"; }
    fi
    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$tree/CMakeCache.txt" ||
        fail "$tree is no Release tree"
    cmake --build "$tree" -j "$jobs" --target "$@" >"$tree.log" 2>&1 ||
        { tail -n 30 "$tree.log"; fail "cannot build $tree"; }
}

head_tree=$root/build/release
base_root=$root/build/compare-base/$commit
echo "compare-pictures: BASE $(git log -1 --format='%h %s' "$commit" | cut -c1-70)"
echo "compare-pictures: HEAD the working tree at $(git log -1 --format='%h' HEAD)$(git diff --quiet HEAD 2>/dev/null || echo ', with changes')"
if [ ! -f "$base_root/src/.complete" ]; then
    rm -rf "$base_root/src"
    mkdir -p "$base_root/src"
    git archive "$commit" | tar -x -C "$base_root/src"
    touch "$base_root/src/.complete"
fi
echo "compare-pictures: building BASE in ${base_root#"$root"/}/release and HEAD in build/release"
mkdir -p build
build "$base_root/release" "$base_root/src" ozm-app
build "$head_tree" "$root" ozm-app ozm-contact-sheet ozm-picture-diff
built=$SECONDS

out=$root/build/compare
rm -rf "$out"
mkdir -p "$out"
echo "$base_root/release/driver/ozm-app" >"$out/base.app"
echo "$head_tree/driver/ozm-app" >"$out/head.app"
mapfile -t apps < <(find examples tests/app -name '*.vk' -type f | LC_ALL=C sort)
[ ${#apps[@]} -gt 0 ] || fail "no applications under examples/ and tests/app/"
printf '%s\n' "${apps[@]}" |
    xargs -d '\n' -P "$jobs" -n 1 bash "$root/scripts/compare-pictures.sh" --list-figures "$out"

# The views: each application as it opens, and each figure of one that has
# several (the titles either build lists, BASE's missing ones after HEAD's).
for vk in "${apps[@]}"; do
    key=${vk%.vk}
    printf '%s\t%s\t\n' "$key.opening" "$vk"
    mapfile -t titles < <(cat "$out/figures/$vk.head" "$out/figures/$vk.base" | awk 'NF && !seen[$0]++')
    if [ ${#titles[@]} -ge 2 ]; then
        for k in "${!titles[@]}"; do
            printf '%s\t%s\t%s\n' "$key.figure-$((k + 1))" "$vk" "${titles[$k]}"
        done
    fi
done >"$out/views.tsv"
rm -rf "$out/figures"
while IFS=$'\t' read -r key vk title; do
    printf '%s\0%s\0%s\0%s\0%s\0' --draw-view "$out" "$key" "$vk" "$title"
done <"$out/views.tsv" |
    xargs -0 -P "$jobs" -n 5 bash "$root/scripts/compare-pictures.sh"
rm -rf "$out/run"
drawn=$SECONDS

compare_results "$out" "$head_tree/tools"
echo "compare-pictures: ${#apps[@]} applications; built in $((built - started)) s, drawn in $((drawn - built)) s, compared in $((SECONDS - drawn)) s"
cat "$out/report.txt"
echo "compare-pictures: the report is build/compare/report.txt (its paths lie in build/compare/)"
