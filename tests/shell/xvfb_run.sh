#!/bin/bash
# The window on a virtual display: a packaged application whose restore
# handler never ends is stopped with Ctrl+Pause and then shows its title, and
# closed with Ctrl+Q ends at once; a damaged copy of the demo says so and
# ends after Cancel; the packaged demo opens and takes a drag and keys. Status 77 (skipped) without
# xvfb-run or xdotool.
#   xvfb_run.sh DEMO SPIN WORKDIR
set -u
if [ "${1:-}" != --inside ]; then
    if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
        echo "xvfb-run or xdotool is missing: skipped"
        exit 77
    fi
    mkdir -p "$3/config"
    export XDG_CONFIG_HOME="$3/config" XDG_DATA_HOME="$3/data"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    # The sanitizer build checks the programs that end here for leaks.
    export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$@"
fi
shift
demo=$1 spin=$2 work=$3 grab=${4:-}
pids=()
trap 'kill "${pids[@]}" 2>/dev/null' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# The first visible window of a process, within 30 s.
window_of() {
    local w=""
    for _ in $(seq 150); do
        w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
        [ -n "$w" ] && break
        kill -0 "$1" 2>/dev/null || fail "the program ended before its window showed" >&2
        sleep 0.2
    done
    [ -n "$w" ] || fail "no window" >&2
    echo "$w"
}

# Waits up to 20 s for a window's title.
wait_title() {
    for _ in $(seq 100); do
        [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] && return 0
        sleep 0.2
    done
    fail "title \"$(xdotool getwindowname "$1")\", not \"$2\""
}

"$spin" &
pids+=($!)
w=$(window_of $!)
[ -n "$w" ] || exit 1
sleep 1
[ "$(xdotool getwindowname "$w")" != Spinner ] || fail "the endless handler ended by itself"
xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key --clearmodifiers ctrl+Pause
wait_title "$w" Spinner
echo "Ctrl+Pause stopped the endless handler; the window answers"

# Closing the window while the endless handler runs stops the handler and
# ends the program within 5 s: no process is left without a window.
"$spin" &
spin_pid=$!
pids+=($spin_pid)
w=$(window_of $spin_pid)
[ -n "$w" ] || exit 1
sleep 1
xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 25); do
    kill -0 $spin_pid 2>/dev/null || break
    sleep 0.2
done
kill -0 $spin_pid 2>/dev/null && fail "the program still runs 5 s after Ctrl+Q closed its window"
wait $spin_pid
status=$?
[ $status -eq 0 ] || fail "the closed program ended with status $status"
echo "Ctrl+Q during the endless handler stopped it and ended the program"

# A copy of the demo whose appended stream is cut in the middle: a message
# says what is wrong, then a file dialog offers another file; Cancel ends the
# program with a failure status.
size=$(stat -c %s "$demo")
at=$(tail -c 4 "$demo" | od -An -tu4 | tr -d ' ')
{
    head -c $((at + (size - 4 - at) / 2)) "$demo"
    tail -c 4 "$demo"
} >"$work/damaged-demo"
chmod +x "$work/damaged-demo"
"$work/damaged-demo" &
damaged_pid=$!
pids+=($damaged_pid)
# The newest window of a process once it has n, within 20 s.
nth_window() {
    for _ in $(seq 100); do
        local ws
        ws=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)
        if [ "$(echo "$ws" | grep -c .)" -ge "$2" ]; then
            echo "$ws" | sort -n | tail -n 1
            return 0
        fi
        kill -0 "$1" 2>/dev/null || break
        sleep 0.2
    done
    return 1
}
box=$(nth_window $damaged_pid 2) || fail "no message about the damaged application"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
dialog=""
for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid $damaged_pid 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Open ] && dialog=$w
    done
    [ -n "$dialog" ] && break
    sleep 0.2
