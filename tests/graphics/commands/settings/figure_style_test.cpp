// One element of the figure settings read or set by name: fonts and
// margins that start from their defaults, failures that change nothing,
// and what a call gives back for each output count.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/commands/settings/figure_style.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"
#include "tests/graphics/style_text.h"

namespace {

// A named argument: its marker, then its value.
Push named(const char* name, Push value) {
    // Returns a push step that interns the name as a symbol, pushes the marker for it, then pushes
    // the value. It stops at the first nonzero status, so a failed step leaves the later parts
    // unpushed.
    return [=](EngineContext* c) {
        int32_t id;
        if (int st = sym_intern(c, name, -1, 32, &id)) return st;
        if (int st = push_named_arg_marker(c, id)) return st;
        return value(c);
    };
}

// A logical scalar 1, used wherever a flag option is switched on.
Push yes() {
    return values(Cls::Logical, {1});
}

// Each test starts from its own copy of the default settings, and the worker is handed that copy,
// so a test sees only its own changes.
class FigureStyle : public CorefunTest {
protected:
    FigureSettings settings = kDefaultFigureSettings;

    // Runs the worker on the inputs; the status. The inputs and what the
    // worker left are counted from depth.
    int run(std::vector<Push> inputs, int nargout) {
        // The depth is taken before any input is pushed, so left() counts the inputs and any
        // result together. A failing push returns its status before the worker runs.
        depth = ctx->desc_top;
        for (const Push& p : inputs)
            if (int st = p(ctx)) return st;
        // pushed counts values, not arguments, and the worker receives it as its input count.
        pushed = left();
        return figure_style_worker(&settings, ctx, pushed, nargout);
    }
    // Values left above the depth before the inputs.
    int left() const { return (ctx->desc_top - depth) / 3; }
    // A set must succeed with no output and leave nothing above the depth, so the worker consumed
    // every input.
    void set(std::vector<Push> inputs) {
        ASSERT_EQ(run(std::move(inputs), 0), 0);
        ASSERT_EQ(left(), 0);
    }

