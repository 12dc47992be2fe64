// Styles and colours read from values on the stack: colour values, the
// order in which style structures are read, style strings as arguments and
// named line options gathered into a structure.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/commands/settings/style_args.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"
#include "tests/graphics/style_text.h"

namespace {

// Colour words keep red in the low byte and alpha in the high byte, as the uint8 case {1, 2, 3, 4}
// giving 0x04030201 shows.
constexpr ColorWord kRed = 0xff0000ffu;
constexpr ColorWord kBlue = 0xffff0000u;
constexpr ColorWord kWhite = 0xffffffffu;
constexpr ColorWord kBlack = 0xff000000u;
// A pattern no case produces, so a colour left untouched can be seen.
constexpr ColorWord kUnchanged = 0x12345678u;

class StyleArgs : public CorefunTest {
protected:
    // Pushes a named-argument marker and its value.
    void push_named(const char* name, const Push& value) {
        // The name is interned as a symbol first. The marker then goes below the value, so the
        // pair is two values on the stack.
        int32_t id;
        ASSERT_EQ(sym_intern(ctx, name, -1, 32, &id), 0);
        ASSERT_EQ(push_named_arg_marker(ctx, id), 0);
        ASSERT_EQ(value(ctx), 0);
    }

    // Reads the value on top as styles from base; the styles, or the status.
    int read_top(const PlotStyle* base, std::vector<PlotStyle>* out) {
        // The depth before the read. The styles must take the argument's slot, leaving the depth
        // the same.
        const int32_t depth = ctx->desc_top;
        PlotStyle* styles = nullptr;
        // count starts at -1, so a success that never sets it would show.
        int32_t count = -1;
        int st = read_line_options(ctx, 0, base, &styles, &count);
        EXPECT_EQ(ctx->desc_top, depth) << "the styles take the argument's place";
        // The styles are copied out before the pop, since they occupy the argument's place on the
        // stack.
        if (st == 0) out->assign(styles, styles + count);
        // The argument, or the styles that replaced it, is popped on success and failure alike.
        pop_top(ctx);
        return st;
    }

