#!/bin/bash
# docs.coverage: check_coverage.sh DOC_NAMES DOCS fails for every name of the
# code's tables that its reference page does not name in backquotes, and for
# every name without its line in tests/docs/descriptions.txt (or a line there
# that names nothing).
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

# The check of the descriptions sees a name whose line is gone, a line for a
# name that is not there and a name described twice.
table=$(dirname "$0")/descriptions.txt
broken=$(mktemp)
trap 'rm -f "$broken"' EXIT
{ grep -v '^abs ' "$table"; printf '[figures]\nnosuchname a name no table has\n'; } > "$broken"
if out=$("$1" --missing "$broken"); then
    echo "the check of the descriptions passed a table without abs"
    exit 1
fi
for want in 'no description: [core] abs' 'no description: [quaternion (methods)] abs' \
    'describes no name: [figures] nosuchname'; do
    grep -qF "$want" <<< "$out" || { echo "the check did not say: $want"; exit 1; }
done
{ cat "$table"; printf '[core]\npi the number pi again\n'; } > "$broken"
if "$1" --missing "$broken" > /dev/null 2>&1; then
    echo "the check of the descriptions passed a name described twice"
    exit 1
fi
"$1" --missing || exit 1
