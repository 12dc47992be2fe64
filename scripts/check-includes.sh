#!/bin/bash
# Fails when a project include goes against the directions of
# scripts/include-rules.txt: each file's include must lie in its own folder
# (the folder of a folder rule) or in one of the folders or headers its rule
# allows. The includes must also go one way: every include between two rule
# areas, named by a rule or not, is an edge between the areas (a folder
# below an area's own without a rule of its own counts as an area of its
# own), and so is an include between two sibling folders that only the
# own-folder allowance lets through (numlib/poly and numlib/fft under
# `numlib`); a cycle of edges fails, unless an `allow cycle: FROM TO` line
# leaves the edge FROM -> TO out of the search. The tree checked is the
# repository's, or the folder given as the first argument (the check's own
# test runs it on small trees).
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
            if (name == "allow cycle") {
                split(rest, pair, /[ \t]+/)
                k = 0
                for (i in pair) if (pair[i] != "") ends[++k] = pair[i]
                if (k != 2) { print "check-includes: allow cycle needs two areas: " line > "/dev/stderr"; bad = 1; continue }
                skip[ends[1], ends[2]] = 1
                delete ends
                continue
            }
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
    # The area a path counts for: its rule, or the folder one below the
    # rule'"'"'s own that holds it.
    function area_of(path, rule,    rest) {
        if (path == rule || folder_of(path) == rule) return rule
        rest = substr(path, length(rule) + 2)
        sub(/\/.*/, "", rest)
        return rule "/" rest
    }
    function add_edge(from, to, why) {
        if (from == to || (from, to) in edge) return
        edge[from, to] = why
        out[from] = out[from] " " to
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
        add_edge(from, to, file " includes " target)
    }
    # Depth-first search; an area met again on the current path closes a
    # cycle, reported once with the includes that make it.
    function visit(f,    n, list, i, t) {
        state[f] = 1
        path[++depth] = f
        n = split(out[f], list, " ")
        for (i = 1; i <= n; i++) {
            t = list[i]
            if ((f, t) in skip) continue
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
        print "check-includes: areas include each other:" s > "/dev/stderr"
        bad = 1
    }
    {
        file = $0; sub(/:.*/, "", file)
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        rule = rule_of(file)
        if (rule == "") { print "check-includes: no rule for " file > "/dev/stderr"; bad = 1; next }
        if (allowed[rule] ~ /\*/) next
        to_rule = rule_of(target)
        k = split(allowed[rule], list, /[ \t]+/)
        for (i = 1; i <= k; i++)
            if (list[i] != "" && (target == list[i] || index(target, list[i] "/") == 1)) {
                if (to_rule != "" && to_rule != rule)
                    add_edge(area_of(file, rule), area_of(target, to_rule), file " includes " target)
                next
            }
        # A rule for a single file allows only what it lists.
        own = rule ~ /\.[a-z]+$/ ? "" : rule
        if (own != "" && index(target, own "/") == 1) {
            if (to_rule != rule) add_edge(area_of(file, rule), area_of(target, to_rule), file " includes " target)
            else note_sibling_edge(file, target)
            next
        }
        print "check-includes: " file " includes " target > "/dev/stderr"
        bad = 1
    }
    END {
        for (f in out) if (state[f] == 0) { depth = 0; visit(f) }
        if (bad) exit 1
        print "include check passed"
    }'
