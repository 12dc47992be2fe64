// The packed word of a subplot's scale flags and options (see
// layout_word.h). One table maps the option bits both ways.
#include "runtime/figure/layout_word.h"

namespace {

constexpr uint32_t kGridLevel1 = 0x10000, kGridLevel2 = 0x20000, kGridLevel3 = 0x40000;

// A word bit and the option bit it stands for; `off` when the word tells
// that the option is clear.
struct WordOption {
    uint32_t word;
    uint32_t option;
    bool off;
};
constexpr WordOption kWordOptions[] = {
    {kPropGridX, 0x4, false},
    {kPropGridY, 0x80, false},
    {kPropNoFrame, kOptionFrame, true},
    {kPropNoTitleRow, kOptionTitleRow, true},
    {kPropLegend, 0x200000, false},
    {kPropNoMargins, kOptionMargins, true},
    {kPropLegendLeft, 0x400000, false},
    {kPropLegendBottom, 0x800000, false},
    {kPropMathText, kOptionMathText, false},
};

// A scale flag and its word bit.
struct WordFlag {
    uint32_t flag;
    uint32_t word;
};
constexpr WordFlag kWordFlags[] = {
    {0x1, kPropLogX},         {0x2, kPropLogY},       {0x10, kPropDbY},
    {0x40, kPropEqualAspect}, {0x200, kPropOneToOne},
};

} // namespace

uint32_t word_of_options(uint32_t options) {
    uint32_t word = 0;
    if (options & kGridLevel2) word |= kPropGridLevel2;
    if (options & kGridLevel3) word |= kPropGridLevel3;
    for (const WordOption& p : kWordOptions)
        if (((options & p.option) != 0) != p.off) word |= p.word;
    return word;
}

uint32_t options_of_word(uint32_t word) {
    uint32_t options = word & kPropGridLevel3   ? kGridLevel3
                       : word & kPropGridLevel2 ? kGridLevel2
                                                : kGridLevel1;
    for (const WordOption& p : kWordOptions)
        if (((word & p.word) != 0) != p.off) options |= p.option;
    return options;
}

uint32_t subplot_layout_word(const SubplotRecord& s, bool selected) {
    uint32_t options = s.options;
    if (s.title[0] == 0) options &= ~kOptionTitleRow;
    if (!s.scale_valid) options &= ~kOptionFrame;
    uint32_t word = word_of_options(options);
    for (const WordFlag& f : kWordFlags)
        if (s.scale_flags & f.flag) word |= f.word;
    if (selected) word |= kPropSelected;
    if (s.overview_on) word |= kPropOverview;
    return word;
}

void apply_layout_word(SubplotRecord* s, uint32_t word) {
    uint32_t flags = s->scale_flags & ~kWordScaleFlagMask;
    for (const WordFlag& f : kWordFlags)
        if (word & f.word) flags |= f.flag;
    // Log y wins over dB y.
    if (flags & 0x2) flags &= ~0x10u;
    s->scale_flags = flags;
    subplot_set_options(s, options_of_word(word), kWordOptionMask);
    s->options_explicit = 1;
    s->scale_flags_set = 1;
}
