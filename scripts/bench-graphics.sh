#!/usr/bin/env bash
# Draws the same line plot of 10^5 points into an 800 x 600 PNG with ozm-app,
# matplotlib (Agg, Debian's python3-matplotlib through /usr/bin/python3) and
# GNU Octave (octave-cli, gnuplot): whole processes in turn, medians of RUNS
# (5); then in process: ozm's redraw (draw handler and paint through Qt, and
# the paint through the recording table alone, bench/graphics/graphics_bench.cpp)
# beside matplotlib's canvas.draw() and Octave's print, timed in their
# scripts. Prints one table with the ratios peer/ozm; then the same for the
# hit test, images, contours and a surface, and the redraw of response plots
# after a zoom beside Octave's control package, and rough meshes beside
# matplotlib's plot_wireframe and plot_surface. Installs the peers from
# their Debian packages when missing (never the build or the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}

missing=()
/usr/bin/python3 -c 'import matplotlib' 2>/dev/null || missing+=(python3-matplotlib)
command -v octave-cli >/dev/null 2>&1 || missing+=(octave)
compgen -G '/usr/share/octave/packages/control-*' >/dev/null || missing+=(octave-control)
command -v gnuplot >/dev/null 2>&1 || missing+=(gnuplot-nox)
# Octave's PNGs go through Ghostscript; its axes need the FreeFont faces.
command -v gs >/dev/null 2>&1 || missing+=(ghostscript)
[ -e /usr/share/fonts/opentype/freefont/FreeSans.otf ] || missing+=(fonts-freefont-otf)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "bench-graphics: missing ${missing[*]}; install these Debian packages" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BENCH=ON >/dev/null
cmake --build build/bench -j "${JOBS:-3}" --target ozm-app graphics_bench >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export OPENBLAS_NUM_THREADS=1
ozm() {
    build/bench/driver/ozm-app bench/graphics/line_plot.vk -c 'size 800 600' \
        -c "draw $tmp/ozm.png" >/dev/null
}
mpl() { /usr/bin/python3 bench/graphics/line_plot.py "$tmp/mpl.png" >/dev/null; }
# Octave's exit status is not its success (it may fail while it exits):
# the picture is checked after the runs.
oct() {
    octave-cli --norc --no-gui --eval \
        "bench_out = '$tmp/oct.png'; bench_runs = 0; source('bench/graphics/line_plot.m');" \
        >/dev/null 2>&1 || true
}
seconds() { # command: its wall time in seconds
    local t0 t1
    t0=$(date +%s.%N)
    "$1"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}' 
}
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >"$tmp/ozm.t"
: >"$tmp/mpl.t"
: >"$tmp/oct.t"
for _ in $(seq "$runs"); do
    for p in ozm mpl oct; do seconds $p >>"$tmp/$p.t"; done
done
for p in ozm mpl oct; do
    [ -s "$tmp/$p.png" ] || { echo "bench-graphics: $p wrote no picture" >&2; exit 1; }
done
whole_ozm=$(median <"$tmp/ozm.t")
whole_mpl=$(median <"$tmp/mpl.t")
whole_oct=$(median <"$tmp/oct.t")

inproc=$(build/bench/bench/graphics_bench bench/graphics/line_plot.vk 15)
redraw=$(awk '/^redraw/ {print $2}' <<<"$inproc")
paint=$(awk '/^paint/ {print $2}' <<<"$inproc")
record=$(awk '/^record/ {print $2}' <<<"$inproc")
mpl_draw=$(/usr/bin/python3 bench/graphics/line_plot.py "$tmp/mpl.png" 9 | awk '{print $2}')
oct_print=$(octave-cli --norc --no-gui --eval \
    "bench_out = '$tmp/oct.png'; bench_runs = 3; source('bench/graphics/line_plot.m');" \
    2>/dev/null | awk '/^print/ {print $2}' || true)
