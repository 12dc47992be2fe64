// The plot-choice walk (see plot_choice.h).
#include "runtime/plot_choice.h"

#include "runtime/menus.h"

// One pass over the list keeps the first enabled entry, the last enabled entry before the shown
// one and the last entry. Example: entries 10 enabled, 20 disabled and 30 enabled, with 30 shown.
// Plus finds nothing enabled after 30 and wraps to 10. Minus takes 10, because 20 is disabled.
PlotStep step_plot_choice(PlotChoiceFn next, void* context, int32_t shown, bool forward,
                          int32_t* entry) {
    bool found = false, enabled = false;
    int32_t first_enabled = -1, last_enabled_before = -1, last = -1;
    for (int32_t p = -1; next(context, &p, &enabled) == 0;) {
        if (forward && found && enabled) {
            *entry = p;
            return PlotStep::Choose;
        }
        if (!found && enabled && first_enabled < 0) first_enabled = p;
        // Found is set before the entries-before test, so the shown entry never counts as an entry
        // before itself.
        if (shown >= 0 && p == shown) found = true;
        if (!found && enabled) last_enabled_before = p;
        last = p;
        // With none shown, plus needs only the first enabled entry, so the walk ends there.
        if (forward && shown < 0 && first_enabled >= 0) break;
    }
    if (shown >= 0 && !found) return PlotStep::Nothing;
    if (forward) {
        if (first_enabled < 0) return shown < 0 ? PlotStep::Nothing : PlotStep::RedrawOnly;
        *entry = first_enabled;
        return PlotStep::Choose;
    }
    *entry = shown >= 0 && last_enabled_before >= 0 ? last_enabled_before : last;
    return PlotStep::Choose;
}

int next_plot_choice(void* source, int32_t* position, bool* enabled) {
    const auto* s = static_cast<const PlotChoiceSource*>(source);
    const char* title = nullptr;
    int32_t length = 0;
    // This is a copy, so *position moves only when a titled entry is reached; an error status
    // leaves it as it was.
    int32_t p = *position;
    // Separators have no title and are no choice.
    do {
        if (int st =
                enumerate_menu(s->block, s->id, kFigureList, &p, &title, &length, nullptr, nullptr))
            return st;
    } while (title == nullptr);
    *position = p;
    *enabled = (plot_choice_state(s->block, s->id, p) & kEntryEnabled) != 0;
    return 0;
}
