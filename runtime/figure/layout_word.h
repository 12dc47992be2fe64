// The packed word of a subplot's scale flags and options, one integer per
// subplot: subplotprops reads and writes it as the properties word, and the
// layout variables keep it with the selection, the overview and two more
// scale flags, so that undo and a layout move can give a subplot back its
// options.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"

constexpr uint32_t kPropLogX = 0x1;
constexpr uint32_t kPropGridX = 0x20;
constexpr uint32_t kPropLogY = 0x40;
constexpr uint32_t kPropDbY = 0x80;
constexpr uint32_t kPropGridY = 0x800;
constexpr uint32_t kPropEqualAspect = 0x1000;
constexpr uint32_t kPropGridLevel2 = 0x2000;
constexpr uint32_t kPropGridLevel3 = 0x4000;
constexpr uint32_t kPropNoFrame = 0x8000;
constexpr uint32_t kPropNoTitleRow = 0x10000;
constexpr uint32_t kPropSelected = 0x20000;
constexpr uint32_t kPropLegend = 0x40000;
constexpr uint32_t kPropNoMargins = 0x80000;
constexpr uint32_t kPropLegendLeft = 0x100000;
constexpr uint32_t kPropLegendBottom = 0x200000;
constexpr uint32_t kPropOneToOne = 0x400000;
constexpr uint32_t kPropOverview = 0x800000;
constexpr uint32_t kPropMathText = 0x1000000;

// The options a word carries (the grid level, the grids of x and y, frame,
// title row, legend and its corner, margins, mathematical text).
constexpr uint32_t kWordOptionMask = 0x3ff0084;
// The scale flags a word carries (log x, log y, dB y, equal aspect, one
// to one).
constexpr uint32_t kWordScaleFlagMask = 0x253;

// The option bits of the word (the grid level and the bits that tell an
// option is off included) from the options.
uint32_t word_of_options(uint32_t options);
// The options of kWordOptionMask from the word; the grid level is the
// highest the word names, else the first.
uint32_t options_of_word(uint32_t word);

// The whole word: the options as the subplot shows them (no frame without
// a valid scale, no title row without a title), every carried scale flag,
// the selection and whether it has an overview.
uint32_t subplot_layout_word(const SubplotRecord& s, bool selected);
// The scale flags and options of the word (dB y only without log y); both
// count as chosen, so that the draw handler's defaults keep them. A change
// of frame or margins lays the subplot out again.
void apply_layout_word(SubplotRecord* s, uint32_t word);