ozm_frame=$(awk -v a="$redraw" -v b="$paint" 'BEGIN {print a + b}')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "10^5-point line plot, 800 x 600 PNG; whole process: median of $runs, seconds;"
echo "in process: median, milliseconds (ozm: draw handler + paint through Qt)"
printf '| %-28s | %9s | %10s | %9s | %14s | %10s |\n' what ozm matplotlib octave matplotlib/ozm octave/ozm
printf '|%s|\n' "------------------------------|-----------|------------|-----------|----------------|------------"
printf '| %-28s | %9.3f | %10.3f | %9.3f | %14s | %10s |\n' "whole process (s)" \
    "$whole_ozm" "$whole_mpl" "$whole_oct" "$(ratio "$whole_mpl" "$whole_ozm")" \
    "$(ratio "$whole_oct" "$whole_ozm")"
printf '| %-28s | %9.2f | %10.2f | %9.2f | %14s | %10s |\n' "redraw in process (ms)" \
    "$ozm_frame" "$mpl_draw" "$oct_print" "$(ratio "$mpl_draw" "$ozm_frame")" \
    "$(ratio "$oct_print" "$ozm_frame")"
printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: draw handler (ms)" "$redraw" - - - -
printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: paint, Qt (ms)" "$paint" - - - -
printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: paint, recording (ms)" "$record" - - - -

# --- Hit test ----------------------------------------------------------------
# A press at 1000 random points of the same figure (800 x 600): ozm's hit test
# (graphics_bench above, what `pick` runs) beside matplotlib's Line2D.contains
# with a pick radius of 20 (bench/graphics/line_pick.py); median and 99th
# percentile per point, milliseconds.
pick_ozm=$(awk '/^pick/ {print $2, $3, $4}' <<<"$inproc")
pick_mpl=$(/usr/bin/python3 bench/graphics/line_pick.py | awk '{print $2, $3, $4}')
read -r pick_ozm_med pick_ozm_p99 pick_ozm_n <<<"$pick_ozm"
read -r pick_mpl_med pick_mpl_p99 pick_mpl_n <<<"$pick_mpl"
echo
echo "hit test of the 10^5-point line at 1000 random points, 800 x 600; per point,"
echo "milliseconds (points that picked the line: ozm $pick_ozm_n, matplotlib $pick_mpl_n)"
printf '| %-28s | %9s | %10s | %14s |\n' what ozm matplotlib matplotlib/ozm
printf '|%s|\n' "------------------------------|-----------|------------|----------------"
printf '| %-28s | %9.4f | %10.4f | %14s |\n' "median (ms)" "$pick_ozm_med" "$pick_mpl_med" \
    "$(ratio "$pick_mpl_med" "$pick_ozm_med")"
printf '| %-28s | %9.4f | %10.4f | %14s |\n' "99th percentile (ms)" "$pick_ozm_p99" \
    "$pick_mpl_p99" "$(ratio "$pick_mpl_p99" "$pick_ozm_p99")"

