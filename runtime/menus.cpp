// The menu lists of an instance and the states of their entries.
#include "runtime/menus.h"

#include <cstring>
#include <initializer_list>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_run.h"
#include "runtime/handlers/xdata.h"
#include "runtime/vk/variable_hook.h"

namespace {

// The variable code that entry_uses_param looks for among an entry's handler codes.
constexpr int32_t kParamCode = 32;
// Passed to read_xdata to push the type of the import text.
constexpr int32_t kXdataTypeCode = 39;
// Variable codes from this one up are pushed to `_menuFlags` as the instance's own variables.
constexpr int32_t kFirstOwnCode = 109;
// menu_state starts with these hash bytes; the three caches follow.
constexpr int kHashBytes = 4;
const char kSettings[] = "Settings";

// The record kind that makes up each list; both import lists use import records. 0 for any other
// list, which enumerate_menu rejects as ST_ILLEGAL.
int32_t list_kind(int32_t list) {
    switch (list) {
    case kMenuList:
        return kMenuKind;
    case kFigureList:
        return kFigureKind;
    case kTitledImportList:
    case kImportList:
        return kImportKind;
    case kExportList:
        return kExportKind;
    default:
        return 0;
    }
}

// The records of one instance after its header record, in file order,
// with the visibility that its language sections give.
struct Walk {
    InstanceBlockHeader* block;
    // Word position of the instance's header record; positions handed to callers are relative to
    // it.
    int32_t header;
    // The language that follow_language judges language sections against; entry_slot and
    // store_list pass -2.
    int32_t language;
    int32_t p; // the record visited
    bool visible = true;

