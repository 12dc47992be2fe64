#!/bin/bash
# Checks every C and C++ file of the project with g++ and the warnings as
# errors: the tests, the fuzz targets and the benchmarks too, which
# scripts/test.sh compiles with clang only (or not at all), while g++ warns
# where clang does not (a dangling else under a GoogleTest EXPECT, for one).
# The compile commands of a tree configured with g++ (build/release, as
# scripts/run.sh configures it, or the tree given) run with -fsyntax-only
# -Werror added: a pass that makes no code, and so fits CI's time. In a
# tree with OZM_WERROR=ON (CI's run.sh) the programs' own objects are built
# with -Werror instead (found up to date after run.sh), which also shows
# the warnings that only the optimiser finds. A source no target compiles
# gets the project's flags; one whose first lines say it "must not compile"
# (a test that it does not) is left out.
#   check-gcc-warnings.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build/release}
if [ ! -f "$tree/compile_commands.json" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! grep -qs 'set(CMAKE_CXX_COMPILER_ID "GNU")' "$tree"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
    [ ! -f "$tree/build.ninja" ]; then
    echo "check-gcc-warnings: $tree is not a Ninja tree configured with g++" >&2
    exit 2
fi
tree=$(cd "$tree" && pwd)
# The Qt meta-object code the shell's tests include.
cmake --build "$tree" --target shell_test_autogen >/dev/null

# "OBJECT<TAB>FILE<TAB>COMMAND" a line, the JSON strings decoded, for every
# file of the sources (those of the build tree are generated). Ninja runs
# every command in the tree's top folder.
entries=$(awk -v tree="$tree/" '
    function value(line) {
        sub(/^[^:]*: "/, "", line)
        sub(/",?$/, "", line)
        gsub(/\\"/, "\"", line)
        gsub(/\\\\/, "\\", line)
        return line
    }
    /^  "command": / {
        command = value($0)
        object = command
        sub(/.* -o /, "", object)
        sub(/ .*/, "", object)
    }
    /^  "file": / {
        file = value($0)
        if (index(file, tree) != 1) printf "%s\t%s\t%s\n", object, file, command
    }
' "$tree/compile_commands.json")

# With OZM_WERROR=ON (CI's run of scripts/run.sh) the programs are built,
# or found up to date, with -Werror: their own objects need no second look.
declare -A built=()
mode="every file"
if grep -q '^OZM_WERROR:BOOL=ON$' "$tree/CMakeCache.txt"; then
    cmake --build "$tree" --target ozm-programs >/dev/null
    while read -r object; do
        built[$object]=1
    done < <(ninja -C "$tree" -t commands ozm-programs | grep -- ' -c ' |
        sed 's/.* -o \([^ ]*\) .*/\1/')
    mode="the programs' own objects built with -Werror"
fi

# Through the tree's compiler launchers, if it has any (ccache keeps the
# verdicts of unchanged files).
launcher_of() { sed -n "s/^CMAKE_$1_COMPILER_LAUNCHER:[A-Z]*=//p" "$tree/CMakeCache.txt"; }
cxx_launcher=$(launcher_of CXX)
c_launcher=$(launcher_of C)
commands=()
must_not_compile() { head -n 3 "$1" | grep -q 'must not compile'; }
while IFS=$'\t' read -r object file command; do
    [ -z "${built[$object]:-}" ] || continue
    must_not_compile "$file" && continue
    case $file in
    *.c) launcher=$c_launcher ;;
    *) launcher=$cxx_launcher ;;
    esac
    commands+=("$launcher $command -fsyntax-only -Werror")
done <<<"$entries"
listed=$(cut -f2 <<<"$entries" | sort -u)
while IFS= read -r file; do
    must_not_compile "$file" && continue
    case $file in
    *.c) commands+=("gcc -std=c11 -I$PWD -Wall -Wextra -Werror -fsyntax-only $file") ;;
    *) commands+=("g++ -std=c++20 -I$PWD -Wall -Wextra -Werror -fsyntax-only $file") ;;
    esac
done < <(comm -23 <(git ls-files '*.cpp' '*.c' 2>/dev/null | sed "s|^|$PWD/|" | sort) \
    <(echo "$listed"))

start=$(date +%s)
status=0
printf '%s\0' "${commands[@]}" |
    (cd "$tree" && xargs -0 -P "$(nproc)" -n 1 bash -c) || status=$?
if [ "$status" -ne 0 ]; then
    echo "g++ warned in the files above (with the flags of $tree)" >&2
    exit 1
fi
echo "g++ -Wall -Wextra -Werror: no warning in ${#commands[@]} files" \
    "($(($(date +%s) - start)) s; $mode)"