# --- Images and pseudo-colour cells -----------------------------------------
# A 300 x 300 matrix through a 64-entry colour map, as an image and as
# pcolor (bench/graphics/image_map.vk, pcolor_map.vk, image_map.py and
# image_map.m), 800 x 600 PNGs: whole processes (medians of RUNS), then in
# process. One table; the functions above are reused.
bench_map_case() { # KIND (image or pcolor): one table row pair
    local kind=$1 vk=bench/graphics/${1}_map.vk
    ozm_map() { build/bench/driver/ozm-app "$vk" -c 'size 800 600' -c "draw $tmp/ozm_$kind.png" >/dev/null; }
    mpl_map() { /usr/bin/python3 bench/graphics/image_map.py "$tmp/mpl_$kind.png" "$kind" >/dev/null; }
    oct_map() {
        octave-cli --norc --no-gui --eval "bench_out = '$tmp/oct_$kind.png'; bench_runs = 0; \
bench_kind = '$kind'; source('bench/graphics/image_map.m');" >/dev/null 2>&1 || true
    }
    local p
    for p in ozm mpl oct; do : >"$tmp/${p}_$kind.t"; done
    for _ in $(seq "$runs"); do
        for p in ozm mpl oct; do seconds ${p}_map >>"$tmp/${p}_$kind.t"; done
    done
    for p in ozm mpl oct; do
        [ -s "$tmp/${p}_$kind.png" ] || { echo "bench-graphics: $p wrote no $kind picture" >&2; exit 1; }
    done
    local w_ozm w_mpl w_oct in_ozm r_ozm p_ozm in_mpl in_oct
    w_ozm=$(median <"$tmp/ozm_$kind.t")
    w_mpl=$(median <"$tmp/mpl_$kind.t")
    w_oct=$(median <"$tmp/oct_$kind.t")
    in_ozm=$(build/bench/bench/graphics_bench "$vk" 15)
    r_ozm=$(awk '/^redraw/ {print $2}' <<<"$in_ozm")
    p_ozm=$(awk '/^paint/ {print $2}' <<<"$in_ozm")
    in_ozm=$(awk -v a="$r_ozm" -v b="$p_ozm" 'BEGIN {print a + b}')
    in_mpl=$(/usr/bin/python3 bench/graphics/image_map.py "$tmp/mpl_$kind.png" "$kind" 9 |
        awk '{print $2}')
    in_oct=$(octave-cli --norc --no-gui --eval "bench_out = '$tmp/oct_$kind.png'; \
bench_runs = 3; bench_kind = '$kind'; source('bench/graphics/image_map.m');" \
        2>/dev/null | awk '/^print/ {print $2}' || true)
    printf '| %-28s | %9.3f | %10.3f | %9.3f | %14s | %10s |\n' "$kind, whole process (s)" \
        "$w_ozm" "$w_mpl" "$w_oct" "$(ratio "$w_mpl" "$w_ozm")" "$(ratio "$w_oct" "$w_ozm")"
    printf '| %-28s | %9.2f | %10.2f | %9.2f | %14s | %10s |\n' "$kind, in process (ms)" \
        "$in_ozm" "$in_mpl" "$in_oct" "$(ratio "$in_mpl" "$in_ozm")" "$(ratio "$in_oct" "$in_ozm")"
}
echo
echo "300 x 300 matrix through a 64-entry colour map, 800 x 600 PNG; whole process:"
echo "median of $runs, seconds; in process: median, milliseconds (ozm: draw handler + paint)"
printf '| %-28s | %9s | %10s | %9s | %14s | %10s |\n' what ozm matplotlib octave matplotlib/ozm octave/ozm
printf '|%s|\n' "------------------------------|-----------|------------|-----------|----------------|------------"
bench_map_case image
bench_map_case pcolor
# --- Contours: 20 given levels of a 500 x 500 grid, 800 x 600 PNG ------------
# The same three peers and measures as above, in a block of its own: whole
# processes from the data to the PNG written, then in process the draw
# handler's tracing and the paint beside matplotlib's contour call with
# canvas.draw() and Octave's contour with print.
bench_contours() {
    local vk=bench/graphics/contour.vk
    ozm_c() {
        build/bench/driver/ozm-app "$vk" -c 'size 800 600' -c "draw $tmp/ozm_c.png" \
            >/dev/null 2>&1
    }
    mpl_c() { /usr/bin/python3 bench/graphics/contour.py "$tmp/mpl_c.png" >/dev/null; }
    oct_c() {
        octave-cli --norc --no-gui --eval \
            "bench_out = '$tmp/oct_c.png'; bench_runs = 0; source('bench/graphics/contour.m');" \
            >/dev/null 2>&1 || true
    }
    local p
    for p in ozm_c mpl_c oct_c; do : >"$tmp/$p.t"; done
    for _ in $(seq "$runs"); do
        for p in ozm_c mpl_c oct_c; do seconds $p >>"$tmp/$p.t"; done
    done
    for p in ozm_c mpl_c oct_c; do
        [ -s "$tmp/$p.png" ] || { echo "bench-graphics: $p wrote no picture" >&2; exit 1; }
    done
    local w_ozm w_mpl w_oct in_ozm c_redraw c_paint c_mpl c_oct
    w_ozm=$(median <"$tmp/ozm_c.t")
    w_mpl=$(median <"$tmp/mpl_c.t")
    w_oct=$(median <"$tmp/oct_c.t")
    in_ozm=$(build/bench/bench/graphics_bench "$vk" 15 2>/dev/null)
    c_redraw=$(awk '/^redraw/ {print $2}' <<<"$in_ozm")
    c_paint=$(awk '/^paint/ {print $2}' <<<"$in_ozm")
    c_mpl=$(/usr/bin/python3 bench/graphics/contour.py "$tmp/mpl_c.png" 9 | awk '{print $2}')
    c_oct=$(octave-cli --norc --no-gui --eval \
        "bench_out = '$tmp/oct_c.png'; bench_runs = 3; source('bench/graphics/contour.m');" \
        2>/dev/null | awk '/^print/ {print $2}' || true)
    local c_frame
    c_frame=$(awk -v a="$c_redraw" -v b="$c_paint" 'BEGIN {print a + b}')
    echo
    echo "20 given levels of a 500 x 500 grid, 800 x 600 PNG; whole process: median of"
    echo "$runs, seconds; in process: median, milliseconds (ozm: draw handler + paint"
    echo "through Qt; matplotlib: contour + canvas.draw(); Octave: contour + print)"
    printf '| %-28s | %9s | %10s | %9s | %14s | %10s |\n' what ozm matplotlib octave \
        matplotlib/ozm octave/ozm
    printf '|%s|\n' "------------------------------|-----------|------------|-----------|----------------|------------"
    printf '| %-28s | %9.3f | %10.3f | %9.3f | %14s | %10s |\n' "whole process (s)" \
        "$w_ozm" "$w_mpl" "$w_oct" "$(ratio "$w_mpl" "$w_ozm")" "$(ratio "$w_oct" "$w_ozm")"
    printf '| %-28s | %9.2f | %10.2f | %9.2f | %14s | %10s |\n' "contours in process (ms)" \
        "$c_frame" "$c_mpl" "$c_oct" "$(ratio "$c_mpl" "$c_frame")" \
        "$(ratio "$c_oct" "$c_frame")"
    printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: draw handler (ms)" \
        "$c_redraw" - - - -
    printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: paint, Qt (ms)" \
        "$c_paint" - - - -
}
bench_contours