    int32_t depth = 0;
    int pushed = 0; // a named argument is two values
};

// Compares raw bytes, so any change counts, even one to a font name past its terminator.
bool same_settings(const FigureSettings& a, const FigureSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(FigureStyle, AFontStartsFromTheDefaultsNotFromTheFontItReplaces) {
    set({text("titlefont"), strct({{"Font", text("Courier")},
                                   {"Size", real(12)},
                                   {"Italic", yes()},
                                   {"Outline", yes()},
                                   {"Color", text("red")}})});
    // A reference, so the later reads see what the second set writes into the same slot.
    const FontSpec& f = settings.fonts[kTitleFont];
    EXPECT_STREQ(f.name, "Courier");
    EXPECT_EQ(f.size, 12.0);
    // 0x82 is the style with a colour given. The two sets below give no colour, and both carry the
    // 0x40 bit that this one lacks.
    EXPECT_EQ(f.style, 0x82);
    // Red is kept with its channel in the low byte and full alpha in the high byte.
    EXPECT_EQ(f.color, 0xff0000ffu);
    set({text("titlefont"), strct({{"Bold", yes()}})});
    EXPECT_STREQ(f.name, "");
    EXPECT_EQ(f.size, 0.0);
    // Bold adds 0x01 to the 0x40 shared with the tick font below, which also has no colour.
    EXPECT_EQ(f.style, 0x41) << "bold, no colour given";
    EXPECT_EQ(f.color, 0xff000000u);
    // Named options make the structure.
    set({text("tickfont"), named("Size", real(9)), named("Underline", yes())});
    EXPECT_EQ(settings.fonts[kTickFont].size, 9.0);
    // Underline with no colour gives 0x44, sharing 0x40 with the bold-only style.
    EXPECT_EQ(settings.fonts[kTickFont].style, 0x44);
}

TEST_F(FigureStyle, MarginsStartFromTheDefaultsNotFromTheCurrentOnes) {
    set({text("plotmargin"), strct({{"Left", real(2)},
                                    {"Top", real(3)},
                                    {"CenteredLabelWidth", real(5)},
                                    {"FixedControlVPos", yes()}})});
    // The first six slots are margins as doubles. The seventh slot holds the FixedControlVPos
    // flag.
    const double* m = settings.plot_margins;
    // Right 1, Bottom 1.5 and CenteredLabelHeight 0 are the defaults kept for the fields not
    // given.
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{2, 1, 3, 1.5, 5, 0}));
    uint8_t word[8];
    // The flag slot is read byte by byte: 1 in its first byte and zeros after it.
    std::memcpy(word, &m[6], 8);
    EXPECT_EQ(std::vector<uint8_t>(word, word + 8), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    set({text("plotmargin"), named("Left", real(6))});
    // Only Left is given, so Top falls back from 3 to its default 1.5, CenteredLabelWidth from 5
    // to 0, and the flag slot to zero.
    EXPECT_EQ(std::vector<double>(m, m + 7), (std::vector<double>{6, 1, 1.5, 1.5, 0, 0, 0}));
}

TEST_F(FigureStyle, AStyleStringStartsFromTheCurrentStyleAStructureDoesNot) {
    // 3000000 is a width of 3 scaled by a million, the same way LineWidth 2 is stored as 2000000
    // below.
    settings.styles[kDrawStyle].line_width = 3000000;
    set({text("draw"), text("r")});
    // A style string changes only what it names, so the width set above survives.
    EXPECT_EQ(settings.styles[kDrawStyle].line_width, 3000000);
    EXPECT_EQ(settings.styles[kDrawStyle].line_color, 0xff0000ffu);
    set({text("draw"), strct({{"Color", text("blue")}})});
    // A structure starts from the defaults, so the width it leaves out drops to 0.
    EXPECT_EQ(settings.styles[kDrawStyle].line_width, 0);
    // Blue sits in the third byte, under the alpha.
    EXPECT_EQ(settings.styles[kDrawStyle].line_color, 0xffff0000u);
    // Named line options, and the first of several styles.
    set({text("grid"), named("LineWidth", real(2))});
    EXPECT_EQ(settings.styles[kGridStyle].line_width, 2000000);
    set({text("frame"), text("g,b")});
    EXPECT_EQ(settings.styles[kFrameStyle].line_color, 0xff008000u);
}

TEST_F(FigureStyle, AFailedSetChangesNothing) {
    const std::string long_name(32, 'x');
    // Each case gives its inputs and the status it must fail with. "Draw" fails only because names
    // are matched case by case. The width case fails because 3e3 scaled by a million is 3e9, past
    // the int32 limit of 2147483647.
    const struct {
        const char* what;
        std::vector<Push> inputs;
        int status;
    } kCases[] = {
        {"the name in another case", {text("Draw"), text("r")}, ST_UNKNOWN_OPTION},
        {"no such element", {text("axis")}, ST_UNKNOWN_OPTION},
        {"a name that is no text", {real(1), text("r")}, ST_WRONG_ARG_TYPE},
        {"a font name of 32 bytes",
         {text("titlefont"), strct({{"Font", text(long_name)}})},
         ST_TOO_LARGE},
        {"a line option given to a font",
         {text("titlefont"), named("LineWidth", real(2))},
         ST_UNKNOWN_NAMED_ARG},
        {"a font option given to a style",
         {text("draw"), named("Bold", yes())},
         ST_UNKNOWN_NAMED_ARG},
        {"a margin option given to a font",
         {text("labelfont"), strct({{"Bold", yes()}}), named("Left", real(1))},
         ST_UNKNOWN_NAMED_ARG},
        {"two sizes",
         {text("titlefont"), strct({{"Bold", yes()}, {"Size", dbl({1, 2})}})},
         ST_UNKNOWN_OPTION},
        {"two left margins",
         {text("plotmargin"), strct({{"Left", dbl({1, 2})}})},
         ST_UNKNOWN_OPTION},
        {"a margin as text", {text("plotmargin"), strct({{"Top", text("2")}})}, ST_WRONG_TYPE},
        {"margins as a number", {text("plotmargin"), real(6)}, ST_WRONG_TYPE},
        {"a font as text", {text("figfont"), text("Courier")}, ST_WRONG_TYPE},
        {"a width beyond int32 when scaled",
         {text("draw"), strct({{"LineWidth", real(3e3)}})},
         ST_OUT_OF_RANGE},
        {"a bad style string", {text("legend"), text(",r")}, ST_UNKNOWN_OPTION},
        {"a colour of two elements",
         {text("tickfont"), strct({{"Color", dbl({1, 0})}})},
         ST_BAD_SIZE},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const FigureSettings before = settings;
        // nargout -1 runs each case as a statement.
        EXPECT_EQ(run(c.inputs, -1), c.status);
        // Each case starts from whatever the previous cases left, so this check shows that no
        // failure wrote anything.
        EXPECT_TRUE(same_settings(settings, before));
        // On failure the inputs stay on the stack. They are dropped before the next case so the
        // depth stays valid.
        EXPECT_EQ(left(), pushed) << "the inputs stay for the caller";
        stack_drop_to(ctx, depth);
    }
    // An unknown colour name raises its error, and a name of 31 bytes fits.
    EXPECT_NE(run({text("figfont"), strct({{"Color", text("bogus")}})}, 0), 0);
    EXPECT_TRUE(same_settings(settings, kDefaultFigureSettings));
    stack_drop_to(ctx, depth);
    set({text("figfont"), strct({{"Font", text(std::string(31, 'y'))}})});
    EXPECT_EQ(std::string(settings.fonts[kFigFont].name), std::string(31, 'y'));
}

TEST_F(FigureStyle, WhatEachOutputCountGivesBack) {
    // In these cases nargout 0 leaves nothing. -1 leaves the value for a read and the text none
    // for a set. 1 leaves the current or newly set value. A font of size 0 shows Size=[], and an
    // absent colour leaves out the Color field.
    const struct {
        const char* what;
        std::vector<Push> inputs;
        int nargout;
        const char* result; // null: nothing left
    } kCases[] = {
        {"no output", {text("draw")}, 0, nullptr},
        {"a statement with the name alone",
         {text("draw")},
         -1,
         "struct(Color='black', LineStyle='_')"},
        {"one output", {text("hilight")}, 1, "struct(Color='red', LineStyle='_')"},
        {"a statement that sets", {text("draw"), text("r")}, -1, "none"},
        {"a set with no output", {text("draw"), text("r")}, 0, nullptr},
        {"a set with one output gives the new value",
         {text("frame"), text("b:")},
         1,
         "struct(Color='blue', LineStyle=':')"},
        {"a font of size 0 and no colour",
         {text("tickfont")},
         1,
         "struct(Font='', Size=[], Bold=false, Italic=false, Underline=false)"},
        {"a font with everything",
         {text("legendfont"), strct({{"Font", text("Times")},
                                     {"Size", real(10)},
                                     {"Outline", yes()},
                                     {"Color", text("navy")}})},
         1,
         "struct(Font='Times', Size=10, Bold=false, Italic=false, Underline=false, Outline=true, "
         "Color='navy')"},
        {"the margins",
         {text("plotmargin")},
         1,
         "struct(Left=4, Right=1, Top=1.5, Bottom=1.5, CenteredLabelWidth=0, "
         "CenteredLabelHeight=0, FixedControlVPos=false)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's settings. The draw read that expects the defaults comes
        // before the sets to draw.
        ASSERT_EQ(run(c.inputs, c.nargout), 0);
        if (c.result == nullptr) {
            EXPECT_EQ(left(), 0);
        } else {
            // A result must be exactly one value, then formatted by value_text.
            ASSERT_EQ(left(), 1);
            EXPECT_EQ(value_text(ctx), c.result);
        }
        stack_drop_to(ctx, depth);
    }
}

TEST_F(FigureStyle, FontsAndMarginsReadBackAsWritten) {
    // The two default fonts plus one with every field set. FontSpec{} zeroes the name buffer, so
    // the bytes after "Courier" also match in the bytewise compare.
    FontSpec fonts[3] = {kDefaultFigureSettings.fonts[kTitleFont],
                         kDefaultFigureSettings.fonts[kTickFont], FontSpec{}};
    std::strcpy(fonts[2].name, "Courier");
    fonts[2].size = 11.5;
    // Alpha 0x80 checks that a colour that is not opaque survives the round trip.
    fonts[2].color = 0x80ff0000u;
    fonts[2].style = 0x87;
    for (const FontSpec& f : fonts) {
        // Each font is written as one value on top, read back from it and popped, so the stack
        // ends as it began.
        ASSERT_EQ(write_font_options(f, ctx), 0);
        FontSpec back;
        ASSERT_EQ(read_font_options(ctx, &back), 0);
        EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << value_text(ctx);
        pop_top(ctx);
    }
    double margins[7] = {1, 2, 3, 4, 5, 6, 0};
    uint8_t fixed = 1;
    // The flag goes into the first byte of the seventh slot, as the settings store it. The other
    // bytes stay zero from the initialiser.
    std::memcpy(&margins[6], &fixed, 1);
    ASSERT_EQ(write_layout_options(ctx, margins), 0);
    double back[7];
    ASSERT_EQ(read_layout_options(back, ctx), 0);
    // The whole array is compared bytewise, flag slot included.
    EXPECT_EQ(std::memcmp(back, margins, sizeof back), 0) << value_text(ctx);
    pop_top(ctx);
}

} // namespace
