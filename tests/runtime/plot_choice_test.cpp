// The plus and minus walk over a plot-choice list.
#include "runtime/plot_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/block/app_status.h"

namespace {

// Entries at positions 10, 20, 30 ...; 'e' enabled, '-' not.
struct List {
    // One character per entry, in list order: 'e' for an enabled entry, anything else for a
    // disabled one; the empty string is a list with no entries.
    std::string states;
    // Gives the first entry strictly after *position: k = position / 10, so 20 gives index 2,
    // which sits at 30, and a negative position gives index 0 at 10. It writes that entry's
    // position and enabled state, and past the end it returns ST_VK_UNDEFINED_ELEMENT, which ends
    // the walk.
    static int next(void* context, int32_t* position, bool* enabled) {
        const auto* list = static_cast<const List*>(context);
        const int32_t k = *position < 0 ? 0 : *position / 10;
        if (k >= int32_t(list->states.size())) return ST_VK_UNDEFINED_ELEMENT;
        *position = (k + 1) * 10;
        *enabled = list->states[size_t(k)] == 'e';
        return 0;
    }
};

// Each case tells the walk's outcome. In "ee-" from 20, the disabled 30 is skipped and the walk
// wraps to 10. In "-e-" it lands on the shown entry again. With none enabled it only redraws, and
// a shown position that is no entry, such as 50, gives Nothing.
TEST(PlotChoice, PlusAndMinus) {
    struct Case {
        const char* states;
        int32_t shown;
        bool forward;
        PlotStep step;
        int32_t entry;
    } cases[] = {
        {"eee", 20, true, PlotStep::Choose, 30},  {"ee-", 20, true, PlotStep::Choose, 10},
        {"-e-", 20, true, PlotStep::Choose, 20},  {"---", 20, true, PlotStep::RedrawOnly, -1},
        {"eee", 50, true, PlotStep::Nothing, -1}, {"-ee", -1, true, PlotStep::Choose, 20},
        {"---", -3, true, PlotStep::Nothing, -1}, {"e-e", 30, false, PlotStep::Choose, 10},
        {"-ee", 20, false, PlotStep::Choose, 30}, {"--e", -1, false, PlotStep::Choose, 30},
        {"", -1, false, PlotStep::Choose, -1},    {"ee", 40, false, PlotStep::Nothing, -1},
    };
    for (const Case& c : cases) {
        List list{c.states};
        // The entry is only compared when the step is Choose; the case with the empty list expects
        // -1 there.
        int32_t entry = -1;
        EXPECT_EQ(step_plot_choice(List::next, &list, c.shown, c.forward, &entry), c.step)
            << c.states << " " << c.shown << " " << c.forward;
        if (c.step == PlotStep::Choose) {
            EXPECT_EQ(entry, c.entry) << c.states << " " << c.shown;
        }
    }
}

} // namespace