# --- Surface: a 100 x 100 surf of sin(x)*cos(y), 800 x 600 PNG --------------
# Whole processes from the data to the PNG written, then in process: ozm's
# draw handler and paint through Qt (the depth sort of 2 x 99 x 99 triangles
# included) beside matplotlib's plot_surface with canvas.draw() and Octave's
# surf with print.
bench_surface() {
    local vk=bench/graphics/surf.vk
    ozm_s() {
        build/bench/driver/ozm-app "$vk" -c 'size 800 600' -c "draw $tmp/ozm_s.png" \
            >/dev/null 2>&1
    }
    mpl_s() { /usr/bin/python3 bench/graphics/surf.py "$tmp/mpl_s.png" >/dev/null; }
    oct_s() {
        octave-cli --norc --no-gui --eval \
            "bench_out = '$tmp/oct_s.png'; bench_runs = 0; source('bench/graphics/surf.m');" \
            >/dev/null 2>&1 || true
    }
    local p
    for p in ozm_s mpl_s oct_s; do : >"$tmp/$p.t"; done
    for _ in $(seq "$runs"); do
        for p in ozm_s mpl_s oct_s; do seconds $p >>"$tmp/$p.t"; done
    done
    for p in ozm_s mpl_s oct_s; do
        [ -s "$tmp/$p.png" ] || { echo "bench-graphics: $p wrote no picture" >&2; exit 1; }
    done
    local w_ozm w_mpl w_oct in_ozm s_redraw s_paint s_mpl s_oct s_frame
    w_ozm=$(median <"$tmp/ozm_s.t")
    w_mpl=$(median <"$tmp/mpl_s.t")
    w_oct=$(median <"$tmp/oct_s.t")
    in_ozm=$(build/bench/bench/graphics_bench "$vk" 15 2>/dev/null)
    s_redraw=$(awk '/^redraw/ {print $2}' <<<"$in_ozm")
    s_paint=$(awk '/^paint/ {print $2}' <<<"$in_ozm")
    s_mpl=$(/usr/bin/python3 bench/graphics/surf.py "$tmp/mpl_s.png" 9 | awk '{print $2}')
    s_oct=$(octave-cli --norc --no-gui --eval \
        "bench_out = '$tmp/oct_s.png'; bench_runs = 3; source('bench/graphics/surf.m');" \
        2>/dev/null | awk '/^print/ {print $2}' || true)
    s_frame=$(awk -v a="$s_redraw" -v b="$s_paint" 'BEGIN {print a + b}')
    echo
    echo "100 x 100 surf of sin(x)*cos(y), 800 x 600 PNG; whole process: median of $runs,"
    echo "seconds; in process: median, milliseconds (ozm: draw handler + paint through"
    echo "Qt; matplotlib: plot_surface + canvas.draw(); Octave: surf + print)"
    printf '| %-28s | %9s | %10s | %9s | %14s | %10s |\n' what ozm matplotlib octave \
        matplotlib/ozm octave/ozm
    printf '|%s|\n' "------------------------------|-----------|------------|-----------|----------------|------------"
    printf '| %-28s | %9.3f | %10.3f | %9.3f | %14s | %10s |\n' "whole process (s)" \
        "$w_ozm" "$w_mpl" "$w_oct" "$(ratio "$w_mpl" "$w_ozm")" "$(ratio "$w_oct" "$w_ozm")"
    printf '| %-28s | %9.2f | %10.2f | %9.2f | %14s | %10s |\n' "surface in process (ms)" \
        "$s_frame" "$s_mpl" "$s_oct" "$(ratio "$s_mpl" "$s_frame")" \
        "$(ratio "$s_oct" "$s_frame")"
    printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: draw handler (ms)" \
        "$s_redraw" - - - -
    printf '| %-28s | %9.2f | %10s | %9s | %14s | %10s |\n' "  ozm: paint, Qt (ms)" \
        "$s_paint" - - - -
}
bench_surface

