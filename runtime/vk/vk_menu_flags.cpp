// The `_enable` and `_checkmark` clauses of menu, import and export entries
// and the function `_menuFlags` generated from them. Its text is built in
// the largest free block of the graphics heap: the header in the first
// 4096 bytes (written last, padded with spaces), the body behind it. Every
// write is bounded by that block; a heap too small for the whole text asks
// region 1 to grow by what it lacks (10001), so that the file compiles
// again rather than losing its clauses.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/vk/vk_compile.h"

namespace {

constexpr int64_t kHeaderBytes = 4096;
constexpr int64_t kMinScratchBytes = 8192;
constexpr int32_t kFirstOwnCode = 109;
const char kListNames[3] = {'M', 'I', 'E'};

char* scratch(VkCompile* s) {
    return reinterpret_cast<char*>(graphics_heap_slots(block_region(s->block, 1), s->menu.slot));
}

// Appends to the body, bounded by the block, which may move between the
// appends.
void put(VkCompile* s, const char* text, int64_t n) {
    MenuFlags& m = s->menu;
    m.wanted += n;
    if (!m.building) return;
    BoundedText body{scratch(s) + kHeaderBytes, m.bytes - kHeaderBytes, BoundedText::WHOLE, m.body,
                     m.overflow};
    body.put(text, n);
    m.body = body.pos;
    m.overflow = body.full;
}

void put(VkCompile* s, const char* text) {
    put(s, text, int64_t(std::strlen(text)));
}

void take_scratch(VkCompile* s) {
    MenuFlags& m = s->menu;
    if (m.lists != 0) return; // taken at the first entry
    int32_t position = 0, capacity = 0;
    graphics_heap_walk(block_region(s->block, 1), true, &position, &capacity, nullptr);
    m.slot = position;
    m.bytes = capacity > 0 ? int64_t(capacity) * 8 : 0;
    m.building = m.bytes > kMinScratchBytes;
}

// A clause word at the cursor: 1 checkmark, 2 enable, 0 none.
int clause_at(const VkCursor& c, int64_t* n) {
    static const char* const kWords[] = {"_checkmark", ":checkmark", "_enable", ":enable"};
    for (int k = 0; k < 4; ++k) {
        const int64_t len = int64_t(std::strlen(kWords[k]));
        if (c.pos + len > c.length || std::memcmp(c.text + c.pos, kWords[k], size_t(len)) != 0)
            continue;
        if (vk_is_ident_char(c.peek(len))) continue;
        *n = len;
        return k < 2 ? 1 : 2;
    }
    return 0;
}

// "(" ... ")" with brackets and strings balanced: the text with its
// parentheses, or 10013.
int clause_text(VkCursor* c, const char** text, int64_t* n) {
    vk_skip_space(c);
    if (c->peek() != '(' || c->at_end()) return ST_VK_SYNTAX;
    const int64_t start = c->pos;
    int32_t depth = 0;
    char prev = '(';
    while (!c->at_end()) {
        const char ch = c->peek();
        if (vk_at_line_end(*c)) {
            vk_take_line_end(c);
            continue;
        }
        if (ch == '\'' && std::strchr("&*+,-/:;<=>\\^|~([{ ", prev) != nullptr) {
            for (++c->pos; !c->at_end() && !vk_at_line_end(*c); ++c->pos)
                if (c->peek() == '\'' && c->peek(1) != '\'')
                    break;
                else if (c->peek() == '\'')
                    ++c->pos;
            if (c->peek() != '\'') return ST_VK_SYNTAX;
        } else if (ch == '(' || ch == '[' || ch == '{') {
            ++depth;
        } else if (ch == ')' || ch == ']' || ch == '}') {
            if (--depth == 0) {
                ++c->pos;
                *text = c->text + start;
                *n = c->pos - start;
                return 0;
            }
        }
        prev = ch;
        ++c->pos;
    }
    return ST_VK_SYNTAX;
}

// "_X=[_r<from>;...;_r<rows>];" closing the list being written.
void close_list(VkCompile* s) {
    MenuFlags& m = s->menu;
    if (m.current < 0) return;
    const char head[] = {'_', kListNames[m.current], '=', '['};
    put(s, head, 4);
    for (int32_t k = m.list_from; k < m.rows; ++k) {
        char name[16];
        const int n = std::snprintf(name, sizeof name, "%s_r%d", k > m.list_from ? ";" : "", k);
        put(s, name, n);
    }
    put(s, "];");
}

// Opens the entry's list, or goes to its next row: 10047 for a list
// resumed after another one began. Each row is a statement of its own on
// the entry's line, so that an error in a clause names the user's line.
int open_row(VkCompile* s, int list, int32_t line) {
    MenuFlags& m = s->menu;
    const uint32_t open = 0x100u << (2 * list), closed = 0x200u << (2 * list);
    if (m.lists & closed) return ST_VK_MULTIPLE_DECL;
    put(s, ";");
    if (m.current != list) {
        if (m.current >= 0) m.lists |= 0x200u << (2 * m.current);
        close_list(s);
        m.lists |= open;
        m.current = list;
        m.list_from = m.rows;
        m.had_entry[list] = true;
    }
    for (; m.line < line; ++m.line)
        put(s, "\n");
    char name[16];
    put(s, name, std::snprintf(name, sizeof name, "_r%d=[", m.rows++));
    return 0;
}

int write_header(VkCompile* s) {
    char* h = scratch(s);
    const char* start = "function (_M,_I,_E)=_menuFlags(";
    int64_t at = int64_t(std::strlen(start));
    std::memcpy(h, start, size_t(at));
    const uint8_t* store = block_region(s->block, 4);
    bool first = true;
    int32_t code;
    for (int32_t k = 0; var_store_var_at(k, s->id, store, false, &code) == 0; ++k) {
        if (code < kFirstOwnCode) continue;
        char name[kNameChars + 1];
        if (var_name_of_code(name, block_region(s->block, 3), code) != 0)
            return ST_VK_VAR_NOT_FOUND;
        const int64_t n = int64_t(std::strlen(name)) + (first ? 0 : 1);
        if (at + n > kHeaderBytes) return -1;
        if (!first) h[at++] = ',';
        std::memcpy(h + at, name, std::strlen(name));
        at += int64_t(std::strlen(name));
        first = false;
    }
    const char* end = first ? "_xdatatype,_param)" : ",_xdatatype,_param)";
    const int64_t n = int64_t(std::strlen(end));
    if (at + n > kHeaderBytes) return -1;
    std::memcpy(h + at, end, size_t(n));
    std::memset(h + at + n, ' ', size_t(kHeaderBytes - at - n));
    return 0;
}

} // namespace

