#!/bin/bash
# Runs scripts/check-includes.sh on small trees: includes between sibling
# folders and between rule areas pass while they go one way; a cycle fails
# (naming the includes that make it) even where rules name its edges, and
# passes only through an `allow cycle` line.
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
expect two_cycle 1 'areas include each other'
expect two_cycle 1 'lib/b/y.cpp includes lib/a/x.h'

make_tree three_cycle 'lib:' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/c/z.h lib/c/z.cpp:lib/a/x.h
expect three_cycle 1 'lib/c/z.cpp includes lib/a/x.h'

# Files in deeper folders count for the siblings that hold them.
make_tree deep_cycle 'lib:' lib/a/p/x.cpp:lib/b/y.h lib/b/q/r/y.cpp:lib/a/x.h
expect deep_cycle 1 'lib/b/q/r/y.cpp includes lib/a/x.h'

# A folder and one inside it are no siblings.
make_tree parent_child 'lib:' lib/a/x.cpp:lib/a/in/y.h lib/a/in/y.cpp:lib/a/x.h
expect parent_child 0

# A rule that names one edge of a cycle does not let it pass, nor do rules
# that name both.
make_tree named_edge 'lib:
lib/a: lib/b/y.h' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/a/x.h
expect named_edge 1 'lib/b/y.cpp includes lib/a/x.h'

make_tree named_edges 'lib/a: lib/b
lib/b: lib/a' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/a/x.h
expect named_edges 1 'areas include each other'
expect named_edges 1 'lib/a/x.cpp includes lib/b/y.h'

# Through a third area, and between a folder's rule and a rule inside it.
make_tree named_three 'top: low mid
mid: low
low: top/api.h' top/main.cpp:mid/m.h mid/m.cpp:low/l.h low/l.cpp:top/api.h
expect named_three 1 'low/l.cpp includes top/api.h'

make_tree parent_rule 'run: run/in
run/in: run/top.h' run/top.cpp:run/in/x.h run/in/x.cpp:run/top.h
expect parent_rule 1 'run/in/x.cpp includes run/top.h'

# Only an explicit line lets a cycle pass, and only through its edge.
make_tree allowed_cycle 'lib/a: lib/b
lib/b: lib/a
allow cycle: lib/b lib/a' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/a/x.h
expect allowed_cycle 0

make_tree allowed_other 'lib/a: lib/b
lib/b: lib/a
allow cycle: lib/a lib/c' lib/a/x.cpp:lib/b/y.h lib/b/y.cpp:lib/a/x.h
expect allowed_other 1 'areas include each other'

# Folders below a rule's own without rules of their own are areas apart:
# lib/b reaches lib/z and lib/z reaches lib/a, which is no cycle.
make_tree areas_apart 'lib:
lib/z: lib/a' lib/z/x.cpp:lib/a/y.h lib/b/w.cpp:lib/z/v.h lib/a/y.cpp:lib/c/u.h
expect areas_apart 0

make_tree outside_rule 'lib:' lib/a/x.cpp:other/y.h
expect outside_rule 1 'lib/a/x.cpp includes other/y.h'

echo "include check: $cases cases, $failures failed"
[ "$failures" -eq 0 ]
