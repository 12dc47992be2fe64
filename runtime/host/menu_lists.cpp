// The menu lists of the current instance for a window's menus: the steps
// of each list, the states of their entries, and the plot choice, language
// and grid actions behind the window's items.
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/handlers/layout_runners.h"
#include "runtime/host/runtime_body.h"
#include "runtime/languages.h"
#include "runtime/menus.h"

namespace {

// The walk starts at -1, and find_named_entry moves p on to each named entry. Every language
// becomes a titled step holding its name; the rest of each entry is not used.
int language_steps(InstanceBlockHeader* block, int32_t id,
                   std::vector<AppRuntime::MenuStep>* steps) {
    const char *name, *rest;
    int32_t name_length, rest_length;
    int st;
    for (int32_t p = -1;
         (st = find_named_entry(block, id, &p, &name, &name_length, &rest, &rest_length)) == 0;) {
        AppRuntime::MenuStep step;
        step.position = p;
        step.titled = true;
        step.title.assign(name, size_t(name_length));
        steps->push_back(std::move(step));
    }
    // ST_VK_UNDEFINED_ELEMENT marks the end of the walk, so it is reported as 0. Any other failure
    // is passed on.
    return st == ST_VK_UNDEFINED_ELEMENT ? 0 : st;
}

} // namespace

int AppRuntime::menu_steps(MenuList list, std::vector<MenuStep>* steps) {
    // The steps are cleared first, so a failed walk leaves only the steps found before the
    // failure.
    steps->clear();
    Body& b = *body_;
    if (list == MenuList::languages) return language_steps(b.block, b.instance, steps);
    // The array is indexed by int(list), so its order must follow MenuList's. Languages never
    // reach it, because they return above.
    const int32_t lists[] = {kMenuList, kFigureList, kTitledImportList, kExportList};
    const int32_t which = lists[int(list)];
    // Only the menu entries come with menus and submenus; asked of another
    // list, the walk would give them too.
    const bool menus = which == kMenuList;
    const char* title;
    int32_t n;
    // Starting at 0 keeps submenu and menu_start false for every list other than the menu list,
    // whose walk never writes them.
    uint8_t submenu = 0, menu_start = 0;
    int st;
    for (int32_t p = -1;
         (st = enumerate_menu(b.block, b.instance, which, &p, &title, &n,
                              menus ? &submenu : nullptr, menus ? &menu_start : nullptr)) == 0;) {
        MenuStep step;
        // An untitled step gets position -1 and an empty title.
        step.position = title != nullptr ? p : -1;
        step.titled = title != nullptr;
        step.submenu = submenu != 0;
        step.menu_start = menu_start != 0;
        if (title != nullptr) step.title.assign(title, size_t(n));
        steps->push_back(std::move(step));
    }
    return st == ST_VK_UNDEFINED_ELEMENT ? 0 : st;
}

uint8_t AppRuntime::entry_state(int32_t position, uint32_t hash, const char* text, int32_t length) {
    Body& b = *body_;
    const uint8_t state =
        menu_entry_state(&b.block, b.instance, position, hash, text, text != nullptr ? length : 0);
    b.follow_engine();
    return state;
}

uint8_t AppRuntime::plot_state(int32_t position) {
    return plot_choice_state(body_->block, body_->instance, position);
}

int AppRuntime::choose_plot(int32_t position) {
    Body& b = *body_;
    const int st = ::choose_plot(&b.block, b.instance, position);
    b.follow_engine();
    return st;
}

int AppRuntime::set_language(int32_t position) {
    // A negative position is rejected before the language is set.
    if (position < 0) return ST_VK_UNDEFINED_ELEMENT;
    return set_current_language(body_->block, body_->instance, position);
}

int AppRuntime::change_grid(int32_t rows, int32_t columns) {
    Body& b = *body_;
    const int st = change_subplot_grid(&b.block, b.instance, rows, columns);
    b.follow_engine();
    return st;
}
