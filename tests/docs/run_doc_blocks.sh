#!/bin/bash
# Runs the code blocks of one page of docs/ in order, as a reader would:
#   run_doc_blocks.sh PAGE.md BINDIR SHELL WORKDIR
# BINDIR holds ozm, ozm-app and ozm-pack, SHELL is ozm-shell. The blocks run
# in WORKDIR/root, a stand-in for the project's folder whose
# build/release/driver and build/release/shell hold links to them and whose
# examples/ is the project's. A fence's info string is a language and
# attributes (docs/testing.md):
#   file=NAME    the block is written to NAME (append=NAME adds to it)
#   sh           commands, run by one bash for the whole page (cd and export
#                carry over); status=N expects status N (0 by default);
#                window: a program that opens a window, which must still be
#                running after 3 s (offscreen) and is then stopped with all
#                it started
#   m            a program run by ozm; vk: a VK file loaded by ozm-app
#   output       the exact output (standard output and error) of the block
#                before it
#   text         not run: an illustration
#   norun        (any language) not run: commands that build or test the
#                project itself (the README's first commands)
# Any other language fails the page, so that no block is left unrun.
set -u
page=$1 bindir=$2 shell=$3 work=$4
rm -rf "$work"
mkdir -p "$work/blocks" "$work/out" "$work/root/build/release/driver" \
    "$work/root/build/release/shell" "$work/config"
root=$work/root
for tool in ozm ozm-app ozm-pack; do
    ln -s "$bindir/$tool" "$root/build/release/driver/$tool"
done
ln -s "$shell" "$root/build/release/shell/ozm-shell"
# The project's folder: the page's own (the README) or the one above it.
project=$(cd "$(dirname "$page")" && pwd)
[ -d "$project/examples" ] || project=$(cd "$project/.." && pwd)
ln -s "$project/examples" "$root/examples"

# Split the page: blocks/N holds block N's text, the manifest a line
# "N<TAB>LINE<TAB>LANGUAGE<TAB>ATTRIBUTES" per block.
awk -v dir="$work/blocks" '
    /^```/ {
        if (inside) { close(file); inside = 0; next }
        n++; inside = 1; file = sprintf("%s/%d", dir, n)
        info = substr($0, 4); lang = info; attrs = ""
        sp = index(info, " ")
        if (sp > 0) { lang = substr(info, 1, sp - 1); attrs = substr(info, sp + 1) }
        printf "%d\t%d\t%s\t%s\n", n, NR, lang, attrs > (dir "/manifest")
        printf "" > file
        next
    }
    inside { print > file }
' "$page"
[ -f "$work/blocks/manifest" ] || { echo "no code block in $page"; exit 0; }

attr() { # attr NAME ATTRIBUTES: the value of NAME=VALUE, or "set" for a bare NAME
    local a
    for a in $2; do
        case $a in
        "$1"=*) echo "${a#*=}"; return ;;
        "$1") echo set; return ;;
        esac
    done
}

# One script for the page: every block in order, each one's output and
# status kept apart.
script=$work/page.sh
{
    echo "export PATH=\"$bindir:\$PATH\" XDG_CONFIG_HOME=\"$work/config\" QT_QPA_PLATFORM=offscreen"
    echo "cd \"$root\""
} > "$script"
failures=0
declare -A expect_status
previous=none
while IFS=$'\t' read -r n line lang attrs; do
    body=$work/blocks/$n
    file=$(attr file "$attrs")
    append=$(attr append "$attrs")
    out="$work/out/$n"
    if [ -n "$(attr norun "$attrs")" ]; then
        previous=none
        continue
    fi
    if [ -n "$file" ]; then
        echo "mkdir -p \"\$(dirname '$file')\" && cp '$body' '$file'" >> "$script"
    elif [ -n "$append" ]; then
        echo "cat '$body' >> '$append'" >> "$script"
    else
        case $lang in
        sh)
            if [ -n "$(attr window "$attrs")" ]; then
                # In a session of its own, so that the stop ends the
                # program the block started, not only the bash that runs it.
                cat >> "$script" <<EOF
( setsid bash '$body' > '$out' 2>&1 & pid=\$!; sleep 3
  if kill -0 \$pid 2>/dev/null; then kill -- -\$pid; wait \$pid 2>/dev/null; echo 0 > '$out.rc'
  else wait \$pid; echo "ended early with status \$?" >> '$out'; echo 1 > '$out.rc'; fi
  kill -- -\$pid 2>/dev/null
  for _ in \$(seq 100); do pgrep -s \$pid >/dev/null || break; sleep 0.1; done
  kill -KILL -- -\$pid 2>/dev/null )
EOF
            else
                echo "source '$body' > '$out' 2>&1; echo \$? > '$out.rc'" >> "$script"
            fi
            expect_status[$n]=$(attr status "$attrs")
            ;;
        m)
            echo "ozm '$body' > '$out' 2>&1; echo \$? > '$out.rc'" >> "$script"
            expect_status[$n]=$(attr status "$attrs")
            ;;
        vk)
            cp "$body" "$body.vk"
            echo "ozm-app '$body.vk' > '$out' 2>&1; echo \$? > '$out.rc'" >> "$script"
            expect_status[$n]=$(attr status "$attrs")
            ;;
        output)
            if [ "$previous" = none ]; then
                echo "$page:$line: an output block with no block before it"
                failures=$((failures + 1))
            fi
            ;;
        text) ;;
        *)
            echo "$page:$line: a block of language '$lang' neither runs nor is text"
            failures=$((failures + 1))
            ;;
        esac
    fi
    if [ "$lang" = output ]; then
        previous=none
    elif [ -z "$file" ] && [ -z "$append" ] && [ "$lang" != text ]; then
        previous=$n
    else
        previous=none
    fi
done < "$work/blocks/manifest"

bash "$script" > "$work/page.log" 2>&1

prev_run=""
while IFS=$'\t' read -r n line lang attrs; do
    if [ "$lang" = output ]; then
        # The block this output belongs to is the one read just before it.
        ran=$prev_run
        if [ -n "$ran" ] && [ -f "$work/out/$ran" ]; then
            if ! diff -u "$work/blocks/$n" "$work/out/$ran" > "$work/diff.$n"; then
                echo "$page:$line: the output differs (- the page, + the run):"
                cat "$work/diff.$n"
                failures=$((failures + 1))
            fi
        fi
        prev_run=""
        continue
    fi
    prev_run=""
    [ -f "$work/out/$n.rc" ] || continue
    prev_run=$n
    want=${expect_status[$n]:-0}
    got=$(cat "$work/out/$n.rc")
    if [ "$got" != "$want" ]; then
        echo "$page:$line: status $got, not $want; its output:"
        cat "$work/out/$n"
        failures=$((failures + 1))
    fi
done < "$work/blocks/manifest"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s) in $page (log: $work/page.log)"
    exit 1
fi
echo "every block of $page ran as shown"