# --- Rough meshes ---------------------------------------------------------------
# mesh and surf of uniform random heights on N x N grids (N = 100, 300, 500,
# bench/graphics/rough_mesh.vk, .py), whose faces nearly all overlap in depth:
# in process, ozm's redraw (the draw handler, then the paint through Qt, the
# depth order with its bounded work included) beside matplotlib's
# plot_wireframe (beside mesh) and plot_surface (beside surf) with
# canvas.draw(); medians of 3.
bench_rough() {
    echo
    echo "rough meshes: uniform random heights on N x N, 800 x 600, in process, median of"
    echo "3, milliseconds (ozm: draw handler + paint through Qt; matplotlib: plot_wireframe"
    echo "beside mesh, plot_surface beside surf, each with canvas.draw())"
    printf '| %-12s | %9s | %9s | %10s | %14s |\n' what "ozm draw" "ozm paint" matplotlib \
        "matplotlib/ozm"
    printf '|%s|\n' "--------------|-----------|-----------|------------|----------------"
    local n kind in_ozm r_draw r_paint r_mpl r_frame
    for n in 100 300 500; do
        for kind in mesh surf; do
            in_ozm=$(OZM_BENCH_N=$n OZM_BENCH_KIND=$kind \
                build/bench/bench/graphics_bench bench/graphics/rough_mesh.vk 3 2>/dev/null)
            r_draw=$(awk '/^redraw/ {print $2}' <<<"$in_ozm")
            r_paint=$(awk '/^paint/ {print $2}' <<<"$in_ozm")
            r_mpl=$(/usr/bin/python3 bench/graphics/rough_mesh.py "$tmp/mpl_r.png" \
                "$([ $kind = mesh ] && echo wireframe || echo surface)" $n 3 | awk '{print $2}')
            r_frame=$(awk -v a="$r_draw" -v b="$r_paint" 'BEGIN {print a + b}')
            printf '| %-12s | %9.2f | %9.2f | %10.2f | %14s |\n' "$kind $n" "$r_draw" \
                "$r_paint" "$r_mpl" "$(ratio "$r_mpl" "$r_frame")"
        done
    done
}
bench_rough

