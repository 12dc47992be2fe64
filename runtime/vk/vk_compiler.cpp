// The entry of the VK compiler and its exits: the header record, the
// charset line, the end of the file, the figure-script fallback, the plain
// library and the one rollback.
#include "runtime/vk/vk_compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/instance_view.h"
#include "runtime/vk/handler_decl.h"
#include "runtime/vk/vk_compile.h"
#include "runtime/vk/vk_records.h"

namespace {

constexpr int32_t kFirstOwnCode = 109;

// The removed charset line, as a range of the text.
struct Removed {
    int64_t at = 0;
    int64_t length = 0;
    int64_t line_end = -1; // where its line end begins
};

bool is_resource_error(int st) {
    return st == ST_VK_EXHAUSTED || st == ST_VK_PLOT_OVERFLOW || st == ST_VK_NO_MORE_NAME_SLOT ||
           st == ST_VK_FILE_MEMORY || st == ST_VK_TOO_MANY_VARS || st == ST_VK_VAR_TOO_LARGE;
}

int64_t line_end_length(const char* text, int64_t length, int64_t at) {
    if (at >= length) return 0;
    if (text[at] == '\r') return at + 1 < length && text[at + 1] == '\n' ? 2 : 1;
    return text[at] == '\n' ? 1 : 0;
}

// A "//" or "%" comment line "charset=..." among the first two lines.
Removed find_charset_line(const char* text, int64_t length) {
    int64_t start = 0;
    for (int line = 0; line < 2 && start < length; ++line) {
        int64_t end = start;
        while (end < length && text[end] != '\n' && text[end] != '\r')
            ++end;
        int64_t p = start;
        if (p + 1 < end && text[p] == '/' && text[p + 1] == '/')
            p += 2;
        else if (p < end && text[p] == '%')
            p += 1;
        else
            p = -1;
        if (p >= 0) {
            while (p < end && (text[p] == ' ' || text[p] == '\t'))
                ++p;
            if (end - p > 8 && std::memcmp(text + p, "charset=", 8) == 0)
                return Removed{start, end - start + line_end_length(text, length, end), end};
        }
        start = end + line_end_length(text, length, end);
    }
    return Removed{};
}

int header_record(VkCompile* s) {
    int32_t at;
    if (int st = vk_begin_record(s->block, kHeaderKind, &at)) return st;
    if (int st = vk_room(s->block, 10)) return st;
    int32_t* w = record_words(s->block) + s->block->record_fill;
    std::memset(w, 0, 40);
    w[0] = -1;
    if (s->name) std::memcpy(w + 2, s->name, strnlen(s->name, 32));
    s->block->record_fill += 10;
    vk_end_record(s->block, at);
    s->header = at;
    return 0;
}

// The text as parsed (without the charset line), as a text field.
int library_source_record(VkCompile* s, const Removed& removed) {
    const int64_t n = s->c.length - removed.length;
    const int64_t fstart =
        s->functions_start - (s->functions_start > removed.at ? removed.length : 0);
    int32_t at;
    if (int st = vk_begin_record(s->block, kSourceKind, &at)) return st;
    const int32_t head[] = {s->functions_seen ? int32_t(fstart) : 0,
                            s->functions_seen ? int32_t(s->functions_length) : 0,
                            s->functions_seen ? s->functions_line : 0};
    for (int32_t v : head)
        if (int st = vk_append_word(s->block, v)) return st;
    const int64_t words = 1 + (n + 4) / 4;
    if (int st = vk_room(s->block, words)) return st;
    int32_t* w = record_words(s->block) + s->block->record_fill;
    std::memset(w, 0, size_t(words) * 4);
    w[0] = int32_t(n);
    auto* bytes = reinterpret_cast<char*>(w + 1);
    std::memcpy(bytes, s->c.text, size_t(removed.at));
    std::memcpy(bytes + removed.at, s->c.text + removed.at + removed.length,
                size_t(s->c.length - removed.at - removed.length));
    s->block->record_fill += int32_t(words);
    vk_end_record(s->block, at);
    return 0;
}

// The source read through the "+readlib" hooks under the empty name
// straight into the library-source record [49][length][0][0][0][n][text]
// after the header, its charset line removed there.
int read_source_record(VkCompile* s) {
    InstanceBlockHeader* block = s->block;
    s->c = VkCursor{nullptr, 0, 0, 1};
    int32_t at;
    if (int st = vk_begin_record(block, kSourceKind, &at)) return st;
    for (int k = 0; k < 4; ++k)
        if (int st = vk_append_word(block, 0)) return st;
    char* text = reinterpret_cast<char*>(record_words(block) + block->record_fill);
    const int64_t room = (int64_t(record_region_words(block)) - block->record_fill) * 4;
    int64_t n = 0;
    int32_t first_line = 1;
    uint8_t sandboxed = 0;
    // The buffer is the record region: too small a one asks for a larger
    // region, not for a larger data stack.
    if (int st = read_source_text(block_engine(block), "", 0, {.library = true, .convert = true},
                                  text, room, &n, &first_line, &sandboxed))
        return st == ST_DATA_OVERFLOW ? ST_VK_FILE_MEMORY : st;
    const Removed removed = find_charset_line(text, n);
    if (removed.length > 0) {
        std::memmove(text + removed.at, text + removed.at + removed.length,
                     size_t(n - removed.at - removed.length));
        n -= removed.length;
    }
    // The NUL after the text needs a word the read may have filled.
    const int64_t words = (n + 4) / 4;
    if (int st = vk_room(block, words)) return st;
    std::memset(text + n, 0, size_t(words * 4 - n));
    record_words(block)[block->record_fill - 1] = int32_t(n);
    block->record_fill += int32_t(words);
    vk_end_record(block, at);
    s->source_record = at;
    s->sandboxed = sandboxed != 0;
    s->c = VkCursor{text, n, 0, 1};
    return 0;
}

int notify_variables(VkCompile* s) {
    const uint8_t* store = block_region(s->block, 4);
    int32_t code, count = 0;
    for (int32_t k = 0; var_store_var_at(k, s->id, store, false, &code) == 0; ++k) {
        if (code < kFirstOwnCode) continue;
        char name[kNameChars + 1] = "?";
        var_name_of_code(name, block_region(s->block, 3), code);
        if (int st = vk_notify(s->block, 0x85, 0, name, int(std::strlen(name)))) return st;
        ++count;
    }
    return vk_notify(s->block, 0x63, count, "$vkvar", 6);
}

int load_uses(VkCompile* s) {
    if (!s->library_declared) return 0;
    EngineContext* ctx = block_engine(s->block);
    int32_t cli;
    int st = declare_library("_cli", -1, ctx, true, &cli);
    if (st == 0) st = load_library_uses(s->use_length, ctx, 0, s->use_text, 1, false, false);
    if (st == 0) st = load_library_uses(s->use_length, ctx, cli, s->use_text, 1, false, false);
    if (st != 0 && !status_asks_block_growth(st)) vk_keep_library_error(ctx, st);
    return st;
}

int finish(VkCompile* s, const Removed& removed) {
    if (s->menu_depth != 0) return ST_VK_MISSING_ENDMENU;
    if (s->submenu_depth != 0) return ST_VK_MISSING_ENDSUBMENU;
    if (!s->instance) return ST_VK_NO_UNDO_SET;
    if (int st = vk_close_figure(s)) return st;
    int32_t* w = record_words(s->block);
    w[s->header + 2] = s->id;
    if (s->source_record < 0) {
        if (int st = library_source_record(s, removed)) return st;
    } else if (s->functions_seen) {
        w[s->source_record + 2] = int32_t(s->functions_start);
        w[s->source_record + 3] = int32_t(s->functions_length);
        w[s->source_record + 4] = s->functions_line;
    }
    if (int st = vk_finish_menu_flags(s)) return st;
    if (int st = notify_variables(s)) return st;
    if (int st = vk_notify(s->block, 0x2e, 0, nullptr, 0)) return st;
    if (int st = check_make_cycles(s->block, s->id)) return st;
    return load_uses(s);
}

int common_exit(VkCompile* s) {
    uint32_t* flags = instance_flags(s->block, s->id);
    InstanceRecord* r = find_instance_record(s->block, s->id);
    if (s->sandboxed && r && r->sandboxed != 1) {
        r->sandboxed = 1;
        if (flags) *flags |= VARS_CHANGED;
    }
    const int st = var_store_reset(s->id, block_region(s->block, 4));
    if (flags) *flags |= REDRAW;
    return st;
}

// The bytes a region lacks for the whole file, after a capacity code: what
// the failing step lacked, and what the statements compiled so far took
// of it scaled to the text still ahead, so that one growth carries the
// rest of the file. The names stay when the compilation rolls back; the
// records and the variables go.
void estimate_need(VkCompile* s, int st, int32_t names_before) {
    InstanceBlockHeader* block = s->block;
    int64_t lack = 0, taken = 0;
    if (st == ST_VK_FILE_MEMORY) {
        lack = block->grow_need;
        taken = 4 * int64_t(block->record_fill - s->rollback);
    } else if (st == ST_VK_NO_MORE_NAME_SLOT || st == ST_VK_TOO_MANY_VARS) {
        // The variables declared so far: names an earlier attempt added
        // stay, so their count alone would fall short after a retry.
        int32_t n = 0, code;
        if (s->instance)
            while (var_store_var_at(n, s->id, block_region(block, 4), false, &code) == 0)
                ++n;
        if (st == ST_VK_NO_MORE_NAME_SLOT) {
            const int32_t added = var_names_used(block_region(block, 3)) - names_before;
            lack = kNameSlotBytes;
            taken = kNameSlotBytes * int64_t(std::max(n, added));
        } else {
            lack = var_store_bytes_for(1);
            taken = var_store_bytes_for(n);
        }
    } else {
        return;
    }
    const int64_t done = s->c.pos > 0 ? s->c.pos : 1;
    const int64_t ahead = s->c.length > done ? s->c.length - done : 0;
    const double scaled = double(taken + lack) * double(ahead) / double(done);
    block->grow_need = lack + int64_t(std::min(scaled, double(INT32_MAX)));
}

int roll_back(VkCompile* s, int st) {
    // The engine's own codes (a handler that does not compile) get the VK
    // line too: the line inside the handler's text means nothing alone.
    if (st != 0)
        err_set_location(block_engine(s->block), st, s->error_line > 0 ? s->error_line : s->c.line);
    if (s->instance) {
        delete_instance_record(s->block, s->id);
        // The compilation never happened: a rerun in a grown block gets the
        // same id, so that instances keep the order of their files.
        if (s->block->next_instance_id == s->id + 1) s->block->next_instance_id = s->id;
    }
    s->instance = false;
    s->block->record_fill = s->rollback;
    return st;
}

int plain_library(VkCompile* s) {
    roll_back(s, 0);
    EngineContext* ctx = block_engine(s->block);
    const int st = load_library_source(ctx, 0, s->c.text, s->c.length, 1,
                                       s->block->sandbox_default != 0, false);
    if (st == 0 || st == ST_FUNCTION_NOT_FOUND) return ST_VK_NO_UNDO_SET;
    vk_keep_library_error(ctx, st);
    return st;
}

// A text that is no VK file but valid commands becomes a figure script,
// compiled now only to check it.
int figure_script(VkCompile* s, int32_t depth, const CodeLocation& location) {
    roll_back(s, 0);
    EngineContext* ctx = block_engine(s->block);
    if (int st = vk_notify(s->block, 0x88, 0, nullptr, 0)) return st;
    const int run = run_command_line(ctx, s->c.text, s->c.length);
    if (int st = vk_notify(s->block, 0x89, 0, nullptr, 0)) return st;
    if (run != 0 && run != ST_SUSPENDED) {
        if (status_asks_block_growth(run)) return run;
        // The check showed the error where it arose and committed it. The
        // text is neither a VK file nor commands: its error is the answer,
        // so that the host names the file with it. The line the check
        // reported is one of the command text: the error keeps none.
        err_set_location(ctx, run, -1);
        err_forget_line(ctx);
        return run;
    }
    leave_frames(ctx, depth);
    stack_drop_to(ctx, depth);
    restore_code_location(ctx, location);

    // The header and the script: [1][12][id][0][no name][52][n][text].
    if (int st = vk_room(s->block, 12 + 3 + (s->c.length + 4) / 4)) return st;
    const char* name = s->name;
    s->name = nullptr;
    header_record(s);
    s->name = name;
    if (int st = vk_ensure_instance(s)) return roll_back(s, st);
    int32_t at;
    vk_begin_record(s->block, kScriptKind, &at);
    vk_append_text(s->block, s->c.text, s->c.length);
    vk_end_record(s->block, at);
    InstanceRecord* r = find_instance_record(s->block, s->id);
    subplot_init(&r->subplots[0]);
    s->block->event.event_subplot = 0;
    s->block->event.valid = 0;
    r->first_run = 1;
    return common_exit(s);
}

} // namespace

