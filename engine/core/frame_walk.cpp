// Read-only walks over call frames and the user-function table.
//
// Where a frame keeps its local names (word names_at): 0 with inner names,
// after the frame's slot words; above 0, in a compiled function's header,
// the first name lying that many 16-bit units after the code origin; below
// -1, in an inline function's code on the data stack, the first name lying
// minus that many bytes after its base. Names are 32 bytes each, in the
// order of the local slots.
#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/context.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/names.h"
#include "engine/core/symbols.h"

namespace {

// A run of memory that names may lie in.
struct Area {
    // base and bytes bound every name read here: a name is returned only when all kName32 of its
    // bytes lie inside the area.
    const uint8_t* base;
    int64_t bytes;
};

// Local `index`'s name in the names starting at byte offset `at` of the area.
const char* name_in_area(const Area& a, int64_t at, int32_t index) {
    // The name's byte offset; with at = 64 and index 2 it is 64 + 2 * 32 = 128, and the area must
    // then hold at least 160 bytes.
    const int64_t name_at = at + int64_t(kName32) * index;
    // A negative start or a name running past the end gives null rather than a pointer outside the
    // area.
    if (at < 0 || name_at + kName32 > a.bytes) return nullptr;
    return reinterpret_cast<const char*>(a.base + name_at);
}

// Appends n bytes, cut to keep one byte of the cap free for the terminator.
void append(char* dst, int cap, int* pos, const char* text, int n) {
    // Clamps n to the room left; with cap 10 and pos 7 at most 2 bytes are copied, keeping dst[9]
    // for the terminator, and a pos at cap - 1 copies nothing.
    n = std::max(0, std::min(n, cap - 1 - *pos));
    std::memcpy(dst + *pos, text, size_t(n));
    *pos += n;
}

// A symbol that symbol_text does not find adds nothing.
void append_symbol(EngineContext* ctx, char* dst, int cap, int* pos, int32_t symbol) {
    const SymbolText s = symbol_text(ctx, symbol);
    if (s.found) append(dst, cap, pos, s.text, s.len);
}

} // namespace

const int32_t* frame_at(const EngineContext* ctx, int32_t f) {
    // All header words must lie below desc_top before any of them is read.
    if (f < 0 || int64_t(f) + kFrameHeaderWords > ctx->desc_top) return nullptr;
    return ctx->desc_base + f;
}

int32_t frame_previous(const EngineContext* ctx, int32_t f) {
    const int32_t* w = frame_at(ctx, f);
    // A link of 0 or less ends the chain, and so does a link that leads outside the stack.
    if (w == nullptr || w[FRAME_LINK] <= 0) return -1;
    const int32_t previous = f - w[FRAME_LINK];
    return frame_at(ctx, previous) ? previous : -1;
}

int32_t frame_with_locals(const EngineContext* ctx) {
    // Walks back along the links; the base frame is taken even when it has no locals.
    for (int32_t f = ctx->frame; const int32_t* w = frame_at(ctx, f); f = frame_previous(ctx, f))
        if (w[FRAME_LOCAL_COUNT] >= 1 || w[FRAME_CALLER_KIND] == FRAME_KIND_BASE) return f;
    return -1;
}

int32_t frame_of_variables(const EngineContext* ctx) {
    // Besides frames with locals and the base frame, this also stops at a frame whose
    // FRAME_CUR_FUNCTION is 0 or above, even without locals.
    for (int32_t f = ctx->frame; const int32_t* w = frame_at(ctx, f); f = frame_previous(ctx, f))
        if (w[FRAME_LOCAL_COUNT] >= 1 || w[FRAME_CALLER_KIND] == FRAME_KIND_BASE ||
            w[FRAME_CUR_FUNCTION] >= 0)
            return f;
    return -1;
}

const char* local_names_of_frame(int32_t index, EngineContext* ctx) {
    const int32_t f = frame_with_locals(ctx);
    const int32_t* w = frame_at(ctx, f);
    if (w == nullptr || index < 0) return nullptr;
    const int32_t inner = w[FRAME_INNER_NAMES];
    // Frames with inner names may hold more slots than locals, so the larger count bounds the
    // index.
    if (index >= std::max(w[FRAME_LOCAL_COUNT], inner)) return nullptr;

    const int64_t names_at = w[FRAME_NAMES_AT];
    if (names_at == 0) {
        // Inner names follow the header and the inner slot words, 8 words per name, and the whole
        // run must lie below desc_top.
        if (inner <= 0 || int64_t(f) + kFrameHeaderWords + 9 * int64_t(inner) > ctx->desc_top)
            return nullptr;
        return reinterpret_cast<const char*>(w + kFrameHeaderWords + inner) + kName32 * index;
    }
    if (names_at > 0) {
        const int16_t* origin = code_origin(ctx);
        // names_at counts 16-bit units from the code origin, so both the offset and the area's
        // length are doubled into bytes.
        const int64_t code_units = int64_t(ctx->code_used) - int64_t(ctx->fun_max) * 8;
        Area code{reinterpret_cast<const uint8_t*>(origin), 2 * code_units};
        return name_in_area(code, 2 * names_at, index);
    }
    if (names_at < -1) {
        Area data{reinterpret_cast<const uint8_t*>(ctx->data_base), 8 * int64_t(ctx->data_top)};
        return name_in_area(data, -names_at, index);
    }
    // A names_at of -1 gives no names.
    return nullptr;
}

