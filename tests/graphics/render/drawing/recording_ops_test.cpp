// The recording drawing table: the transcript lines every renderer test
// compares, and the fixed text metrics that keep them free of fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/render/drawing/recording_ops.h"

namespace {

TEST(TranscriptNumber, RoundsToHundredthsWithoutTrailingZeros) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {20.0, "20"},          {20.5, "20.5"},     {-0.0, "0"},
        {-0.001, "0"},         {0.1 + 0.2, "0.3"}, {3.14159, "3.14"},
        {-2.25, "-2.25"},      {100.0, "100"},     {1e20, "100000000000000000000"},
        {std::nan(""), "nan"}, {inf, "inf"},       {-inf, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transcript_number(c.value), c.text) << c.value;
}

// One transcript line per table call, in call order; this includes query_scale and unclip, which
// draw nothing.
TEST(DrawingRecorder, WritesOneLinePerCall) {
    DrawingRecorder rec;
    DrawingOps& ops = rec.ops();
    void* cx = rec.context();
    PlotStyle style;
    init_plot_style(&style);
    style.line_width = 500000;
    style.marker = 'o';
    style.line_color = 0xff0000ffu;
    style.fill_color = 0x80112233u;
    // The −0.0 and 3.333 coordinates come out as "0" and "3.33", through the same number
    // formatting.
    const double x[2] = {1, 3.333}, y[2] = {2, -0.0};
    ops.clip(1, 2, 3, 4, cx);
    ops.draw_polyline(x, y, 2, &style, cx);
    // A space line style is printed as "sp", so the style field never contains a blank that would
    // split the record.
    style.line_style = ' ';
    style.marker = 0;
    ops.draw_ellipse(5, 6, 7.5, 8, &style, cx);
    ops.draw_rectangle(1, 2, 3, 4, cx);
    const ColorWord green = 0xff00ff00u;
    ops.draw_text(1, 2, "hi", 2, 6, &green, cx);
    ops.select_font("Times", 12, 1, nullptr, cx);
    // A null font name prints "-" and the 0x40 flag prints in decimal as 64; the colour, when
    // given, prints like the style colours.
    ops.select_font(nullptr, 0, 0x40, &green, cx);
    double sx = 0, sy = 0;
    ops.query_scale(&sx, &sy, cx);
    ops.unclip(cx);
    EXPECT_EQ(rec.transcript(),
              "clip 1 2 3 4\n"
              "polyline 2 {0.5 _ o 01 00 #ff0000ff #33221180 #000000ff #ffffffff} 1,2 3.33,0\n"
              "ellipse 5 6 7.5 8 {0.5 sp 0 01 00 #ff0000ff #33221180 #000000ff #ffffffff}\n"
              "rect 1 2 3 4\n"
              "text 1 2 6 #00ff00ff \"hi\"\n"
              "font \"Times\" 12 1 -\n"
              "font - 0 64 #00ff00ff\n"
              "scale\n"
              "unclip\n");
    // The recording table reports a scale of exactly 1 on both axes.
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 1.0);
    rec.clear();
    EXPECT_EQ(rec.transcript(), "");
}

TEST(DrawingRecorder, EscapesQuotesBackslashesAndControlBytes) {
    DrawingRecorder rec;
    // The text holds a quote, a backslash, a newline, a 0x01 byte and a two-byte UTF-8 character:
    // the first two are backslash-escaped, the control bytes become \xNN, and the bytes at 0x80
    // and above pass through unchanged.
    const char text[] = "a\"b\\c\n\x01\xc3\xa9";
    rec.ops().draw_text(0, 0, text, int32_t(sizeof text - 1), 0, nullptr, rec.context());
    // measure_text records only the first `length` bytes, here a"b.
    rec.ops().measure_text(text, 3, nullptr, nullptr, nullptr, nullptr, rec.context());
    EXPECT_EQ(rec.transcript(), "text 0 0 0 - \"a\\\"b\\\\c\\x0a\\x01\xc3\xa9\"\n"
                                "measure \"a\\\"b\"\n");
}

