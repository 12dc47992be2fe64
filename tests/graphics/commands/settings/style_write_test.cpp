// Styles written as structures: the colours, the fields each style gives,
// styles read back from what was written, and plotset.
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/figure_settings.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"
#include "tests/graphics/style_text.h"

namespace {

// Colour words hold red in the low byte and alpha in the high byte, as the cases below show:
// 0xff563412 is written as uint8([18 52 86]) and 0x80ff0000 as [0 0 255 128].
constexpr ColorWord kRed = 0xff0000ffu;
constexpr ColorWord kBlue = 0xffff0000u;
constexpr ColorWord kWhite = 0xffffffffu;
constexpr ColorWord kBlack = 0xff000000u;

// Each helper runs one writer on the fixture's ctx and pops what it pushed, so every call starts
// from the depth the previous one left.
class StyleWrite : public CorefunTest {
protected:
    // The colour as put_color_field writes it into a structure.
    std::string color_text(ColorWord c) {
        // put_color_field adds its field to the structure on top of the stack, so an empty one is
        // pushed first and value_text then prints the whole structure.
        EXPECT_EQ(push_empty_struct(ctx), 0);
        EXPECT_EQ(put_color_field(ctx, "Color", c), 0);
        std::string s = value_text(ctx);
        pop_top(ctx);
        return s;
    }

