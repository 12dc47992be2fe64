#!/usr/bin/env bash
# Prints the machine instructions (callgrind) that ozm and Lua 5.4 spend on
# one call of fib, on one pass of the scalar loop `s = s + i * 0.5`, at the
# top level of a script and inside a function, and on one pass of a loop
# calling a builtin (`numel(c{3})`; Lua's length operator). Each figure is the
# difference of two runs of different sizes divided by the difference of
# their calls or passes, so that start-up and compilation drop out.
# Instruction counts do not depend on the machine's load, unlike times.
# Installs valgrind and lua5.4 from their Debian packages when they are
# missing (never the build or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in valgrind:valgrind lua5.4:lua5.4; do
    command=${tool%%:*} package=${tool#*:}
    if ! command -v "$command" >/dev/null 2>&1; then
        if [ "$(id -u)" = 0 ]; then
            apt-get update -qq
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
                "$package" >/dev/null
        else
            echo "bench-instructions: $command is missing; install the Debian package $package" >&2
            exit 1
        fi
    fi
done
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target ozm >/dev/null
ozm=$(pwd)/build/release/driver/ozm

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run of a program.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" 2>&1 >/dev/null |
        awk '/Collected/ {print $NF}'
}
# Instructions per unit: (count(big) - count(small)) / (units(big) - units(small)).
slope() {
    awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN {printf "%.0f", (b - a) / n}'
}

fib_m() {
    printf '1;\nfunction r = fib(n)\n  if n < 2\n    r = n;\n  else\n'
    printf '    r = fib(n - 1) + fib(n - 2);\n  end\nendfunction\nf = fib(%d);\n' "$1"
}
fib_lua() {
    printf 'local function fib(n)\n  if n < 2 then\n    return n\n  else\n'
    printf '    return fib(n - 1) + fib(n - 2)\n  end\nend\nlocal f = fib(%d)\n' "$1"
}
loop_m() {
    printf 's = 0;\nfor i = 1:%d\n  s = s + i * 0.5;\nend\n' "$1"
}
loop_in_function_m() {
    printf '1;\nfunction s = f()\n  s = 0;\n  for i = 1:%d\n    s = s + i * 0.5;\n  end\n' "$1"
    printf 'endfunction\ns = f();\n'
}
builtin_m() {
    printf 'c = num2cell(1:10);\ns = 0;\nfor i = 1:%d\n  s = s + numel(c{3});\nend\n' "$1"
}
builtin_lua() {
    printf 'local c = {}\nfor k = 1, 10 do c[k] = {k} end\nlocal s = 0\n'
    printf 'for i = 1, %d do\n  s = s + #c[3]\nend\n' "$1"
}
loop_lua() {
    printf 'local s = 0\nfor i = 1, %d do\n  s = s + i * 0.5\nend\n' "$1"
}

# The calls fib(n) makes, its own included: calls(n) = calls(n - 1) + calls(n - 2) + 1.
fib_calls() {
    awk -v n="$1" 'BEGIN {a = 1; b = 1; for (k = 0; k < n; ++k) {c = a + b + 1; a = b; b = c}; print a}'
}

# measure GENERATOR EXT SMALL BIG UNITS RUNNER...: instructions per unit.
measure() {
    local gen=$1 ext=$2 small=$3 big=$4 units=$5
    shift 5
    "$gen" "$small" >"$work/small.$ext"
    "$gen" "$big" >"$work/big.$ext"
    local a b
    a=$(count "$@" "$work/small.$ext")
    b=$(count "$@" "$work/big.$ext")
    slope "$a" "$b" "$units"
}

fib_units=$(($(fib_calls 20) - $(fib_calls 15)))
loop_units=1000000

printf '%-34s %8s %8s %8s\n' 'instructions' ozm lua 'ozm/lua'
row() {
    printf '%-34s %8s %8s %7.1fx\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN {print a / b}')"
}
ours=$(measure fib_m m 15 20 "$fib_units" "$ozm")
theirs=$(measure fib_lua lua 15 20 "$fib_units" lua5.4)
row 'fib: one call and return' "$ours" "$theirs"
lua_loop=$(measure loop_lua lua 100000 1100000 "$loop_units" lua5.4)
ours=$(measure loop_m m 100000 1100000 "$loop_units" "$ozm")
row 'scalar loop: a pass (top level)' "$ours" "$lua_loop"
ours=$(measure loop_in_function_m m 100000 1100000 "$loop_units" "$ozm")
row 'scalar loop: a pass (in a function)' "$ours" "$lua_loop"
ours=$(measure builtin_m m 10000 30000 20000 "$ozm")
theirs=$(measure builtin_lua lua 10000 30000 20000 lua5.4)
row 'builtin call: s = s + numel(c{3})' "$ours" "$theirs"