    // Moves to the next record: false at the next header record or the
    // end of the records.
    bool next() {
        // A zero length at p or right after it marks the end of the records.
        const int32_t len = record_length(block, p);
        if (len == 0 || record_length(block, p + len) == 0) return false;
        p += len;
        // A header record starts the next instance, so the walk stops without visiting it.
        if (kind() == kHeaderKind) return false;
        if (is_language_record(kind())) follow_language(block, p, header, language, true, &visible);
        return true;
    }
    int32_t kind() const { return record_words(block)[p]; }
    // A visible record other than a language record.
    bool shows() const { return visible && !is_language_record(kind()); }
};

// The text field at word t of the record at p: false when it overruns the
// record.
bool text_field(InstanceBlockHeader* block, int32_t p, int32_t t, const char** text, int32_t* n,
                int32_t* after) {
    // Word t holds the byte count and the text starts at t + 1, taking (bytes + 4) / 4 words: 5
    // bytes give 2 words, so *after is t + 3. The sum is done in 64 bits so a huge count cannot
    // wrap past the check.
    const int32_t end = p + record_length(block, p);
    if (t >= end) return false;
    const int32_t bytes = record_words(block)[t];
    if (bytes < 0) return false;
    const int64_t next = int64_t(t) + 1 + (int64_t(bytes) + 4) / 4;
    if (next > end) return false;
    *text = reinterpret_cast<const char*>(record_words(block) + t + 1);
    *n = bytes;
    *after = int32_t(next);
    return true;
}

// The title of a menu, figure, import or export record (imports keep
// their two link words first).
bool entry_title(InstanceBlockHeader* block, int32_t p, const char** text, int32_t* n,
                 int32_t* after) {
    // Titles start at word 2; an import's at word 4.
    const int32_t t = p + 2 + (record_words(block)[p] == kImportKind ? 2 : 0);
    return text_field(block, p, t, text, n, after);
}

// Moves a walk at a beginsubmenu to its endsubmenu (nested ones included)
// and tells whether the submenu holds a visible record of the kind.
bool scan_submenu(Walk* w, int32_t kind) {
    // Depth starts at 1 for the beginsubmenu already visited; only visible records of the kind
    // count, nested submenus included. On running out of records the walk stops there.
    bool found = false;
    for (int32_t depth = 1; depth > 0 && w->next();) {
        const int32_t k = w->kind();
        if (k == kBeginSubmenuKind) ++depth;
        if (k == kEndSubmenuKind) --depth;
        if (k == kind && w->visible) found = true;
    }
    return found;
}

// Whether an entry of the list follows a separator before the end of the
// list or of the menu or submenu the caller sees it in.
bool entry_follows(Walk w, int32_t list, bool submenus, bool menu_starts) {
    // The walk is a copy, so the caller's position stays put. A menu boundary ends the search only
    // when the caller sees menus, a submenu end only when it sees submenus; a nested submenu
    // counts only when it holds a visible entry, and scan_submenu moves past it either way.
    const int32_t kind = list_kind(list);
    while (w.next()) {
        const int32_t k = w.kind();
        if (k == kListEndKind) return false;
        if (!w.shows()) continue;
        if (k == kind) {
            if (list != kTitledImportList || !import_untitled(w.block, w.p)) return true;
        } else if (menu_starts && (k == kBeginMenuKind || k == kEndMenuKind)) {
            return false;
        } else if (submenus && k == kEndSubmenuKind) {
            return false;
        } else if (submenus && k == kBeginSubmenuKind && scan_submenu(&w, kind)) {
            return true;
        }
    }
    return false;
}

// The cache of list 0 (menu), 1 (import) or 2 (export).
uint8_t* state_cache(InstanceRecord* r, int list) {
    // Layout: kHashBytes of hash, then kMenuStateEntries bytes for each list.
    return r->menu_state + kHashBytes + kMenuStateEntries * list;
}

int cache_list(int32_t kind) {
    // Any kind other than menu and import maps to the export cache.
    return kind == kMenuKind ? 0 : kind == kImportKind ? 1 : 2;
}

// The cache slot of the record at p among the instance's records of its
// kind; an untitled import shares the slot of the entry before it, and a
// first one takes slot 0. -1 when p is none of them.
int32_t entry_slot(InstanceBlockHeader* block, int32_t header, int32_t p) {
    // Slots count every record of the kind, visible or not. Example: imports A, untitled, B take
    // slots 0, 0, 1.
    const int32_t kind = record_words(block)[p];
    int32_t slot = -1;
    Walk w{block, header, -2, header};
    while (w.next()) {
        if (w.kind() != kind) continue;
        if (kind != kImportKind || slot < 0 || !import_untitled(block, w.p)) ++slot;
        if (w.p == p) return slot;
    }
    return -1;
}

// Stores one list's flags, the value on top (n rows of `per` elements),
// into its cache; a value that is not one of bytes stores nothing.
void store_list(InstanceBlockHeader* block, InstanceRecord* r, int32_t header, int32_t kind,
                bool single) {
    // Menus take two bytes per entry (enabled, checked), imports and exports one; a trailing odd
    // byte is dropped by count / per.
    EngineContext* ctx = block_engine(block);
    const int per = kind == kMenuKind ? 2 : 1;
    int ndims, elem_size;
    int32_t dims[16];
    int64_t count = 0;
    void* data = nullptr;
    if (value_to_logical(ctx, 0) != 0 ||
        arg_get_int_array(ctx, 0, &ndims, dims, &count, &elem_size, nullptr, &data) != 0 ||
        elem_size != 1)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint8_t* cache = state_cache(r, cache_list(kind));
    // Import slots are cleared first because untitled imports OR their flags into a shared slot;
    // menu and export slots are overwritten, so entries beyond the value's rows keep their
    // previous state.
    if (kind == kImportKind) std::memset(cache, 0, kMenuStateEntries);
    const int64_t rows = count / per;
    int64_t k = -1;
    int32_t slot = -1;
    Walk w{block, header, -2, header};
    while (w.next()) {
        if (w.kind() != kind) continue;
        if (++k >= rows) break;
        if (kind != kImportKind || slot < 0 || !import_untitled(block, w.p)) ++slot;
        uint8_t v = bytes[per * k] != 0 ? kEntryEnabled : 0;
        if (per == 2 && bytes[per * k + 1] != 0) v |= kEntryChecked;
        // An entry whose handler uses `_param` is disabled unless exactly one subplot is selected.
        if (!single && entry_uses_param(block, w.p)) v = 0;
        // Entries past the cache still use up a row of the value.
        if (slot >= kMenuStateEntries) continue;
        if (kind == kImportKind)
            cache[slot] |= v;
        else
            cache[slot] = v;
    }
}

// Pushes the inputs of `_menuFlags`: the own variables, the import text's
// type and the single selected subplot's `_param`; their count.
int push_menu_flag_inputs(InstanceBlockHeader* block, int32_t id, const char* text, int32_t length,
                          int* count) {
    // Variables are read by index until the store reports none; a failing push returns at once,
    // leaving the count of values pushed so far for the caller to drop.
    const uint8_t* store = block_region(block, 4);
    int32_t code;
    *count = 0;
    for (int32_t k = 0; var_store_var_at(k, id, store, false, &code) == 0; ++k) {
        if (code < kFirstOwnCode) continue;
        if (int st = push_handler_input(code, 0, block, id)) return st;
        ++*count;
    }
    if (int st = read_xdata(block, kXdataTypeCode, length > 0 ? text : nullptr, length)) return st;
    ++*count;
    if (int st = push_subplot_param(block, single_selected_subplot(block, id), id, false))
        return st;
    ++*count;
    return 0;
}

} // namespace