    std::string written(const PlotStyle& s) {
        // The depth is taken first so the check can prove that write_line_options pushed exactly
        // one value; a pushed value takes three descriptor slots, so desc_top grows by 3.
        const int32_t depth = ctx->desc_top;
        EXPECT_EQ(write_line_options(ctx, s), 0);
        EXPECT_EQ(ctx->desc_top, depth + 3) << "one structure pushed";
        std::string text = value_text(ctx);
        pop_top(ctx);
        return text;
    }
};

PlotStyle default_style() {
    PlotStyle s;
    init_plot_style(&s);
    return s;
}

// Parses a style string with its length given explicitly; a nonzero status fails the test and
// names the text in the message.
PlotStyle from_text(const char* text) {
    PlotStyle s;
    EXPECT_EQ(style_from_string_cycled(text, int64_t(std::strlen(text)), 0, nullptr, &s), 0)
        << text;
    return s;
}

// A colour with a name is written by name, and of two names for one colour the first wins; an
// unnamed opaque colour is written as three bytes and any other alpha adds a fourth, so 0x00000000
// is four zeros, not 'black'.
TEST_F(StyleWrite, ColorsByNameOrAsBytes) {
    const struct {
        ColorWord color;
        const char* text;
    } kCases[] = {
        {0xff808080u, "struct(Color='gray')"}, // "gray" comes before "grey"
        {0xffffff00u, "struct(Color='cyan')"}, // before "aqua"
        {0xffa9a9a9u, "struct(Color='darkgray')"},
        {0x80ff0000u, "struct(Color=uint8([0 0 255 128]))"},
        {0xff563412u, "struct(Color=uint8([18 52 86]))"},
        {0x00000000u, "struct(Color=uint8([0 0 0 0]))"}, // black, but transparent
    };
    for (const auto& c : kCases)
        EXPECT_EQ(color_text(c.color), c.text) << std::hex << c.color;
}

// The aggregates give line width and size in millionths (2500000 is LineWidth=2.5, 4000000 is
// Size=4), then line style, marker and flags, and the colours from the seventh field on, line
// colour first.
TEST_F(StyleWrite, FieldsOfAStyle) {
    const struct {
        const char* what;
        PlotStyle style;
        const char* text;
    } kCases[] = {
        {"the default style", default_style(), "struct(Color='black', LineStyle='_')"},
        {"no line is written as a blank", from_text(" "), "struct(Color='black', LineStyle=' ')"},
        {"a marker: its colours unless none was given", from_text("g<"),
         "struct(Color='black', LineStyle=' ', Marker='<>', MarkerEdgeColor='green', "
         "MarkerFaceColor='white')"},
        {"a marker in the default colour",
         PlotStyle{0, 4000000, 0, 'x', kStyleDefaultColor, 0, kBlack, kBlack, kBlack, kWhite},
         "struct(Color='black', LineStyle=' ', Marker='x', Size=4)"},
        {"a fill without a line has no LineStyle", from_text("rf"),
         "struct(Color='red', Fill=true, FillColor='red')"},
        {"a fill with a line",
         PlotStyle{2500000, 0, ':', 0, kStyleFill, 0, kBlue, kRed, kBlack, kWhite},
         "struct(Color='blue', Fill=true, FillColor='red', LineStyle=':', LineWidth=2.5)"},
        {"arrows at both ends with a head size",
         PlotStyle{0, 6000000, '_', 0, kStyleArrowEnd | kStyleArrowStart, 0, kRed, kBlack, kRed,
                   kWhite},
         "struct(ArrowEnd=true, ArrowStart=true, Color='red', LineStyle='_', Size=6)"},
        {"a size without marker or arrow is not written",
         PlotStyle{0, 6000000, '-', 0, 0, 0, kRed, kBlack, kRed, kWhite},
         "struct(Color='red', LineStyle='-')"},
        {"stairs and stems", from_text("s"), "struct(Color='black', LineStyle='_', Stairs=true)"},
        {"stems", from_text("t"),
         "struct(Color='black', LineStyle='_', Marker='o', MarkerEdgeColor='black', "
         "MarkerFaceColor='white', Stems=true)"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(written(c.style), c.text) << c.what;
}

// A style given back to the element it came from (read over itself) comes
// back but for what a structure does not say: Color is always given, so the
// default-colour bit goes; without a marker (or with one in the default
// colour) the marker colours are not written, and the reader takes the
// line colour for the edge and marks the face as not given; a size is
// written only for a marker or an arrow head.
PlotStyle as_read_back(PlotStyle s) {
    // The bit is saved before it is cleared because the marker-colour rule below depends on it: a
    // marker in the default colour loses its written colours just as no marker does.
    const bool default_color = s.flags & kStyleDefaultColor;
    s.flags &= uint8_t(~kStyleDefaultColor);
    if (s.marker == 0 || default_color) {
        s.marker_edge_color = s.line_color;
        s.marker_face_color = kWhite;
        s.flags |= kStyleNoFaceColor;
    }
    // For example, a style with size 6000000, no marker and no arrow flag reads back with size 0.
    if (s.marker == 0 && !(s.flags & (kStyleArrowEnd | kStyleArrowStart))) s.marker_size = 0;
    return s;
}

// The cases sit at the writer's edges: a width one millionth off a round value, a size of 1500001,
// a half-transparent face colour, a line style with no flags, the figure's background style, a
// negative width, and INT32_MAX and INT32_MIN.
TEST_F(StyleWrite, StylesReadBackAsWritten) {
    PlotStyle widths = from_text("b-");
    widths.line_width = 4100000; // 4.1 x 10^6 falls a unit short of it
    PlotStyle diamond = from_text("h(12345680)<");
    diamond.marker_size = 1500001;
    diamond.marker_face_color = 0x80402010u;
    PlotStyle grid = default_style();
    grid.line_style = 'n';
    grid.line_color = 0xffc0c0c0u;
    grid.flags = 0;
    PlotStyle background = kDefaultFigureSettings.styles[kWinbgStyle];
    background.marker_size = 2000000;
    const PlotStyle kCases[] = {
        default_style(),
        background,
        from_text("r-"),
        from_text("bo"),
        from_text("K:"),
        from_text("m!"),
        from_text("h(ff000080)f"),
        from_text("f"),
        from_text("t"),
        from_text("a"),
        from_text("A"),
        from_text("s"),
        from_text("c."),
        from_text("y["),
        from_text("w^"),
        widths,
        diamond,
        grid,
        PlotStyle{-2000000, 7, '-', '*', kStyleFill | kStyleArrowEnd, 0, kRed, kBlue, kBlack,
                  0xff010203u},
        PlotStyle{INT32_MAX, INT32_MIN, '_', 'v', 0, 0, kRed, kBlue, kBlack, kWhite},
    };
    for (const PlotStyle& s : kCases) {
        SCOPED_TRACE(style_text(s));
        // write_line_options pushes the structure; read_line_options then reads it with s itself
        // as the base style, the read over itself that as_read_back models.
        ASSERT_EQ(write_line_options(ctx, s), 0);
        PlotStyle* styles = nullptr;
        int32_t count = 0;
        ASSERT_EQ(read_line_options(ctx, 0, &s, &styles, &count), 0) << value_text(ctx);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(style_text(styles[0]), style_text(as_read_back(s)));
        // Popping the written structure keeps every case at the same stack depth.
        pop_top(ctx);
    }
}

TEST_F(StyleWrite, PlotsetBuildsOrUpdatesAStyleStructure) {
    // With no inputs plotset gives every field of a style, in name order, each empty or false.
    ASSERT_EQ(plotset_worker(ctx, 0), 0);
    EXPECT_EQ(value_text(ctx),
              "struct(ArrowEnd=false, ArrowStart=false, Color=[], Fill=false, FillColor=[], "
              "LineStyle='', LineWidth=[], Marker='', MarkerEdgeColor=[], MarkerFaceColor=[], "
              "Size=[], Stairs=false, Stems=false)");
    pop_top(ctx);
    // A structure followed by a name and a value: the pair is added to the structure's own fields,
    // three inputs in all.
    push_all({strct({{"Color", text("red")}}), text("LineWidth"), real(2)});
    ASSERT_EQ(plotset_worker(ctx, 3), 0);
    EXPECT_EQ(value_text(ctx), "struct(Color='red', LineWidth=2)");
    pop_top(ctx);
    // Failures leave the inputs.
    push_all({text("Bogus"), real(1)});
    // stack_image captures the stack so the comparison can show the failing call left both inputs
    // exactly as pushed.
    const StackImage before = stack_image(ctx);
    EXPECT_EQ(plotset_worker(ctx, 2), ST_UNKNOWN_OPTION);
    EXPECT_TRUE(stack_image(ctx) == before);
}

} // namespace
