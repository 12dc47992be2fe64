// The walk of the plus and minus figure keys over the plot-choice list:
// the instance's figure entries, each with whether it may be chosen.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// The next entry after *position (-1: from the start), with its position
// (words from the instance's header record) and whether it is enabled: 0,
// or 10041 at the end.
using PlotChoiceFn = int (*)(void* context, int32_t* position, bool* enabled);

enum class PlotStep { Nothing, RedrawOnly, Choose };
// What plus (forward) or minus does from the entry shown (< 0: none).
// Plus takes the next enabled entry after it, wrapping to the first enabled
// one, and only redraws when none is enabled; minus takes the last enabled
// entry before it, else the last entry. With none shown, plus takes the
// first enabled entry, minus the last entry (-1 for an empty list). An
// entry shown that is not in the list gives Nothing.
PlotStep step_plot_choice(PlotChoiceFn next, void* context, int32_t shown, bool forward,
                          int32_t* entry);

// The instance's plot-choice list, a PlotChoiceFn over a PlotChoiceSource:
// the titled entries of the menus' figure list, enabled by
// plot_choice_state.
struct PlotChoiceSource {
    InstanceBlockHeader* block;
    int32_t id;
};
int next_plot_choice(void* source, int32_t* position, bool* enabled);