done
[ -n "$dialog" ] || fail "no file dialog after the message"
# Its Cancel button, at the bottom right (without a window manager the
# dialog does not take the keyboard).
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" $((WIDTH - 45)) $((HEIGHT - 24)) click 1
for _ in $(seq 25); do
    kill -0 $damaged_pid 2>/dev/null || break
    sleep 0.2
done
kill -0 $damaged_pid 2>/dev/null && fail "the program still runs 5 s after Cancel"
wait $damaged_pid
status=$?
[ $status -ne 0 ] || fail "the program ended with status 0 after Cancel"
echo "The damaged copy said so, offered a file and ended after Cancel (status $status)"

"$demo" &
pids+=($!)
demo_pid=$!
w=$(window_of $demo_pid)
[ -n "$w" ] || exit 1
wait_title "$w" Measurements
xdotool windowfocus --sync "$w" 2>/dev/null
xdotool mousemove --window "$w" 200 200 mousedown 1 mousemove --window "$w" 260 240 \
    mouseup 1 key ctrl+2 key ctrl+z
sleep 1
kill -0 $demo_pid 2>/dev/null || fail "the demo ended after a drag and keys"
echo "The demo opened and took a drag and keys"

# With a fourth argument GRAB (ozm-grab), a fresh demo is photographed in
# WORKDIR: the window (window.png), a menu open (window-menu.png), Show >
# Summary's output (output.png) and the About box (about.png), each step
# checked. scripts/screenshots.sh copies them to docs/.
[ -n "$grab" ] || exit 0
kill "${pids[@]}"
wait "${pids[@]}" 2>/dev/null
pids=()

# The rectangle of a window: "X Y WIDTH HEIGHT".
rect_of() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "$X $Y $WIDTH $HEIGHT"
}

# shot NAME WINDOW...: the windows as WORKDIR/NAME.
shot() {
    local name=$1 rects=() window
    shift
    for window in "$@"; do
        # shellcheck disable=SC2207
        rects+=($(rect_of "$window"))
    done
    "$grab" "$work/$name" "${rects[@]}" || fail "no screenshot $name"
    echo "Screenshot: $work/$name"
}

# Waits up to 10 s for a visible window of the demo other than those named;
# prints it.
new_window() {
    local w
    for _ in $(seq 50); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            case " $* " in *" $w "*) ;; *) echo "$w"; return 0 ;; esac
        done
        sleep 0.2
    done
    return 1
}

# Waits up to 10 s for a visible window of the demo titled exactly NAME;
# prints it.
window_named() {
    local w
    for _ in $(seq 50); do
        w=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$w" ] && echo "$w" && return 0
        sleep 0.2
    done
    return 1
}

gone() {
    for _ in $(seq 50); do
        xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.2
    done
    return 1
}

"$demo" &
pid=$!
pids+=($pid)
w=$(window_of $pid)
[ -n "$w" ] || exit 1
wait_title "$w" Measurements
# The pointer away: the status line says Ready.
xdotool mousemove 1020 760
sleep 1
shot window.png "$w"

xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key alt+i
menu=$(new_window "$w") || fail "Alt+I opened no menu"
sleep 0.5
shot window-menu.png "$w" "$menu"
xdotool key Escape
gone "$menu" || fail "Escape left the menu open"

# Show > Summary: Edit opened, then two menus to the right, its first item.
xdotool key alt+e
sleep 0.3
xdotool key Right Right
sleep 0.3
xdotool key Home Return
output=$(window_named "Measurements Output") || fail "Show > Summary showed no output"
sleep 0.5
shot output.png "$w" "$output"
xdotool windowfocus --sync "$output" 2>/dev/null
xdotool key Escape
gone "$output" || fail "Escape left the output window open"

xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key alt+h
sleep 0.3
xdotool key a
about=$(window_named "About This Application") || fail "Help > About opened no box"
sleep 0.5
shot about.png "$about"
xdotool key Escape
gone "$about" || fail "Escape left the About box open"
echo "The demo photographed: a menu, Show > Summary's output and the About box open and close"