    std::string error_text(int st) {
        char text[64];
        // Formats the message for st into a 64-byte buffer.
        err_get_text(ctx, st, text, true, sizeof text, nullptr);
        return text;
    }
};

// ---------------------------------------------------------------------------
// Colour values.

struct ColorCase {
    const char* what;
    Push value;
    int status;
    // Whether a colour was given. Empty values report false and leave the colour as it was.
    bool present;
    ColorWord color;
};

// Doubles scale to bytes: 0.5 gives 0x7f, and a scalar fills all three channels with alpha 0xff. A
// fourth element sets alpha. uint16 keeps its high byte, so 65535 gives 0xff, and uint8 is taken
// as is, alpha included. "#ABC" doubles each digit with red lowest, giving 0xffccbbaa. Names match
// regardless of case.
const ColorCase kColorCases[] = {
    {"0.5", real(0.5), 0, true, 0xff7f7f7fu},
    {"1 and 2 wrap to 255", dbl({1, 2, 0}), 0, true, 0xff00ffffu},
    {"NaN", real(NAN), 0, true, kBlack},
    {"-0.1 wraps", real(-0.1), 0, true, 0xffe7e7e7u},
    {"rgba", dbl({0, 0, 1, 0.5}), 0, true, 0x7fff0000u},
    {"single", values(Cls::Single, {1, 0, 0}), 0, true, kRed},
    {"uint16 high bytes", values(Cls::Uint16, {65535, 0, 0}), 0, true, kRed},
    {"uint8 as they are", values(Cls::Uint8, {1, 2, 3, 4}), 0, true, 0x04030201u},
    {"uint8 grey", values(Cls::Uint8, {9}), 0, true, 0xff090909u},
    {"name", text("Red"), 0, true, kRed},
    {"hex", text("#ABC"), 0, true, 0xffccbbaau},
    {"empty double", row({}), 0, false, kUnchanged},
    {"empty text", text(""), 0, false, kUnchanged},
    {"empty uint8", values(Cls::Uint8, {}, {0, 0}), 0, false, kUnchanged},
    {"2 elements", dbl({1, 0}), ST_BAD_SIZE, false, kUnchanged},
    {"5 elements", dbl({1, 0, 0, 0, 0}), ST_BAD_SIZE, false, kUnchanged},
    {"int8", values(Cls::Int8, {1}), ST_WRONG_TYPE, false, kUnchanged},
    {"uint32", values(Cls::Uint32, {1}), ST_WRONG_TYPE, false, kUnchanged},
    {"logical", values(Cls::Logical, {1}), ST_WRONG_TYPE, false, kUnchanged},
    {"complex", imaginary(1, 1), ST_WRONG_TYPE, false, kUnchanged},
    {"struct", strct({{"Color", text("red")}}), ST_WRONG_TYPE, false, kUnchanged},
};

TEST_F(StyleArgs, ColorValues) {
    for (const ColorCase& c : kColorCases) {
        SCOPED_TRACE(c.what);
        const int32_t depth = ctx->desc_top;
        // Pushed on top, where the parser reads it.
        ASSERT_EQ(c.value(ctx), 0);
        ColorWord color = kUnchanged;
        // present starts as the opposite of the expectation, so the parser must write it.
        bool present = !c.present;
        EXPECT_EQ(parse_color_name(ctx, &color, &present), c.status);
        // The value is removed even when parsing fails.
        EXPECT_EQ(ctx->desc_top, depth) << "the value is removed";
        if (c.status == 0) {
            // present is checked only on success.
            EXPECT_EQ(present, c.present);
        }
        // On failure the colour must still be kUnchanged.
        EXPECT_EQ(color, c.color);
    }
}

TEST_F(StyleArgs, AnUnknownColorNameRaisesItsError) {
    ASSERT_EQ(push_text(ctx, "bogus"), 0);
    ColorWord color = kUnchanged;
    bool present;
    const int st = parse_color_name(ctx, &color, &present);
    // Only a nonzero status is required. The message text is fixed below.
    EXPECT_NE(st, 0);
    EXPECT_EQ(error_text(st), "Unknown color name \"bogus\"");
    EXPECT_EQ(color, kUnchanged);
    // The letters of style strings are no colour names.
    ASSERT_EQ(push_text(ctx, "r"), 0);
    // "r" means red in a style string, but here it gives the same unknown-name status as "bogus",
    // and the colour stays untouched.
    EXPECT_EQ(parse_color_name(ctx, &color, &present), st);
}

// ---------------------------------------------------------------------------
// Style structures: the fields are read in a fixed order, and later fields
// look at what earlier ones set.

PlotStyle default_style() {
    // The starting style for most bases. with() changes a copy of it.
    PlotStyle s;
    init_plot_style(&s);
    return s;
}

// s is taken by value, so the style passed in is not changed.
PlotStyle with(PlotStyle s, void (*change)(PlotStyle&)) {
    change(s);
    return s;
}

struct StructCase {
    const char* what;
    PlotStyle base;
    Push value;
    int status;
    PlotStyle expect;
};

// In the expected styles, the first two values are the width and size scaled by a million. Then
// come the line style and marker characters, the flags, and the colours, with the line colour
// first and the marker face colour last. A base width of 3000000 drops to 0 when LineWidth is
// absent.
const StructCase kStructCases[] = {
    {"no LineWidth zeroes the width; edge follows the line; face white",
     with(default_style(), [](PlotStyle& s) { s.line_width = 3000000; }),
     strct({{"Color", text("red")}}), 0,
     PlotStyle{0, 0, '_', 0, kStyleNoFaceColor, 0, kRed, kBlack, kRed, kWhite}},
    {"Fill without Color outlines solid in the fill colour",
     with(default_style(),
          [](PlotStyle& s) {
              // The dotted line and the thick and default-colour flags in this base show that a
              // Fill structure replaces them. The line comes out solid '_', with only Fill and
              // NoFaceColor set and every colour but the face blue.
              s.line_style = ':';
              s.flags = kStyleDefaultColor | kStyleThick;
          }),
     strct({{"Fill", values(Cls::Logical, {1})}, {"FillColor", text("blue")}}), 0,
     PlotStyle{0, 0, '_', 0, kStyleFill | kStyleNoFaceColor, 0, kBlue, kBlue, kBlue, kWhite}},
    {"a missing MarkerFaceColor replaces the base's face",
     with(default_style(), [](PlotStyle& s) { s.marker_face_color = 0xff444444u; }),
     strct({{"Marker", text("o")}}), 0,
     PlotStyle{0, 0, 0, 'o', kStyleDefaultColor | kStyleNoFaceColor, 0, kBlack, kBlack, kBlack,
               kWhite}},
    {"a given MarkerFaceColor clears the base's none-given flag",
     with(default_style(), [](PlotStyle& s) { s.flags |= kStyleNoFaceColor; }),
     strct({{"MarkerFaceColor", text("blue")}}), 0,
     PlotStyle{0, 0, '_', 0, 0, 0, kBlack, kBlack, kBlack, kBlue}},
    {"Stems supplies the marker and a line", default_style(),
     strct({{"Stems", real(1)}, {"LineStyle", text(" ")}}), 0,
     PlotStyle{0, 0, '_', 'o', kStyleStems | kStyleDefaultColor | kStyleNoFaceColor, 0, kBlack,
               kBlack, kBlack, kWhite}},
    {"Stems keeps a given marker", default_style(),
     strct({{"Stems", real(1)}, {"Marker", text("<>")}}), 0,
     PlotStyle{0, 0, '_', 'd', kStyleStems | kStyleDefaultColor | kStyleNoFaceColor, 0, kBlack,
               kBlack, kBlack, kWhite}},
    {"a width brings back the line a marker removed", default_style(),
     strct({{"Marker", text("[]")}, {"LineWidth", real(2.5)}, {"Size", values(Cls::Int32, {3})}}),
     0,
     PlotStyle{2500000, 3000000, '_', '[', kStyleDefaultColor | kStyleNoFaceColor, 0, kBlack,
               kBlack, kBlack, kWhite}},
    {"absent Stairs and Fill clear their flags",
     with(default_style(), [](PlotStyle& s) { s.flags |= kStyleStairs | kStyleFill; }),
     strct({{"Color", text("blue")}, {"ArrowStart", real(1)}, {"ArrowEnd", real(0)}}), 0,
     PlotStyle{0, 0, '_', 0, kStyleArrowStart | kStyleNoFaceColor, 0, kBlue, kBlack, kBlue,
               kWhite}},
    {"empty values count as absent", default_style(),
     strct({{"LineWidth", row({})}, {"Stairs", row({})}, {"Color", row({})}}), 0,
     PlotStyle{0, 0, '_', 0, kStyleDefaultColor | kStyleNoFaceColor, 0, kBlack, kBlack, kBlack,
               kWhite}},
    {"empty texts count as absent: a colour alone keeps the line", default_style(),
     strct({{"LineStyle", text("")}, {"Marker", text("")}, {"Color", text("red")}}), 0,
     PlotStyle{0, 0, '_', 0, kStyleNoFaceColor, 0, kRed, kBlack, kRed, kWhite}},
    {"an empty Marker keeps the base's marker and line",
     with(default_style(), [](PlotStyle& s) { s.marker = 'o'; }), strct({{"Marker", text("")}}), 0,
     PlotStyle{0, 0, '_', 'o', kStyleDefaultColor | kStyleNoFaceColor, 0, kBlack, kBlack, kBlack,
               kWhite}},
    {"LineWidth 1e10", default_style(), strct({{"LineWidth", real(1e10)}}), ST_OUT_OF_RANGE, {}},
    {"LineWidth NaN", default_style(), strct({{"LineWidth", real(NAN)}}), ST_OUT_OF_RANGE, {}},
    {"Size -1e10", default_style(), strct({{"Size", real(-1e10)}}), ST_OUT_OF_RANGE, {}},
    {"LineWidth as text", default_style(), strct({{"LineWidth", text("2")}}), ST_WRONG_TYPE, {}},
    {"LineWidth of 2 elements",
     default_style(),
     strct({{"LineWidth", dbl({1, 2})}}),
     ST_UNKNOWN_OPTION,
     {}},
    {"unknown Marker", default_style(), strct({{"Marker", text("d")}}), ST_UNKNOWN_OPTION, {}},
    {"unknown LineStyle",
     default_style(),
     strct({{"LineStyle", text("--")}}),
     ST_UNKNOWN_OPTION,
     {}},
    {"a logical of 2 elements", default_style(), strct({{"Fill", dbl({1, 1})}}), ST_WRONG_TYPE, {}},
    {"a colour of 2 elements", default_style(), strct({{"Color", dbl({1, 1})}}), ST_BAD_SIZE, {}},
    {"a number", default_style(), real(1), ST_WRONG_TYPE, {}},
    {"a list holding a number",
     default_style(),
     list({strct({{"Color", text("red")}}), real(1)}),
     ST_WRONG_TYPE,
     {}},
};

// Each case reads one structure against its base. A marker alone removes the line (style 0). Stems
// supplies 'o' and a solid line even with LineStyle " ". "<>" is stored as 'd' and "[]" as '[',
// though "d" itself is unknown. A width brings the line back.
TEST_F(StyleArgs, StructureFieldsInOrder) {
    for (const StructCase& c : kStructCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.value(ctx), 0);
        std::vector<PlotStyle> got;
        EXPECT_EQ(read_top(&c.base, &got), c.status);
        // read_top has already popped the argument, so a failing case needs only its status
        // checked.
        if (c.status != 0) continue;
        EXPECT_EQ(got.size(), 1u);
        if (!got.empty()) {
            // Styles are compared through their text form.
            EXPECT_EQ(style_text(got[0]), style_text(c.expect));
        }
    }
}

