// Packed styles read back, markers and arrow heads, drawn through the
// recording table so that every call and its style can be compared.
#include "graphics/render/drawing/markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "graphics/model/display_list.h"
#include "graphics/render/drawing/recording_ops.h"
#include "tests/graphics/style_text.h"
#include "tests/graphics/transcript_geometry.h"

namespace {

// Six colour words printed in the transcript with their lowest byte first: kRed 0xff0000ff shows
// as #ff0000ff and kGreen 0xff00ff00 as #00ff00ff, so each colour field can be told apart in the
// expected text.
constexpr ColorWord kRed = 0xff0000ffu;
constexpr ColorWord kGreen = 0xff00ff00u;
constexpr ColorWord kBlue = 0xffff0000u;
constexpr ColorWord kYellow = 0xff00ffffu;
constexpr ColorWord kBlack = 0xff000000u;
constexpr ColorWord kWhite = 0xffffffffu;

// Every colour different, so that a colour taken from the wrong field shows.
PlotStyle colored(char marker, int32_t size) {
    PlotStyle s;
    init_plot_style(&s);
    // Clearing flags drops whatever init_plot_style set, so the four stored colours are the ones
    // used; cases that need kStyleDefaultColor or kStyleNoFaceColor set them afterwards.
    s.flags = 0;
    s.marker = marker;
    s.marker_size = size;
    s.line_color = kRed;
    s.fill_color = kGreen;
    s.marker_edge_color = kBlue;
    s.marker_face_color = kYellow;
    return s;
}

// A record holding the packed style, as a writer leaves it.
struct Packed {
    // Zero-filled room for the record header followed by a long-form packed style; payload() skips
    // the header, and it is what plot_style_unpack reads.
    double list[kRecordHeader + kLongStyleSize] = {};
    const double* payload() const { return list + kRecordHeader; }
    double* payload() { return list + kRecordHeader; }
};

Packed pack(const PlotStyle& s) {
    Packed p;
    // Writes the style at offset 0 of the list, header included, so the packed doubles start
    // kRecordHeader slots in.
    pack_plot_style(s, 0, p.list, false);
    return p;
}

// Takes the style by value, so the change applies to a copy and the argument is untouched;
// capture-less lambdas convert to the plain function pointer.
PlotStyle with(PlotStyle s, void (*change)(PlotStyle*)) {
    change(&s);
    return s;
}

TEST(PlotStyleUnpack, Cases) {
    // A base whose colours differ from those of every stored style.
    PlotStyle start = colored('o', 5);
    // The base's draw flags and colours differ from those of every stored style, so each expected
    // value shows whether a field came from the record or from the base.
    start.draw_flags = 0x02;
    start.line_color = 0xff111111u;
    start.fill_color = 0xff222222u;
    start.marker_edge_color = 0xff333333u;
    start.marker_face_color = 0xff444444u;
    PlotStyle dflt;
    init_plot_style(&dflt);
    struct Case {
        const char* what;
        PlotStyle stored;
        const PlotStyle* base;
        bool short_form;
        // Zero is the "leave alone" marker, which is why the cases never need to store a width of
        // exactly 0.
        double width; // replaces the stored width double unless 0
        double size;  // the same for the marker size
        PlotStyle expected;
    } cases[] = {
        {"own colours are read, draw flags kept from the base", colored('x', 3000000), &start,
         false, 0, 0, with(colored('x', 3000000), [](PlotStyle* s) { s->draw_flags = 0x02; })},
        {"default colour with a marker: black edge, white face",
         with(colored('o', 0), [](PlotStyle* s) { s->flags = kStyleDefaultColor; }), nullptr, false,
         0, 0, with(dflt, [](PlotStyle* s) { s->marker = 'o'; })},
        {"default colour with a marker overrides the base's marker colours",
         with(colored('o', 0), [](PlotStyle* s) { s->flags = kStyleDefaultColor; }), &start, false,
         0, 0,
         with(start,
              [](PlotStyle* s) {
                  // With a marker present, the default-colour flag forces black edges and white
                  // faces even over the base's 0xff333333 and 0xff444444; marker_size is 0 because
                  // that is what was stored.
                  s->flags = kStyleDefaultColor;
                  s->marker_size = 0;
                  s->marker_edge_color = kBlack;
                  s->marker_face_color = kWhite;
              })},
        {"default colour without a marker keeps the base's marker colours",
         with(colored(0, 0), [](PlotStyle* s) { s->flags = kStyleDefaultColor; }), &start, false, 0,
         0,
         with(start,
              [](PlotStyle* s) {
                  // Without a marker, the base's marker colours survive, but marker and size still
                  // come from the stored style (0 and 0).
                  s->flags = kStyleDefaultColor;
                  s->marker = 0;
                  s->marker_size = 0;
              })},
        {"short form leaves the marker fields", colored('x', 3000000), &start, true, 0, 0,
         with(start,
              [](PlotStyle* s) {
                  // In the short form only flags, line colour and fill colour are taken from the
                  // record; marker 'o', size 5 and the edge and face colours stay the base's, even
                  // though 'x' and 3000000 were stored.
                  s->flags = 0;
                  s->line_color = kRed;
                  s->fill_color = kGreen;
              })},
        {"a width is truncated", colored(0, 0), nullptr, false, 2500000.7, 0,
         with(colored(0, 0), [](PlotStyle* s) { s->line_width = 2500000; })},
        {"a NaN width and size give 0", colored('o', 0), nullptr, false, NAN, NAN, colored('o', 0)},
        {"huge sizes saturate", colored('o', 0), nullptr, false, 1e300, -1e300,
         with(colored('o', 0),
              [](PlotStyle* s) {
                  // 1e300 clamps to INT32_MAX and -1e300 to INT32_MIN, where a plain cast would be
                  // undefined.
                  s->line_width = INT32_MAX;
                  s->marker_size = INT32_MIN;
              })},
    };
    // Each case packs its stored style, optionally overwrites the raw width or size double, and
    // unpacks over a deliberately dirty output.
    for (const Case& c : cases) {
        Packed p = pack(c.stored);
        // Payload slot 0 holds the width and slot 4 the marker size, as written by pack_plot_style
        // here; overwriting them lets values no PlotStyle field can hold (fractions, NaN, 1e300)
        // reach the reader.
        if (c.width != 0) p.payload()[0] = c.width;
        if (c.size != 0) p.payload()[4] = c.size;
        PlotStyle got;
        // The 0x5a fill turns any field that plot_style_unpack fails to write into a visible
        // mismatch.
        std::memset(&got, 0x5a, sizeof got);
        // A null base is passed for the cases whose expectations start from colored() or a freshly
        // initialised style.
        plot_style_unpack(c.base, p.payload(), c.short_form, &got);
        EXPECT_EQ(style_text(got), style_text(c.expected)) << c.what;
    }
}

TEST(PlotStyleUnpack, IgnoresTheBytesThatAreNotStored) {
    Packed p = pack(colored('+', 0));
    // The high bytes of the colour and character slots carry nothing.
    for (int k : {1, 2, 3, 5, 6, 7}) {
        // The bytes are copied out and back with memcpy to reach a double's representation without
        // type-punning through pointers.
        uint8_t bytes[8];
        std::memcpy(bytes, &p.payload()[k], 8);
        for (int b = (k == 1 ? 2 : k == 5 ? 1 : 4); b < 8; ++b)
            bytes[b] = 0xff;
        std::memcpy(&p.payload()[k], bytes, 8);
    }
    PlotStyle got;
    plot_style_unpack(nullptr, p.payload(), false, &got);
    EXPECT_EQ(style_text(got), style_text(colored('+', 0)));
}

// One marker at (100, 200); g = 12 (so h = 6 and g/3 = 4) unless a case
// says otherwise.
TEST(DrawMarkers, Shapes) {
    // With size 12000000 the marker dimension is 12, so 'x' runs ±6 from (100, 200) and '*' uses
    // ±4 for its slanted strokes; size 0 or below falls back to the default (radius 4 for 'o').
    struct Case {
        char marker;
        int32_t size;
        const char* expected; // after the polyline itself
    } cases[] = {
        {'o', 12000000, "ellipse 100 200 6 6 S\n"},
        {'x', 12000000, "polyline 2 S 94,194 106,206\npolyline 2 S 94,206 106,194\n"},
        {'+', 12000000, "polyline 2 S 94,200 106,200\npolyline 2 S 100,194 100,206\n"},
        {'*', 12000000,
         "polyline 2 S 96,206 104,194\npolyline 2 S 104,206 96,194\npolyline 2 S 94,200 "
         "106,200\n"},
        {'[', 12000000, "polyline 5 S 94,194 94,206 106,206 106,194 94,194\n"},
        {'d', 12000000, "polyline 5 S 106,200 100,206 94,200 100,194 106,200\n"},
        {'^', 12000000, "polyline 4 S 100,194 94,204 106,204 100,194\n"},
        {'v', 12000000, "polyline 4 S 100,206 94,196 106,196 100,206\n"},
        {'<', 12000000, "polyline 4 S 94,200 104,194 104,206 94,200\n"},
        {'>', 12000000, "polyline 4 S 106,200 96,194 96,206 106,200\n"},
        {'o', 0, "ellipse 100 200 4 4 S\n"},
        {'.', 0, "ellipse 100 200 0.8 0.8 S\n"},
        {'.', 12000000, "ellipse 100 200 1.2 1.2 S\n"},
        {'o', -5, "ellipse 100 200 4 4 S\n"},
        {'q', 12000000, ""},
        {0, 12000000, ""},
    };
    // A single point, so each transcript is the one-vertex series polyline followed by that
    // point's marker.
    const double x = 100, y = 200;
    for (const Case& c : cases) {
        DrawingRecorder r;
        draw_markers(&x, &y, 1, colored(c.marker, c.size), &r.ops(), r.context());
        // The series line always comes first, even when the marker character is unknown ('q') or
        // 0, in which case it is the only output.
        EXPECT_EQ(transcript_geometry(r.transcript()),
                  std::string("polyline 1 S 100,200\n") + c.expected)
            << "marker '" << c.marker << "' size " << c.size;
    }
}

TEST(DrawMarkers, TableVariants) {
    struct Case {
        const char* what;
        char marker;
        bool no_ellipse, y_up, host_markers, no_polyline;
        const char* expected;
    } cases[] = {
        {"'o' without ellipses is a diamond of half-diagonal 4", 'o', true, false, false, false,
         "polyline 1 S 100,200\npolyline 5 S 104,200 100,204 96,200 100,196 104,200\n"},
        {"'.' without ellipses is a small diamond", '.', true, false, false, false,
         "polyline 1 S 100,200\npolyline 5 S 100.8,200 100,200.8 99.2,200 100,199.2 100.8,200\n"},
        {"'^' on a y-up table draws what 'v' draws on a y-down one", '^', false, true, false, false,
         "polyline 1 S 100,200\npolyline 4 S 100,204 96,197.33 104,197.33 100,204\n"},
        {"'v' on a y-up table points up the figure", 'v', false, true, false, false,
         "polyline 1 S 100,200\npolyline 4 S 100,196 96,202.67 104,202.67 100,196\n"},
        {"a host that draws markers gets the polyline alone", 'o', false, false, true, false,
         "polyline 1 S 100,200\n"},
        {"no polyline, nothing at all", 'o', false, false, false, true, ""},
    };
    const double x = 100, y = 200;
    for (const Case& c : cases) {
        DrawingRecorder r;
        DrawingOps& ops = r.ops();
        // Without draw_ellipse, 'o' becomes a diamond with the same half-diagonal of 4; without
        // draw_polyline nothing at all is drawn, not even the ellipses.
        if (c.no_ellipse) ops.draw_ellipse = nullptr;
        if (c.no_polyline) ops.draw_polyline = nullptr;
        // On a y-up table the triangles flip: '^' puts its apex at y + 4 (204) and its base at y −
        // 8/3 (197.33), mirroring 'v' on the default table.
        ops.y_axis_up = c.y_up;
        // When the host draws markers itself, only the series polyline is emitted.
        ops.host_draws_markers = c.host_markers;
        draw_markers(&x, &y, 1, colored(c.marker, 0), &ops, r.context());
        EXPECT_EQ(transcript_geometry(r.transcript()), c.expected) << c.what;
    }
}

// Sizes are given in the screen's pixels: on a printing table whose line
// unit is 3 (dots to a screen pixel) the default square is 24 wide, one of
// size 4 is 12, and the default arrow head reaches 36 back.
TEST(DrawMarkers, SizesGrowByTheLineUnit) {
    const double x = 100, y = 200;
    DrawingRecorder r;
    // line_unit stays set across r.clear(), so every call below is scaled by 3: default half-side
    // 4 × 3 = 12 gives 88..112, and size 4 gives 4 × 3 / 2 = 6, or 94..106.
    r.ops().line_unit = 3;
    draw_markers(&x, &y, 1, colored('[', 0), &r.ops(), r.context());
    EXPECT_EQ(transcript_geometry(r.transcript()),
              "polyline 1 S 100,200\npolyline 5 S 88,188 88,212 112,212 112,188 88,188\n");
    r.clear();
    draw_markers(&x, &y, 1, colored('[', 4000000), &r.ops(), r.context());
    EXPECT_EQ(transcript_geometry(r.transcript()),
              "polyline 1 S 100,200\npolyline 5 S 94,194 94,206 106,206 106,194 94,194\n");
    r.clear();
    draw_arrow_head(colored(0, 0), 10, 0, 0, 0, &r.ops(), r.context());
    // Only the point list is matched, since the full line also carries the style; the head reaches
    // 12 × 3 = 36 back from the tip at 10 (to −26) and spreads 6 × 3 = 18 to each side.
    EXPECT_NE(r.transcript().find(" -26,18 10,0 -26,-18 -26,18\n"), std::string::npos)
        << r.transcript();
}

TEST(DrawMarkers, MarkerStyleAndOrder) {
    // The line keeps the caller's style; markers are solid, filled and
    // mitred, edged in the edge colour, filled with the face colour ('.'
    // with the edge colour).
    const double x[2] = {1, 2}, y[2] = {3, 4};
    // A '[' marker with the caller's line style '-' and width 2 shows which style fields the
    // markers keep (the width) and which they replace.
    PlotStyle s = colored('[', 0);
    s.line_style = '-';
    s.line_width = 2000000;
    DrawingRecorder r;
    draw_markers(x, y, 2, s, &r.ops(), r.context());
    // The squares come after the whole series line, one per point in order, each half-side 4
    // around its point: (1, 3) spans −3..5 by −1..7.
    EXPECT_EQ(r.transcript(),
              "polyline 2 {2 - [ 00 00 #ff0000ff #00ff00ff #0000ffff #ffff00ff} 1,3 2,4\n"
              "polyline 5 {2 _ [ 04 03 #0000ffff #ffff00ff #0000ffff #ffff00ff} -3,-1 -3,7 "
              "5,7 5,-1 -3,-1\n"
              "polyline 5 {2 _ [ 04 03 #0000ffff #ffff00ff #0000ffff #ffff00ff} -2,0 -2,8 6,8 "
              "6,0 -2,0\n");
    r.clear();
    // A '.' marker is filled with the edge colour, so #0000ffff appears in the fill slot where the
    // '[' squares carry the face colour.
    draw_markers(x, y, 1, colored('.', 0), &r.ops(), r.context());
    EXPECT_EQ(r.transcript(),
              "polyline 1 {0 _ . 00 00 #ff0000ff #00ff00ff #0000ffff #ffff00ff} 1,3\n"
              "ellipse 1 3 0.8 0.8 {0 _ . 04 03 #0000ffff #0000ffff #0000ffff #ffff00ff}\n");
    r.clear();
    // A count of 0 emits nothing, not even the series line.
    draw_markers(x, y, 0, s, &r.ops(), r.context());
    EXPECT_EQ(r.transcript(), "");
}

TEST(DrawArrowHead, Heads) {
    struct Case {
        const char* what;
        uint8_t flags;
        int32_t size;
        double tip_x, tip_y, from_x, from_y;
        const char* expected;
    } cases[] = {
        {"filled when a face colour is given", 0, 0, 10, 0, 0, 0,
         "polyline 4 {0 _ 0 04 03 #0000ffff #ffff00ff #0000ffff #ffff00ff} -2,6 10,0 -2,-6 "
         "-2,6\n"},
        {"open barbs without a face colour", kStyleNoFaceColor | kStyleFill, 0, 10, 0, 0, 0,
         "polyline 3 {0 _ 0 80 03 #0000ffff #00ff00ff #0000ffff #ffff00ff} -2,6 10,0 -2,-6\n"},
        {"the marker size sets the head, along any direction", 0, 12000000, 0, 20, 0, 0,
         "polyline 4 {0 _ 0 04 03 #0000ffff #ffff00ff #0000ffff #ffff00ff} -12,-4 0,20 12,-4 "
         "-12,-4\n"},
        {"a shaft of no length has no head", 0, 0, 5, 5, 5, 5, ""},
        {"nor has a shaft with an infinite end", 0, 0, INFINITY, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        PlotStyle s = colored('o', c.size);
        s.line_style = '-';
        // The flags are replaced outright, so kStyleNoFaceColor is the only thing that switches a
        // head from a closed filled triangle (4 points) to open barbs (3 points).
        s.flags = c.flags;
        DrawingRecorder r;
        draw_arrow_head(s, c.tip_x, c.tip_y, c.from_x, c.from_y, &r.ops(), r.context());
        EXPECT_EQ(r.transcript(), c.expected) << c.what;
    }
}

} // namespace