// Busy when a handler is running, the engine is running or stopped at a code location, or any
// instance's script is running.
bool engine_busy(InstanceBlockHeader* block) {
    const EngineContext* ctx = block_engine(block);
    if (block->handler_running || engine_running(ctx) || code_location(ctx).kind != 0) return true;
    for (int32_t k = 0; k < block->instance_count; ++k)
        if (instance_record_at(block, k)->script_running) return true;
    return false;
}

// Word 4 of an import is the byte count of its title, so zero means an empty title; a record of
// four words or fewer never counts as untitled.
bool import_untitled(InstanceBlockHeader* block, int32_t p) {
    const int32_t len = record_length(block, p);
    return len > 4 && record_words(block)[p + 4] == 0;
}

int32_t entry_handler_word(InstanceBlockHeader* block, int32_t p) {
    const char* text;
    int32_t n, h;
    if (!entry_title(block, p, &text, &n, &h)) return -1;
    // The handler part needs two count words after the title; -1 when they overrun the record.
    return h + 2 <= p + record_length(block, p) ? h : -1;
}

bool entry_uses_param(InstanceBlockHeader* block, int32_t p) {
    const int32_t h = entry_handler_word(block, p);
    if (h < 0) return false;
    const int32_t* w = record_words(block);
    // The two counts at h and h + 1 together give the number of codes that follow; a negative
    // count or an overrun means no `_param`.
    const int64_t n = int64_t(w[h]) + w[h + 1];
    if (w[h] < 0 || w[h + 1] < 0 || h + 2 + n > p + record_length(block, p)) return false;
    for (int64_t k = 0; k < n; ++k)
        if (w[h + 2 + k] == kParamCode) return true;
    return false;
}

