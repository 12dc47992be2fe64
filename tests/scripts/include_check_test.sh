#!/bin/bash
# Runs scripts/check-includes.sh on small trees: includes between sibling
# folders pass while they go one way, a cycle of them fails (naming the
# includes that make it), and a rule that names one edge of the cycle lets it
# pass.
set -uo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/check-includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# make_tree NAME RULES FILE:INCLUDE...
make_tree() {
    local dir=$work/$1 rules=$2 entry file target
    shift 2
    mkdir -p "$dir/scripts"
    printf '%s\n' "$rules" >"$dir/scripts/include-rules.txt"
    for entry in "$@"; do
        file=${entry%%:*} target=${entry#*:}
        mkdir -p "$dir/$(dirname "$file")"
        printf '#include "%s"\n' "$target" >>"$dir/$file"
    done
}

# expect NAME STATUS [TEXT]: the check's status on the tree, and a text its
# standard error must hold.
expect() {
    local name=$1 want=$2 text=${3:-} err status
    err=$(bash "$check" "$work/$name" 2>&1 >/dev/null)
    status=$?
    cases=$((cases + 1))
    if [ "$status" -ne "$want" ] || { [ -n "$text" ] && [[ $err != *"$text"* ]]; }; then
        echo "FAIL $name: status $status (want $want)"
        printf '%s\n' "$err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

make_tree one_way 'lib:' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/c/z.h
expect one_way 0

make_tree two_cycle 'lib:' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/a/x.h
expect two_cycle 1 'sibling folders include each other'
expect two_cycle 1 'lib/b/y.cpp includes lib/a/x.h'

make_tree three_cycle 'lib:' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/c/z.h lib/c/z.cpp:lib/a/x.h
expect three_cycle 1 'lib/c/z.cpp includes lib/a/x.h'

# Files in deeper folders count for the siblings that hold them.
make_tree deep_cycle 'lib:' lib/a/p/x.cpp:lib/b/y.h lib/b/q/r/y.cpp:lib/a/x.h
expect deep_cycle 1 'lib/b/q/r/y.cpp includes lib/a/x.h'

# A folder and one inside it are no siblings.
make_tree parent_child 'lib:' lib/a/x.cpp:lib/a/in/y.h lib/a/in/y.cpp:lib/a/x.h
expect parent_child 0

make_tree allowed_edge 'lib:
lib/a: lib/b/y.h' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/a/x.h
expect allowed_edge 0

make_tree outside_rule 'lib:' lib/a/x.cpp:other/y.h
expect outside_rule 1 'lib/a/x.cpp includes other/y.h'

echo "include check: $cases cases, $failures failed"
[ "$failures" -eq 0 ]