int vk_ensure_instance(VkCompile* s) {
    if (s->instance) return 0;
    if (int st = create_instance_record(s->block, &s->id)) return st;
    reset_instance_view(s->block, s->id, true);
    s->instance = true;
    record_words(s->block)[s->header + 2] = s->id;
    return 0;
}

int vk_declare_library(VkCompile* s) {
    if (s->library_declared) return 0;
    char name[32] = "_VK_";
    int n = 4;
    for (const char* p = s->name; p && *p && *p != '.' && n < 31; ++p)
        name[n++] = vk_is_ident_char(*p) ? *p : '_';
    name[n] = 0;
    EngineContext* ctx = block_engine(s->block);
    if (int st = declare_library(name, n, ctx, true, &s->library)) {
        err_display(ctx, st, true);
        return st;
    }
    record_words(s->block)[s->header + 3] = s->library;
    s->use_length = std::snprintf(s->use_text, sizeof s->use_text, "use %s", name);
    s->library_declared = true;
    return 0;
}

int compile_vk_file(InstanceBlockHeader* block, const char* text, int64_t length, int32_t* id,
                    const char* name) {
    if (text != nullptr && length < 0) return ST_VK_SOURCE_UNAVAILABLE;
    EngineContext* ctx = block_engine(block);
    VkCompile s;
    s.block = block;
    s.name = name;
    s.rollback = block->record_fill;
    if (int st = header_record(&s)) return roll_back(&s, st);

    Removed removed;
    if (text == nullptr) {
        if (int st = read_source_record(&s)) return roll_back(&s, st);
    } else {
        const int64_t skip = length > 0 ? text_bom_length(ctx, text, length) : 0;
        s.c = VkCursor{text + skip, length - skip, 0, 1};
        removed = find_charset_line(s.c.text, s.c.length);
        // The charset line counts no line: the first is skipped, the
        // second's line end is not counted.
        if (removed.length > 0 && removed.at == 0) s.c.pos = removed.length;
        if (removed.length > 0 && removed.at > 0) s.c.uncounted = removed.line_end;
    }
    const int32_t depth = stack_mark(ctx);
    const CodeLocation location = code_location(ctx);
    const int32_t names_before = var_names_used(block_region(block, 3));
    block->grow_need = 0;

    int st = 0;
    for (;;) {
        vk_skip_blanks(&s.c);
        if (s.c.at_end()) break;
        if ((st = vk_statement(&s)) != 0) break;
    }
    if (st == kVkPlainLibrary) return plain_library(&s);
    if (st >= 10000 && !s.instance && !is_resource_error(st)) {
        st = figure_script(&s, depth, location);
        if (st == 0) *id = s.id;
        return st;
    }
    if (st == 0) st = finish(&s, removed);
    if (st != 0) estimate_need(&s, st, names_before);
    if (st != 0) {
        if (!s.instance && st == ST_VK_NO_UNDO_SET) {
            block->record_fill = s.rollback;
            return st;
        }
        return roll_back(&s, st);
    }
    *id = s.id;
    return common_exit(&s);
}

bool vk_text_is_blank(const char* text, int64_t length) {
    VkCursor c{text, length, 0, 1};
    vk_skip_blanks(&c);
    return c.at_end();
}
