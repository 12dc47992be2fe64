// The menu lists of an instance as text.
#include "runtime/menu_print.h"

#include "runtime/block/app_status.h"
#include "runtime/menus.h"

namespace {

// Appends " enabled" or " disabled" by the kEntryEnabled bit, then " checked" when that bit is
// set, and ends the line.
void put_state(std::string* out, uint8_t state) {
    *out += state & kEntryEnabled ? " enabled" : " disabled";
    if (state & kEntryChecked) *out += " checked";
    *out += '\n';
}

// Walks one list through enumerate_menu from position -1, one line per item, indented two spaces
// per depth; only the menu list asks for submenu and menu-start flags, so the other lists come out
// flat, with submenu boundaries reported as separators.
int print_list(InstanceBlockHeader** block_ref, int32_t id, int32_t list, const char* word,
               std::string* out) {
    const bool menus = list == kMenuList;
    uint8_t submenu = 0, menu_start = 0;
    int depth = 0;
    const char* title;
    int32_t n;
    int st;
    for (int32_t p = -1;
         (st = enumerate_menu(*block_ref, id, list, &p, &title, &n, menus ? &submenu : nullptr,
                              menus ? &menu_start : nullptr)) == 0;) {
        // The title lies in the block, which a state may move.
        const std::string text = title ? std::string(title, size_t(n)) : std::string();
        // A menu start goes back to the left margin; an end of submenu (submenu set, no title)
        // steps back before indenting, so it lines up with its "submenu" line.
        if (menu_start) depth = 0;
        if (submenu && title == nullptr) --depth;
        out->append(size_t(2 * depth), ' ');
        if (menu_start) {
            *out += "menu \"" + text + "\"\n";
            depth = 1;
        } else if (submenu) {
            *out += title ? "submenu \"" + text + "\"\n" : "end submenu\n";
            if (title) ++depth;
        } else if (title == nullptr) {
            *out += "separator\n";
        } else {
            *out += std::string(word) + " \"" + text + "\"";
            // Plot entries take their state from the subplot selection; other entries from the
            // flag cache with hash 0, which may run `_menuFlags` and move the block, so it is read
            // through block_ref.
            put_state(out, list == kFigureList ? plot_choice_state(*block_ref, id, p)
                                               : menu_entry_state(block_ref, id, p, 0, nullptr, 0));
        }
    }
    // ST_VK_UNDEFINED_ELEMENT is how enumerate_menu ends a list, so it counts as success.
    return st == ST_VK_UNDEFINED_ELEMENT ? 0 : st;
}

} // namespace

// The first failing list stops the rest; the text already appended stays in out.
int print_instance_menus(InstanceBlockHeader** block_ref, int32_t id, std::string* out) {
    if (int st = print_list(block_ref, id, kMenuList, "item", out)) return st;
    if (int st = print_list(block_ref, id, kFigureList, "plot", out)) return st;
    if (int st = print_list(block_ref, id, kTitledImportList, "import", out)) return st;
    return print_list(block_ref, id, kExportList, "export", out);
}
