#!/bin/bash
# docs.coverage: check_coverage.sh DOC_NAMES DOCS fails for every name of the
# code's tables that its reference page does not name in backquotes.
set -u
missing=0
while read -r area name; do
    case $area in
    figures) page=$2/figures.md ;;
    vk) page=$2/vk-files.md ;;
    *) continue ;;
    esac
    if ! grep -qF "\`$name\`" "$page"; then
        echo "$(basename "$page") does not name \`$name\`"
        missing=$((missing + 1))
    fi
done < <("$1" --plain)
[ "$missing" -eq 0 ] || { echo "$missing name(s) missing"; exit 1; }
echo "every name is in its reference"