bool in_function_frame(EngineContext* ctx) {
    const int32_t* w = frame_at(ctx, frame_with_locals(ctx));
    return w != nullptr && w[FRAME_CALLER_KIND] != FRAME_KIND_BASE;
}

bool in_hidden_function(EngineContext* ctx) {
    // While ignore_private is set, no function counts as hidden.
    if (ctx->ignore_private) return false;
    for (int32_t f = ctx->frame; const int32_t* w = frame_at(ctx, f); f = frame_previous(ctx, f)) {
        if (w[FRAME_CALLER_KIND] == FRAME_KIND_BASE) return false;
        const int32_t* e = function_entry(ctx, w[FRAME_CUR_FUNCTION]);
        // Only an entry whose first word is negative has a flags word in e[1] that is tested for
        // the hidden bit.
        if (e != nullptr && e[0] < 0 && (uint32_t(e[1]) & kFunctionHidden)) return true;
        // A caller kind of 0 ends the search: frames below it are not examined.
        if (w[FRAME_CALLER_KIND] == 0) return false;
    }
    return false;
}

const int32_t* function_entry(const EngineContext* ctx, int32_t index) {
    // An index must lie below both the entries in use and the table's capacity.
    if (index < 0 || index >= ctx->fun_count || index >= ctx->fun_max) return nullptr;
    return reinterpret_cast<const int32_t*>(ctx->code_base + 8 * int64_t(index));
}

int function_name_by_index(EngineContext* ctx, int32_t index, int* len, const char** text) {
    static const char kNone[] = "(none)";
    static const char kBase[] = "(base)";
    const char* name = kNone;
    int n = 6;
    if (index != -1) {
        const int32_t* e = function_entry(ctx, index);
        if (e == nullptr) return 121;
        // A negative first word is itself the name symbol, a zero first word keeps the name in
        // e[1], and any other entry passes 0, shown as (base) when symbol_text finds no text for
        // it.
        const int32_t symbol = e[0] < 0 ? e[0] : e[0] == 0 ? e[1] : 0;
        const SymbolText st = symbol_text(ctx, symbol);
        name = st.found ? st.text : kBase;
        n = st.found ? st.len : 6;
    }
    if (len) *len = n;
    if (text) *text = name;
    return 0;
}

int function_qualified_name(EngineContext* ctx, int32_t index, char* dst, int cap) {
    if (cap <= 0) return 0;
    int pos = 0;
    if (const int32_t* e = function_entry(ctx, index)) {
        if (e[0] < 0) {
            const uint32_t flags = uint32_t(e[1]);
            const int32_t library = int32_t(flags & kFunctionLibraryMask);
            const int32_t* lib = library > 0 ? function_entry(ctx, library) : nullptr;
            // The library is another entry whose first word is 0; its symbol in word 1 leads the
            // name, followed by a slash.
            if (lib != nullptr && lib != e && lib[0] == 0) {
                append_symbol(ctx, dst, cap, &pos, lib[1]);
                append(dst, cap, &pos, "/", 1);
                if (flags & kFunctionPrivate) append(dst, cap, &pos, ".", 1);
            }
            // A nonzero word 3 adds its symbol and :: before the function's name.
            if (e[3] != 0) {
                append_symbol(ctx, dst, cap, &pos, e[3]);
                append(dst, cap, &pos, "::", 2);
            }
        }
        int n = 0;
        const char* name = nullptr;
        function_name_by_index(ctx, index, &n, &name);
        append(dst, cap, &pos, name, n);
    }
    // append keeps pos at most cap - 1, so the terminator always fits.
    dst[pos] = 0;
    return pos;
}

int function_full_name(int* len, EngineContext* ctx, int32_t index, char* dst) {
    int n;
    // A negative index writes (none) without touching the table, whereas function_qualified_name
    // leaves an empty string for it.
    if (index < 0) {
        n = 0;
        append(dst, kFullNameBytes, &n, "(none)", 6);
        dst[n] = 0;
    } else {
        n = function_qualified_name(ctx, index, dst, kFullNameBytes);
    }
    if (len) *len = n;
    return 0;
}
