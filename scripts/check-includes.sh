#!/bin/bash
# Fails when a project include goes against the directions of
# scripts/include-rules.txt: each file's include must lie in its own folder
# (the folder of a folder rule) or in one of the folders or headers its rule
# allows.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -co --exclude-standard '*.cpp' '*.h' '*.def' '*.c' |
    grep -v '^build/' |
    xargs grep -H '^#include "[^"]*/' |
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
    {
        file = $0; sub(/:.*/, "", file)
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        rule = rule_of(file)
        if (rule == "") { print "check-includes: no rule for " file > "/dev/stderr"; bad = 1; next }
        if (allowed[rule] ~ /\*/) next
        # A rule for a single file allows only what it lists.
        own = rule ~ /\.[a-z]+$/ ? "" : rule
        if (own != "" && index(target, own "/") == 1) next
        k = split(allowed[rule], list, /[ \t]+/)
        for (i = 1; i <= k; i++)
            if (list[i] != "" && (target == list[i] || index(target, list[i] "/") == 1)) next
        print "check-includes: " file " includes " target > "/dev/stderr"
        bad = 1
    }
    END { if (bad) exit 1; print "include check passed" }'