# --- Response plots after a zoom -----------------------------------------------
# A 10th-order system's bodemag, bodephase, nyquist and root locus: ozm's redraw in process
# after `gui scale/zoom-in` (the sampler runs again for the visible range) and
# its paint, beside Octave's control package computing the response for the
# same range, and computing, plotting and printing it. Medians, milliseconds.
echo
echo "10th-order system, redraw after a zoom in, 800 x 600; in process, median,"
echo "milliseconds (ozm: draw handler after gui scale/zoom-in, then the paint through"
echo "Qt; Octave with octave-control: the response for the zoomed range, then with"
echo "the plot and print)"
printf '| %-12s | %9s | %9s | %9s | %14s | %10s | %14s |\n' what "ozm draw" "ozm paint" \
    "oct resp" "oct resp/draw" "oct print" "print/(d+p)"
printf '|%s|\n' "--------------|-----------|-----------|-----------|----------------|------------|----------------"
for kind in bodemag bodephase nyquist rlocus; do
    in_ozm=$(build/bench/bench/graphics_bench "bench/graphics/response_$kind.vk" 15 zoom \
        2>/dev/null)
    r_draw=$(awk '/^redraw/ {print $2}' <<<"$in_ozm")
    r_paint=$(awk '/^paint/ {print $2}' <<<"$in_ozm")
    in_oct=$(octave-cli --norc --no-gui --eval "bench_out = '$tmp/oct_r.png'; \
bench_runs = 5; bench_kind = '$kind'; source('bench/graphics/response.m');" 2>/dev/null || true)
    r_oct=$(awk '/^compute/ {print $2}' <<<"$in_oct")
    r_oct_print=$(awk '/^print/ {print $2}' <<<"$in_oct")
    r_frame=$(awk -v a="$r_draw" -v b="$r_paint" 'BEGIN {print a + b}')
    printf '| %-12s | %9.2f | %9.2f | %9.2f | %14s | %10.2f | %14s |\n' "$kind" "$r_draw" \
        "$r_paint" "$r_oct" "$(ratio "$r_oct" "$r_draw")" "$r_oct_print" \
        "$(ratio "$r_oct_print" "$r_frame")"
done

# --- A drag frame --------------------------------------------------------------
# One frame of a drag on the 10^5-point line (bench/graphics/drag_line.vk): the
# move to the drag runner (its mousedrag handler moves the picked point, then
# the draw handlers), and the paint through Qt into an 800 x 600 image;
# median and 99th percentile over 50 frames, with the parts' medians, beside
# matplotlib moving one point (set_ydata, canvas.draw(); drag_line.py).
drag_ozm=$(build/bench/bench/graphics_bench bench/graphics/drag_line.vk 50 drag 2>/dev/null)
drag_mpl=$(/usr/bin/python3 bench/graphics/drag_line.py 50)
read -r _ d_med d_p99 <<<"$(grep '^frame' <<<"$drag_ozm")"
read -r _ m_med m_p99 <<<"$drag_mpl"
echo
echo "one drag frame on the 10^5-point line, 800 x 600; milliseconds (ozm: the drag"
echo "runner with its mousedrag and draw handlers, then the paint through Qt)"
printf '| %-28s | %9s | %10s | %14s |\n' what ozm matplotlib matplotlib/ozm
printf '|%s|\n' "------------------------------|-----------|------------|----------------"
printf '| %-28s | %9.2f | %10.2f | %14s |\n' "frame, median (ms)" "$d_med" "$m_med" \
    "$(ratio "$m_med" "$d_med")"
printf '| %-28s | %9.2f | %10.2f | %14s |\n' "frame, 99th percentile (ms)" "$d_p99" "$m_p99" \
    "$(ratio "$m_p99" "$d_p99")"
for part in drag draw paint; do
    printf '| %-28s | %9.2f | %10s | %14s |\n' "  ozm: $part (ms)" \
        "$(awk -v p="$part" '$1 == p {print $2}' <<<"$drag_ozm")" - -
done
