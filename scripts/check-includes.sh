#!/bin/bash
# Fails when a project include goes against the directions of
# scripts/include-rules.txt: each file's include must lie in its own folder
# (the folder of a folder rule) or in one of the folders or headers its rule
# allows. Includes between two sibling folders that only the own-folder
# allowance lets through (numlib/poly and numlib/fft under `numlib`) must
# also go one way: a cycle of them fails, unless a rule names one of its
# edges. The tree checked is the repository's, or the folder given as the
# first argument (the check's own test runs it on small trees).
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    git ls-files -co --exclude-standard '*.cpp' '*.h' '*.def' '*.c'
else
    find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.def' -o -name '*.c' \) | sed 's#^\./##'
fi |
    grep -v '^build/' |
    { xargs -r grep -H '^#include "[^"]*/' || true; } |
    awk -v rules=scripts/include-rules.txt '
    BEGIN {
        while ((getline line < rules) > 0) {
            if (line ~ /^[ \t]*(#|$)/) continue
            name = line; sub(/:.*/, "", name)
            rest = line; sub(/^[^:]*:/, "", rest)
            allowed[name] = rest
        }
    }
    # The longest rule name that is the path or one of its folders.
    function rule_of(path,    best, n) {
        best = ""
        for (n in allowed)
            if ((path == n || index(path, n "/") == 1) && length(n) > length(best)) best = n
        return best
    }
    function folder_of(path) {
        if (path !~ /\//) return ""
        sub(/\/[^\/]*$/, "", path)
        return path
    }
    # Records the edge between the two sibling folders under the deepest
    # folder that holds both files, when neither folder holds the other.
    function note_sibling_edge(file, target,    a, b, na, nb, i, k, m, from, to) {
        na = split(folder_of(file), a, "/")
        nb = split(folder_of(target), b, "/")
        m = na < nb ? na : nb
        for (i = 1; i <= m && a[i] == b[i]; i++) ;
        if (i > na || i > nb) return
        from = a[1]; to = b[1]
        for (k = 2; k <= i; k++) { from = from "/" a[k]; to = to "/" b[k] }
        if (!((from, to) in edge)) {
            edge[from, to] = file " includes " target
            out[from] = out[from] " " to
        }
    }
    # Depth-first search; a folder met again on the current path closes a
    # cycle, reported once with the includes that make it.
    function visit(f,    n, list, i, t) {
        state[f] = 1
        path[++depth] = f
        n = split(out[f], list, " ")
        for (i = 1; i <= n; i++) {
            t = list[i]
            if (state[t] == 1) report_cycle(t, f)
            else if (state[t] == 0) visit(t)
        }
        depth--
        state[f] = 2
    }
    function report_cycle(t, f,    j, s) {
        for (j = depth; j > 0 && path[j] != t; j--) ;
        s = ""
        for (; j < depth; j++) s = s "\n    " edge[path[j], path[j + 1]]
        s = s "\n    " edge[f, t]
        print "check-includes: sibling folders include each other:" s > "/dev/stderr"
        bad = 1
    }
    {
        file = $0; sub(/:.*/, "", file)
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        rule = rule_of(file)
        if (rule == "") { print "check-includes: no rule for " file > "/dev/stderr"; bad = 1; next }
        if (allowed[rule] ~ /\*/) next
        k = split(allowed[rule], list, /[ \t]+/)
        for (i = 1; i <= k; i++)
            if (list[i] != "" && (target == list[i] || index(target, list[i] "/") == 1)) next
        # A rule for a single file allows only what it lists.
        own = rule ~ /\.[a-z]+$/ ? "" : rule
        if (own != "" && index(target, own "/") == 1) { note_sibling_edge(file, target); next }
        print "check-includes: " file " includes " target > "/dev/stderr"
        bad = 1
    }
    END {
        for (f in out) if (state[f] == 0) { depth = 0; visit(f) }
        if (bad) exit 1
        print "include check passed"
    }'
