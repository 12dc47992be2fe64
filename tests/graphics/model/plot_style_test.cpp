// Style strings and colour texts: each case gives the whole style, so a
// field set by mistake (a colour where the element has none, a flag byte
// kept where it is replaced) shows as well as a field left unset.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/status.h"
#include "graphics/model/plot_style.h"
#include "tests/graphics/style_text.h"

namespace {

// Colours keep red in the low byte and alpha in the high byte, matching "#11223344" → 0x44332211
// below.
constexpr ColorWord kRed = 0xff0000ffu;
constexpr ColorWord kGreen = 0xff008000u;
constexpr ColorWord kBlue = 0xffff0000u;

// A base whose every colour differs, with a width that no element changes.
PlotStyle base_style() {
    return PlotStyle{5, 0,           '_',         0,           kStyleDefaultColor,
                     0, 0xff111111u, 0xff222222u, 0xff333333u, 0xff444444u};
}

// The base with the fields a case changes.
struct Change {
    char line_style = '_';
    char marker = 0;
    uint8_t flags = kStyleDefaultColor;
    ColorWord line = 0xff111111u;
    ColorWord fill = 0xff222222u;
    ColorWord edge = 0xff333333u;
    ColorWord face = 0xff444444u;
};

PlotStyle changed(const Change& c) {
    PlotStyle s = base_style();
    s.line_style = c.line_style;
    s.marker = c.marker;
    s.flags = c.flags;
    s.line_color = c.line;
    s.fill_color = c.fill;
    s.marker_edge_color = c.edge;
    s.marker_face_color = c.face;
    return s;
}

struct StringCase {
    const char* text;
    int64_t index;
    int status;
    Change expect;
};

// In "r,b", index 2 wraps back to the first element. A 3- or 4-digit h(...) doubles each digit, so
// "ff00" becomes red ff, green ff, blue 00, alpha 00, which is 0x0000ffff. An uppercase colour
// letter also sets kStyleThick. A colour given with 'f' clears kStyleDefaultColor and colours the
// fill, while 'f' alone keeps that flag.
const StringCase kStringCases[] = {
    {"r", 0, 0, {.flags = 0, .line = kRed}},
    {"R", 0, 0, {.flags = kStyleThick, .line = kRed}},
    {"Rn", 0, 0, {.line_style = '_', .flags = kStyleThick, .line = kRed}},
    {"rn", 0, 0, {.line_style = 'n', .flags = 0, .line = kRed}},
    {"g<", 0, 0, {.line_style = 0, .marker = 'd', .flags = 0, .edge = kGreen}},
    {"g>", 0, ST_UNKNOWN_OPTION, {}},
    {"r-o", 0, 0, {.line_style = '-', .flags = 0, .line = kRed}},
    {"r-o", 1, 0, {.line_style = 0, .marker = 'o'}},
    {"r,b", 0, 0, {.flags = 0, .line = kRed}},
    {"r,b", 1, 0, {.flags = 0, .line = kBlue}},
    {"r,b", 2, 0, {.flags = 0, .line = kRed}},
    {",r", 0, ST_UNKNOWN_OPTION, {}},
    {"h(f00)", 0, 0, {.flags = 0, .line = 0xff0000ffu}},
    {"h(ff000080)", 0, 0, {.flags = 0, .line = 0x800000ffu}},
    {"h(ff00)", 0, 0, {.flags = 0, .line = 0x0000ffffu}},
    {"H(00f)a",
     0,
     0,
     {.flags = kStyleArrowEnd | kStyleThick, .line = kBlue, .edge = kBlue, .face = kBlue}},
    {"h(12)", 0, ST_UNKNOWN_OPTION, {}},
    {"h(12g)", 0, ST_UNKNOWN_OPTION, {}},
    {"h(123", 0, ST_UNKNOWN_OPTION, {}},
    {"h123", 0, ST_UNKNOWN_OPTION, {}},
    // Arrow heads and stem markers in the line's colour.
    {"a", 0, 0, {.flags = kStyleArrowEnd, .edge = 0xff111111u, .face = 0xff111111u}},
    {"A",
     0,
     0,
     {.flags = kStyleArrowEnd | kStyleArrowStart, .edge = 0xff111111u, .face = 0xff111111u}},
    {"ra", 0, 0, {.flags = kStyleArrowEnd, .line = kRed, .edge = kRed, .face = kRed}},
    {"s", 0, 0, {.flags = kStyleStairs}},
    {"t", 0, 0, {.marker = 'o', .flags = kStyleStems, .edge = 0xff111111u}},
    {"gt", 0, 0, {.marker = 'o', .flags = kStyleStems, .line = kGreen, .edge = kGreen}},
    {"f", 0, 0, {.line_style = 0, .flags = kStyleFill | kStyleDefaultColor}},
    {"rf", 0, 0, {.line_style = 0, .flags = kStyleFill, .line = kRed, .fill = kRed}},
    {" ", 0, 0, {.line_style = 0}},
};

// The parsed style is compared whole through style_text, so a field set by mistake fails the case
// just as a missing one does.
TEST(StyleString, AppliesTheElementAtTheIndexOverTheBase) {
    for (const StringCase& c : kStringCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" index " + std::to_string(c.index));
        const PlotStyle base = base_style();
        PlotStyle got;
        EXPECT_EQ(
            style_from_string_cycled(c.text, int64_t(std::strlen(c.text)), c.index, &base, &got),
            c.status);
        if (c.status == 0) {
            EXPECT_EQ(style_text(got), style_text(changed(c.expect)));
        }
    }
}