// Each call returns the item after *position (-1 to start; 0 is the header, standing for
// "Settings") with its position relative to the header; a separator or a submenu end comes with a
// null title.
int enumerate_menu(InstanceBlockHeader* block, int32_t id, int32_t list, int32_t* position,
                   const char** title, int32_t* title_length, uint8_t* submenu,
                   uint8_t* menu_start) {
    const int32_t kind = list_kind(list);
    if (kind == 0) return ST_ILLEGAL;
    const InstanceRecord* r = find_instance_record(block, id);
    int32_t header;
    if (r == nullptr || find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    *title = nullptr;
    *title_length = 0;
    if (submenu) *submenu = 0;
    if (menu_start) *menu_start = 0;
    const bool first = *position < 0;
    Walk w{block, header, r->current_language, first ? header : header + *position};
    // A later position must name a record of this instance; position 0 is the header itself.
    if (!first && (record_length(block, w.p) == 0 || (*position > 0 && w.kind() == kHeaderKind)))
        return ST_VK_UNDEFINED_ELEMENT;
    // No separator leads a list, a menu or a submenu, and none follows
    // another (a menu start or submenu boundary that the caller takes as a
    // separator counts as one).
    const int32_t before = first ? kHeaderKind : w.kind();
    // Submenu boundaries are returned as separators when the caller does not ask about submenus,
    // so an end of submenu then counts as one too.
    const bool separators = !first && *position != 0 && before != kSeparatorKind &&
                            before != kBeginMenuKind && before != kBeginSubmenuKind &&
                            (submenu != nullptr || before != kEndSubmenuKind);
    // Menu entries outside any menu form one menu, "Settings".
    bool settings = first && list == kMenuList && menu_start != nullptr;
    auto item = [&](int32_t at, const char* text, int32_t n) {
        *position = at - header;
        *title = text;
        *title_length = n;
        return 0;
    };
    auto settings_menu = [&] {
        *menu_start = 1;
        *position = 0;
        *title = kSettings;
        *title_length = int32_t(sizeof kSettings - 1);
        return 0;
    };
    while (w.next()) {
        const int32_t k = w.kind();
        if (k == kListEndKind) return ST_VK_UNDEFINED_ELEMENT;
        if (!w.shows()) continue;
        const char* text = nullptr;
        int32_t n = 0, after;
        if (k == kind) {
            if (!entry_title(block, w.p, &text, &n, &after)) continue;
            if (list == kTitledImportList && n == 0 && !first) continue;
            if (settings) return settings_menu();
            return item(w.p, text, n);
        }
        if (k == kBeginMenuKind) {
            settings = false;
            if (menu_start) {
                // A begin-menu whose title overruns its record is passed over.
                if (!text_field(block, w.p, w.p + 2, &text, &n, &after)) continue;
                *menu_start = 1;
                return item(w.p, text, n);
            }
        } else if (k == kBeginSubmenuKind && submenu) {
            const int32_t start = w.p;
            Walk end = w;
            // A submenu with no visible entry of the list is skipped whole, boundaries included.
            if (!scan_submenu(&end, kind)) {
                w = end;
                continue;
            }
            if (settings) return settings_menu();
            if (!text_field(block, start, start + 2, &text, &n, &after)) continue;
            *submenu = 1;
            return item(start, text, n);
        } else if (k == kEndSubmenuKind && submenu) {
            *submenu = 1;
            return item(w.p, nullptr, 0);
        } else if (k != kSeparatorKind && k != kBeginSubmenuKind && k != kEndSubmenuKind) {
            continue;
        }
        // Separators, and submenu boundaries treated as ones, are returned only when an entry of
        // the list follows within the enclosing list, menu or submenu.
        if (separators && entry_follows(w, list, submenu != nullptr, menu_start != nullptr))
            return item(w.p, nullptr, 0);
    }
    return ST_VK_UNDEFINED_ELEMENT;
}

// The position of the first plot entry whose title matches the bytes exactly; -2 when none does, a
// value plot_choice_state never takes as an entry.
int32_t find_menu_entry_by_name(InstanceBlockHeader* block, int32_t id, const char* name,
                                int32_t length) {
    const char* title;
    int32_t n;
    for (int32_t p = -1;
         enumerate_menu(block, id, kFigureList, &p, &title, &n, nullptr, nullptr) == 0;)
        if (title != nullptr && n == length && std::memcmp(title, name, size_t(n)) == 0) return p;
    return -2;
}

int next_list_entry(InstanceBlockHeader* block, int32_t id, int32_t list, int32_t* position,
                    bool* uses_param) {
    const char* title = nullptr;
    int32_t n = 0;
    // Separators and submenu ends come back with no title, so the loop passes over them to the
    // next entry.
    do {
        if (int st = enumerate_menu(block, id, list, position, &title, &n, nullptr, nullptr))
            return st;
    } while (title == nullptr);
    int32_t header = 0;
    find_instance_header(block, id, &header);
    if (uses_param) *uses_param = entry_uses_param(block, header + *position);
    return 0;
}

int call_menu_flags(InstanceBlockHeader** block_ref, int32_t id, const char* text, int32_t length) {
    InstanceBlockHeader* block = *block_ref;
    int32_t header;
    if (find_instance_record(block, id) == nullptr || find_instance_header(block, id, &header) != 0)
        return ST_VK_NO_INSTANCE;
    // Word 3 of the header names the library holding `_menuFlags`; 0 means there is none.
    if (record_length(block, header) < 4 || record_words(block)[header + 3] == 0)
        return ST_UNDEFINED_FUNCTION;
    if (engine_busy(block)) return ST_VK_NOT_NOW;
    EngineContext* ctx = block_engine(block);
    leave_frames(ctx, 0);
    const int32_t mark = stack_mark(ctx);
    int nargin = 0;
    int st;
    // A failed push drops what it pushed; when the status asks for a bigger block and the block
    // grows, the push is retried on the moved block.
    while ((st = push_menu_flag_inputs(*block_ref, id, text, length, &nargin)) != 0) {
        stack_drop_to(block_engine(*block_ref), mark);
        if (!status_asks_block_growth(st) || !grow_instance_block(block_ref, st)) return st;
    }
    block = *block_ref;
    ctx = block_engine(block);
    // Builtins that `_menuFlags` runs find this instance through the environment; it is cleared
    // once the run ends.
    block->environment = BuiltinEnvironment{block, id, 0, 0};
    const int32_t library = record_words(block)[header + 3];
    const bool sandboxed = find_instance_record(block, id)->sandboxed != 0;
    // Three results are asked for, one per cached list; on success they stay on the stack for
    // store_menu_flags.
    st = finish_engine_run(block_ref,
                           run_in_library(ctx, "_menuFlags", library, nargin, 3, sandboxed));
    block = *block_ref;
    block->environment.instance_id = -1;
    if (st != 0) stack_drop_to(block_engine(block), mark);
    return st;
}

int store_menu_flags(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    int32_t header;
    if (r == nullptr || find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    const bool single = single_selected_subplot(block, id) >= 0;
    EngineContext* ctx = block_engine(block);
    // The first value popped from the top is the menu flags, then imports, then exports; each is
    // popped even when store_list stores nothing.
    for (const int32_t kind : {kMenuKind, kImportKind, kExportKind}) {
        store_list(block, r, header, kind, single);
        pop_top(ctx);
    }
    // Clearing VARS_CHANGED keeps the cache valid until the variables change again; REPAINT asks
    // for the instance to be drawn again.
    r->flags = (r->flags & ~uint32_t(VARS_CHANGED)) | REPAINT;
    block->environment.instance_id = -1;
    return 0;
}

uint8_t menu_entry_state(InstanceBlockHeader** block_ref, int32_t id, int32_t position,
                         uint32_t hash, const char* text, int32_t length) {
    InstanceBlockHeader* block = *block_ref;
    InstanceRecord* r = find_instance_record(block, id);
    int32_t header;
    if (r == nullptr || find_instance_header(block, id, &header) != 0) return 0;
    const int32_t p = header + position;
    // Positions that are not records, including the header, are enabled.
    if (position <= 0 || record_length(block, p) == 0) return kEntryEnabled;
    const int32_t kind = record_words(block)[p];
    if (kind == kLanguageKind)
        return kEntryEnabled | (position == r->current_language ? kEntryChecked : 0);
    if (kind != kMenuKind && kind != kImportKind && kind != kExportKind) return kEntryEnabled;
    uint32_t cached;
    std::memcpy(&cached, r->menu_state, sizeof cached);
    // The cache is stale when the variables changed or the stored hash differs from the caller's.
    if ((r->flags & VARS_CHANGED) || cached != hash) {
        const int st = call_menu_flags(block_ref, id, text, length);
        block = *block_ref;
        r = find_instance_record(block, id);
        // Busy: the cache answers as it stands.
        if (st != 0 && st != ST_VK_NOT_NOW) return kEntryEnabled;
        if (st == 0) {
            store_menu_flags(block, id);
            // The hash is stored only after a successful run, so a failed run tries again on the
            // next call.
            std::memcpy(r->menu_state, &hash, sizeof hash);
        }
    }
    const int32_t slot = entry_slot(block, header, p);
    if (slot < 0 || slot >= kMenuStateEntries) return kEntryEnabled;
    return state_cache(r, cache_list(kind))[slot];
}

uint8_t plot_choice_state(InstanceBlockHeader* block, int32_t id, int32_t entry) {
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return 0;
    const bool one = r->grid_rows == 1 && r->grid_columns == 1;
    const int64_t count = int64_t(r->grid_rows) * r->grid_columns;
    uint8_t state = 0;
    // Enabled when a selection exists, the grid is 1 x 1, or, in the free layout, there is room
    // for another subplot and the entry is not -2.
    if (r->selection != 0 || one || (r->free_layout && count < r->subplot_capacity && entry != -2))
        state = kEntryEnabled;
    // With the free layout and nothing selected no entry is checked.
    if (r->free_layout && r->selection == 0) return state;
    const int32_t k = single_selected_subplot(block, id);
    if (k >= 0 && r->subplots[k].figure_entry_pos == entry) state |= kEntryChecked;
    return state;
}