int vk_entry_clauses(VkCompile* s, int32_t kind) {
    const char* texts[3] = {nullptr, nullptr, nullptr}; // by clause kind
    int64_t lengths[3] = {0, 0, 0};
    int32_t line = 0;
    for (;;) {
        VkCursor probe = s->c;
        vk_skip_blanks(&probe);
        int64_t n = 0;
        const int clause = clause_at(probe, &n);
        if (clause == 0 || (clause == 1 && kind != kMenuKind)) break;
        if (line == 0) line = probe.line;
        probe.pos += n;
        if (int st = clause_text(&probe, &texts[clause], &lengths[clause])) return st;
        s->c = probe;
        s->menu.clauses = true;
    }
    take_scratch(s);
    const int list = kind == kMenuKind ? 0 : kind == kImportKind ? 1 : 2;
    if (int st = open_row(s, list, line > 0 ? line : s->c.line)) return st;
    // A clause over several lines is written on its first.
    const auto clause = [&](int k, const char* absent) {
        if (texts[k] == nullptr) {
            put(s, absent);
            return;
        }
        for (int64_t i = 0; i < lengths[k]; ++i)
            put(s, texts[k][i] == '\n' || texts[k][i] == '\r' ? " " : texts[k] + i, 1);
    };
    clause(2, "1");
    if (kind == kMenuKind) {
        put(s, ",");
        clause(1, "0");
    }
    put(s, "]");
    return 0;
}

int vk_finish_menu_flags(VkCompile* s) {
    MenuFlags& m = s->menu;
    if (!m.clauses) return 0;
    put(s, ";");
    close_list(s);
    put(s, "\n");
    for (int list = 0; list < 3; ++list) {
        if (m.had_entry[list]) continue;
        const char line[] = {'_', kListNames[list], '=', '[', ']', ';', '\n'};
        put(s, line, sizeof line);
    }
    if (!m.building || m.overflow) {
        // The whole text, its block's two slots and the smallest scratch.
        s->block->grow_need = std::max(kHeaderBytes + m.wanted + 16, kMinScratchBytes + 8);
        return ST_VK_PLOT_OVERFLOW;
    }
    const int st = write_header(s);
    if (st < 0) return 0; // a header over 4096 bytes: no function
    if (st != 0) return st;
    if (int st2 = vk_declare_library(s)) return st2;
    EngineContext* ctx = block_engine(s->block);
    const int loaded = load_library_source(ctx, s->library, scratch(s), kHeaderBytes + m.body, 1,
                                           s->block->sandbox_default != 0, false);
    if (loaded == 0) return 0;
    if (!status_asks_block_growth(loaded)) err_display(ctx, loaded, true);
    return loaded;
}