TEST_F(StyleArgs, OneStylePerElementOfAStructureArrayListOrCell) {
    // Each element yields one style, in element order. An empty list yields none, with status 0.
    const Push red = strct({{"Color", text("red")}});
    const Push blue = strct({{"Color", text("blue")}});
    const struct {
        const char* what;
        Push value;
        std::vector<ColorWord> lines;
    } cases[] = {
        {"struct array", struct_row({red, blue, red}), {kRed, kBlue, kRed}},
        {"list", list({blue, red}), {kBlue, kRed}},
        {"cell", cell({red, blue}, {2, 1}), {kRed, kBlue}},
        {"empty list", list({}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.value(ctx), 0);
        std::vector<PlotStyle> got;
        // A null base is accepted.
        ASSERT_EQ(read_top(nullptr, &got), 0);
        std::vector<ColorWord> lines;
        for (const PlotStyle& s : got)
            lines.push_back(s.line_color);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(StyleArgs, AStringGivesOneStylePerElementFromTheBase) {
    PlotStyle base = default_style();
    // The width 7 and grey colour of the base show which fields a string keeps.
    base.line_width = 7;
    base.line_color = 0xff333333u;
    ASSERT_EQ(push_text(ctx, "r,b:o"), 0);
    std::vector<PlotStyle> got;
    // "r,b:o" yields three styles here.
    ASSERT_EQ(read_top(&base, &got), 0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(style_text(got[0]), style_text(with(base, [](PlotStyle& s) {
                  // A colour letter clears the base flags and replaces the line colour. The width
                  // 7 stays.
                  s.flags = 0;
                  s.line_color = kRed;
              })));
    EXPECT_EQ(style_text(got[1]), style_text(with(base, [](PlotStyle& s) {
                  s.flags = 0;
                  s.line_style = ':';
                  s.line_color = kBlue;
              })));
    EXPECT_EQ(style_text(got[2]), style_text(with(base, [](PlotStyle& s) {
                  // The marker alone removes the line and keeps the base's colour and flags.
                  s.line_style = 0;
                  s.marker = 'o';
              })));
}

TEST_F(StyleArgs, TheStylesReplaceTheArgumentAndAFailureLeavesIt) {
    // Arguments "r-o" and 5 above it: the styles take the string's place.
    push_all({text("r-o"), real(5)});
    PlotStyle* styles = nullptr;
    int32_t count = 0;
    // Index 1 is the string, below the 5. "r-o" gives two styles.
    ASSERT_EQ(read_line_options(ctx, 1, nullptr, &styles, &count), 0);
    EXPECT_EQ(count, 2);
    // The style array occupies the argument's payload rather than a fresh value.
    EXPECT_EQ(static_cast<void*>(styles), static_cast<void*>(value_payload(ctx, 1)));
    // The 5 above stays on top, untouched.
    EXPECT_EQ(top_number_or_none(ctx), 5);
    stack_drop_below(ctx, 0, 2);

    push_all({strct({{"Color", text("red")}, {"Marker", text("?")}}), real(5)});
    // A full image of the stack, so any change made by the failed read shows.
    const StackImage before = stack_image(ctx);
    // "?" is no marker. The read fails and nothing on the stack changes.
    EXPECT_EQ(read_line_options(ctx, 1, nullptr, &styles, &count), ST_UNKNOWN_OPTION);
    EXPECT_TRUE(stack_image(ctx) == before);
}

// ---------------------------------------------------------------------------
// Which arguments are styles, and named line options.

TEST_F(StyleArgs, StyleArgumentKind) {
    const struct {
        const char* what;
        Push value;
        bool style;
    } cases[] = {
        {"string", text("red"), true},
        {"empty string", text(""), true},
        {"line options", strct({{"Color", text("red")}, {"Stems", real(1)}}), true},
        {"struct array", struct_row({strct({{"Fill", real(1)}}), strct({{"Fill", real(0)}})}),
         true},
        {"another field", strct({{"Color", text("red")}, {"Colour", text("red")}}), false},
        {"no field", strct({}), false},
        {"list of a struct", list({strct({{"Marker", text("o")}})}), true},
        {"cell of a string", cell({text("red")}, {1, 1}), true},
        {"list of a number", list({real(1)}), false},
        {"empty list", list({}), false},
        {"number", real(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.value(ctx), 0);
        const int32_t depth = ctx->desc_top;
        // Classification only, so the depth is unchanged. A structure with no field, or with any
        // field outside the line options such as "Colour", is not a style. A list or cell is a
        // style only when its element is one, and an empty list is not.
        EXPECT_EQ(style_argument_kind(ctx, 0), c.style);
        EXPECT_EQ(ctx->desc_top, depth);
        pop_top(ctx);
    }
}

TEST_F(StyleArgs, NamedLineWidthMergesIntoTheGivenStructure) {
    // f(x, s, 9, LineWidth=2): the width joins s, which keeps its place.
    push_all({real(1), strct({{"Color", text("red")}}), real(9)});
    push_named("LineWidth", real(2));
    int nin = 5;
    // nin counts values: 1, s, 9, the marker and 2 make 5. The marker and its value are removed,
    // leaving 3.
    ASSERT_EQ(parse_style_argument(ctx, &nin), 0);
    EXPECT_EQ(nin, 3);
    EXPECT_EQ(top_number_or_none(ctx), 9);
    // The width is appended after Color in s, which stays at index 1, below the 9.
    EXPECT_EQ(field_names(ctx, 1), (std::vector<std::string>{"Color", "LineWidth"}));
    PlotStyle* styles;
    int32_t count;
    ASSERT_EQ(read_line_options(ctx, 1, nullptr, &styles, &count), 0);
    ASSERT_EQ(count, 1);
    // Reading s now gives the width scaled by a million together with its colour.
    EXPECT_EQ(styles[0].line_width, 2000000);
    EXPECT_EQ(styles[0].line_color, kRed);
}

TEST_F(StyleArgs, NamedLineOptionsWithoutAStructureBecomeOne) {
    // f(x, id=7, Marker='o', LineWidth=2): the line options become a
    // structure on top; id stays for the builtin.
    push_all({real(1)});
    push_named("id", real(7));
    push_named("Marker", text("o"));
    push_named("LineWidth", real(2));
    // 1 plus three named pairs make 7 values.
    int nin = 7;
    // The Marker and LineWidth pairs, four values, are replaced by one structure: 7 - 4 + 1 = 4.
    ASSERT_EQ(parse_style_argument(ctx, &nin), 0);
    EXPECT_EQ(nin, 4);
    // Fields follow the order of the named arguments.
    EXPECT_EQ(field_names(ctx, 0), (std::vector<std::string>{"Marker", "LineWidth"}));
    // The id marker stays at index 2, with 7 above it and the new structure on top.
    EXPECT_TRUE(value_is_named_marker(ctx, 2));
}

TEST_F(StyleArgs, NothingIsGatheredForSeveralStylesOrWithoutLineOptions) {
    const Push pair =
        struct_row({strct({{"Color", text("red")}}), strct({{"Color", text("blue")}})});
    push_all({pair});
    push_named("LineWidth", real(2));
    const StackImage before = stack_image(ctx);
    int nin = 3;
    // Two styles in one structure array: nothing merges, nin stays 3 and the named width remains
    // its own argument.
    ASSERT_EQ(parse_style_argument(ctx, &nin), 0);
    EXPECT_EQ(nin, 3);
    EXPECT_TRUE(stack_image(ctx) == before);
    stack_drop_below(ctx, 0, 3);

    push_all({real(1)});
    push_named("id", real(7));
    const StackImage plain = stack_image(ctx);
    nin = 3;
    // With no line option named, nothing moves and nin stays 3.
    ASSERT_EQ(parse_style_argument(ctx, &nin), 0);
    EXPECT_EQ(nin, 3);
    EXPECT_TRUE(stack_image(ctx) == plain);
}

TEST(LineOptionTable, ThirteenOptionsInOrder) {
    std::vector<std::string> names;
    // The table ends at an OPT_END entry, which is not counted.
    for (const OptionDescriptor* o = kLineOptionTable; o->type != OPT_END; ++o)
        names.push_back(o->name);
    // Thirteen names, listed in ascending byte order.
    EXPECT_EQ(names,
              (std::vector<std::string>{"ArrowEnd", "ArrowStart", "Color", "Fill", "FillColor",
                                        "LineStyle", "LineWidth", "Marker", "MarkerEdgeColor",
                                        "MarkerFaceColor", "Size", "Stairs", "Stems"}));
}

} // namespace