// With index −1 the call only counts elements. A repeat of a class already present starts a new
// element, as in "rb" or "--", and empty comma elements are not counted, as in "r,,b,".
TEST(StyleString, CountsElementsByClassAndComma) {
    const struct {
        const char* text;
        int32_t count;
    } cases[] = {
        {"r", 1},  {"r-", 1},    {"-r", 1},    {"r-o", 2}, {"ro-", 2},
        {"rb", 2}, {"r,b", 2},   {"r,,b,", 2}, {"r,-", 2}, {"h(f00)h(0f0)o", 2},
        {"--", 2}, {"r-,g:", 2}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t count = -1;
        PlotStyle untouched = base_style();
        EXPECT_EQ(parse_style_string(c.text, int64_t(std::strlen(c.text)), -1, &count, &untouched),
                  0);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(style_text(untouched), style_text(base_style()));
    }
}

// "r-o" has two elements, so index 2 is refused and the style is left as it was.
TEST(StyleString, AnElementPastTheEndIsRefused) {
    PlotStyle s = base_style();
    int32_t count;
    EXPECT_EQ(parse_style_string("r-o", 3, 2, &count, &s), ST_UNKNOWN_OPTION);
    EXPECT_EQ(style_text(s), style_text(base_style()));
}

TEST(StyleString, WithoutBaseStartsFromTheDefaultAndAnEmptyTextKeepsIt) {
    PlotStyle def;
    init_plot_style(&def);
    EXPECT_EQ(style_text(def),
              style_text(PlotStyle{0, 0, '_', 0, kStyleDefaultColor, 0, 0xff000000u, 0xff000000u,
                                   0xff000000u, 0xffffffffu}));
    PlotStyle got;
    // A null base starts from the init_plot_style default, and the empty text changes nothing.
    EXPECT_EQ(style_from_string_cycled("", 0, 3, nullptr, &got), 0);
    EXPECT_EQ(style_text(got), style_text(def));
}

TEST(StyleString, UnitsBeyondAsciiMatchNoLetter) {
    // 0x172 narrowed to a byte would read as 'r'.
    const uint16_t text[] = {0x172};
    PlotStyle s;
    // The same calls also accept 16-bit text units.
    EXPECT_EQ(style_from_string_cycled(text, 1, 0, nullptr, &s), ST_UNKNOWN_OPTION);
    ColorWord c = 0;
    const uint16_t red[] = {0x152, 'e', 'd'};
    EXPECT_FALSE(color_from_text(red, 3, &c));
}

// The accepted forms are #RGB, #RGBA, #RRGGBB and #RRGGBBAA, plus names in any letter case. Five
// digits, a non-hex digit, a prefix of a name such as "gre", or a name with extra letters are
// refused.
TEST(ColorText, HexFormsAndNames) {
    const struct {
        const char* text;
        bool ok;
        ColorWord color;
    } cases[] = {
        {"#ABC", true, 0xffccbbaau},
        {"#abcd", true, 0xddccbbaau},
        {"#aabbcc", true, 0xffccbbaau},
        {"#11223344", true, 0x44332211u},
        {"#12345", false, 0},
        {"#12g", false, 0},
        {"#", false, 0},
        {"Red", true, kRed},
        {"darkgrey", true, 0xffa9a9a9u},
        {"GREY", true, 0xff808080u},
        {"orange", true, 0xff00a5ffu},
        {"darkgreen", true, 0xff004000u},
        {"bogus", false, 0},
        {"gre", false, 0},
        {"grayx", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The preset value must be overwritten by every successful call.
        ColorWord got = 0x12345678u;
        EXPECT_EQ(color_from_text(c.text, int64_t(std::strlen(c.text)), &got), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.color);
        }
    }
}

} // namespace
