// Texts of function definitions registered by the host, searched by name.
// A definition begins at a line whose first word is `function`; its name
// follows the output list and `=`, if any, and may be "Class::name".
#include "engine/compiler/source_standin.h"

#include <cstring>

#include "engine/compiler/funtab.h"

namespace {

// One registered text: the library it serves and the caller's bytes, held by pointer.
struct SourceText {
    int32_t library;
    const char* text;
    int64_t length;
};

// Registered texts occupy the first g_text_count slots, with at most one per library. Clearing
// only resets the count.
constexpr int kMaxTexts = 16;
SourceText g_texts[kMaxTexts];
int g_text_count = 0;

bool is_ident(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Cursor {
    const char* text;
    int64_t end;
    int64_t pos;

    // Past the end, at() reads as a line end, so every scan stops there as it would at '\n'.
    // blanks() skips spaces, tabs and carriage returns but never a line end.
    char at(int64_t k = 0) const { return pos + k < end ? text[pos + k] : '\n'; }
    void blanks() {
        while (at() == ' ' || at() == '\t' || at() == '\r')
            ++pos;
    }
    // A name, possibly "Class::name": the class part goes to cls.
    bool name(const char** n, int64_t* n_len, const char** cls, int64_t* cls_len) {
        // For "Shape::area", cls is "Shape" and the name is "area". "Shape::" has an empty name
        // and fails. A plain name leaves cls null with length 0.
        const int64_t start = pos;
        while (is_ident(at()))
            ++pos;
        *cls = nullptr;
        *cls_len = 0;
        if (at() == ':' && at(1) == ':') {
            *cls = text + start;
            *cls_len = pos - start;
            pos += 2;
            const int64_t after = pos;
            while (is_ident(at()))
                ++pos;
            *n = text + after;
            *n_len = pos - after;
        } else {
            *n = text + start;
            *n_len = pos - start;
        }
        return *n_len > 0;
    }
};

// Lengths must agree first, and two empty names match even when one pointer is null, so a
// definition without a class matches only a search without one.
bool same(const char* a, int64_t a_len, const char* b, int b_len) {
    return a_len == b_len && (b_len == 0 || std::memcmp(a, b, size_t(b_len)) == 0);
}

// The header at the cursor (past `function`) names the function sought.
bool header_names(Cursor c, const char* name, int name_len, const char* cls, int cls_len) {
    // The cursor is taken by value, so find_definition's own cursor is untouched by this scan.
    c.blanks();
    if (c.at() == '[') {
        while (c.at() != ']' && c.at() != '\n')
            ++c.pos;
        ++c.pos;
        c.blanks();
        if (c.at() != '=') return false;
    }
    const char *n = nullptr, *k = nullptr;
    int64_t n_len = 0, k_len = 0;
    // "[a, b] = Shape::area(s)" skips the bracketed outputs and must then see '='. "y = f(x)"
    // reads y, then replaces it with f after the '='. "f(x)" keeps f.
    if (c.at() != '=') {
        if (!c.name(&n, &n_len, &k, &k_len)) return false;
        c.blanks();
    }
    if (c.at() == '=' && c.at(1) != '=') {
        ++c.pos;
        c.blanks();
        if (!c.name(&n, &n_len, &k, &k_len)) return false;
    }
    return same(n, n_len, name, name_len) && same(k, k_len, cls, cls_len);
}

// The position and line of the definition of cls::name in a text, or -1.
int64_t find_definition(const SourceText& t, const char* name, int name_len, const char* cls,
                        int cls_len, int32_t* line) {
    int32_t number = 1;
    // Lines are numbered from 1. A line counts when, after leading blanks, it starts with the word
    // function not followed by an identifier character, so "functions" does not count. The
    // returned position is the line start, before its blanks.
    for (int64_t start = 0; start < t.length; ++number) {
        Cursor c{t.text, t.length, start};
        c.blanks();
        if (c.pos + 8 <= t.length && std::memcmp(t.text + c.pos, "function", 8) == 0 &&
            !is_ident(c.at(8))) {
            c.pos += 8;
            if (header_names(c, name, name_len, cls, cls_len)) {
                *line = number;
                return start;
            }
        }
        const void* eol = std::memchr(t.text + start, '\n', size_t(t.length - start));
        // Without a further line end, start jumps to the length and the loop ends.
        start = eol ? static_cast<const char*>(eol) - t.text + 1 : t.length;
    }
    return -1;
}

} // namespace

int source_standin_register(int32_t library, const char* text, int64_t length) {
    int k = 0;
    // A library already registered keeps its slot and gets the new text. Otherwise the next free
    // slot is taken, and with all 16 in use the call fails and changes nothing.
    while (k < g_text_count && g_texts[k].library != library)
        ++k;
    if (k == kMaxTexts) return ST_TOO_LARGE;
    if (k == g_text_count) ++g_text_count;
    // A negative length is stored as 0, so such a text defines nothing.
    g_texts[k] = SourceText{library, text, length < 0 ? 0 : length};
    return ST_OK;
}

void source_standin_clear() {
    g_text_count = 0;
}

int load_function_source(int32_t index, EngineContext* ctx, char* buffer, int64_t capacity,
                         int64_t* length, int32_t* line) {
    // Index 0, and indexes at or past fun_count or fun_max, name no entry.
    if (index < 1 || index >= ctx->fun_count || index >= ctx->fun_max) return ST_UNDEFINED_NAME;
    const UserFunctionEntry* e = funtab_entry(ctx, index);
    if (!funtab_is_function(e)) return ST_UNDEFINED_NAME;
    const char *name, *cls = nullptr;
    int name_len, cls_len = 0;
    if (sym_name(ctx, e->name, &name, &name_len) != 0) return ST_UNDEFINED_NAME;
    if (e->cls != 0 && sym_name(ctx, e->cls, &cls, &cls_len) != 0) return ST_UNDEFINED_NAME;
    // Only texts registered for the library bits of the entry's flags are searched, in slot order,
    // and the first one defining the name wins.
    const int32_t library = int32_t(uint32_t(e->flags) & kFunLibraryMask);
    for (int k = 0; k < g_text_count; ++k) {
        const SourceText& t = g_texts[k];
        if (t.library != library) continue;
        const int64_t at = find_definition(t, name, name_len, cls, cls_len, line);
        if (at < 0) continue;
        // The copy runs from the definition to the end of its text with no terminator added, and
        // *length gives its size.
        if (t.length - at > capacity) return ST_DATA_OVERFLOW;
        std::memcpy(buffer, t.text + at, size_t(t.length - at));
        *length = t.length - at;
        return ST_OK;
    }
    return ST_SOURCE_NOT_FOUND;
}