struct Metrics {
    double width, line_height, descent, ascent_part;
};

Metrics measure(DrawingRecorder& rec, const char* text, int32_t length) {
    // The −1 sentinels show which outputs measure_text actually wrote.
    Metrics m{-1, -1, -1, -1};
    rec.ops().measure_text(text, length, &m.width, &m.line_height, &m.descent, &m.ascent_part,
                           rec.context());
    return m;
}

TEST(DrawingRecorder, MeasuresWithFixedMetricsOfTheCurrentSize) {
    DrawingRecorder rec;
    DrawingOps& ops = rec.ops();
    const ColorWord black = 0xff000000u;
    // The figure's default font: 9 points, em 12.
    Metrics m = measure(rec, "ab", 2);
    // Every character is 0.6 em wide and a line is 1.2 em: "ab" at em 12 is 2 × 0.6 × 12 = 14.4
    // wide and 14.4 high.
    EXPECT_DOUBLE_EQ(m.width, 14.4);
    EXPECT_DOUBLE_EQ(m.line_height, 14.4);
    // Size 0 with a colour is 12 points: em 16.
    ops.select_font(nullptr, 0, 0, &black, rec.context());
    m = measure(rec, "0", 1);
    EXPECT_DOUBLE_EQ(m.width, 9.6);
    EXPECT_DOUBLE_EQ(m.line_height, 19.2);
    // At em 16 the descent is −0.2 em (−3.2) and ascent_part is 0.32 em (5.12); points map to em
    // by 4/3, so 9 → 12, 12 → 16 and 15 → 20.
    EXPECT_DOUBLE_EQ(m.descent, -3.2);
    EXPECT_DOUBLE_EQ(m.ascent_part, 5.12);
    // 15 points: em 20; a two-byte code point is one character.
    ops.select_font("Arial", 15, 0, nullptr, rec.context());
    // é is counted as one character, so its width is 0.6 × 20 = 12, not twice that.
    EXPECT_DOUBLE_EQ(measure(rec, "\xc3\xa9", 2).width, 12.0);
    // Every argument empty restores the figure font.
    ops.select_font(nullptr, -1, 0, nullptr, rec.context());
    EXPECT_DOUBLE_EQ(measure(rec, "0", 1).width, 7.2);
    // Length 0 gives zeros; a null output is left alone.
    m = measure(rec, "", 0);
    EXPECT_EQ(m.width, 0.0);
    EXPECT_EQ(m.line_height, 0.0);
    // Null output pointers are skipped; only the height is written, 1.2 × 12 = 14.4 in the figure
    // font.
    double height = 0;
    ops.measure_text("M", 1, nullptr, &height, nullptr, nullptr, rec.context());
    EXPECT_DOUBLE_EQ(height, 14.4);
    // clear() forgets a selected font.
    ops.select_font(nullptr, 30, 0, nullptr, rec.context());
    // clear() resets the size 30 font as well as the transcript, so "0" measures 0.6 × 12 = 7.2
    // again.
    rec.clear();
    EXPECT_DOUBLE_EQ(measure(rec, "0", 1).width, 7.2);
}

TEST(DrawingRecorder, HashesImagePlanes) {
    DrawingRecorder rec;
    const uint8_t a[1] = {'a'};
    const uint8_t none[1] = {0};
    // A null plane is printed as "-" instead of a hash.
    rec.ops().draw_rgb_image(1.5, 2, 1, 1, 2, 3, a, nullptr, none, rec.context());
    // An empty image hashes no bytes: the FNV-1a offset basis.
    rec.ops().draw_rgb_image(0, 0, 0, 4, 1, 1, a, a, a, rec.context());
    EXPECT_EQ(rec.transcript(), "image 1.5 2 1 1 2 3 e40c292c - 050c5d1f\n"
                                "image 0 0 0 4 1 1 811c9dc5 811c9dc5 811c9dc5\n");
}

} // namespace
