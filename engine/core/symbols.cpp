// Interned symbols: length-prefixed names packed at the end of the code and
// symbol area, growing down. A SymbolId is the offset of a name's length byte
// from the end of the area, so ids survive moves and growth of the area.
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/symbols.h"
#include "engine/engine.h"

namespace {

constexpr int kMaxSymbolBytes = 32767;
constexpr int kMaxNameBytes = 255;

uint8_t* area_end(EngineContext* ctx) {
    return reinterpret_cast<uint8_t*>(ctx->code_base) + 2 * int64_t(ctx->code_units);
}

int name_length(const char* name, int len) {
    return len < 0 ? int(std::strlen(name)) : len;
}

} // namespace

int32_t sym_find(EngineContext* ctx, const char* name, int len) {
    if (name == nullptr) return 0;
    len = name_length(name, len);
    if (len <= 0 || len > kMaxNameBytes) return 0;
    uint8_t* end = area_end(ctx);
    uint8_t* p = end + ctx->sym_bytes;
    while (p < end) {
        int n = *p;
        if (n == len && std::memcmp(p + 1, name, size_t(n)) == 0) return int32_t(p - end);
        p += n + 1;
    }
    return 0;
}

int sym_intern(EngineContext* ctx, const char* name, int len, int max_len, int32_t* id) {
    if (name == nullptr) return ST_NULL_NAME;
    len = name_length(name, len);
    if (len == 0) return ST_NULL_NAME;
    // The length byte holds at most 255, whatever maximum the caller allows.
    if (len > max_len || len > kMaxNameBytes) return ST_NAME_TOO_LONG;
    int32_t found = sym_find(ctx, name, len);
    if (found != 0) {
        if (id) *id = found;
        return 0;
    }
    int64_t stored = -int64_t(ctx->sym_bytes);
    if (stored + len + 2 > kMaxSymbolBytes) return ST_SYMBOLS_TOO_LARGE;
    int64_t free_bytes = 2 * (int64_t(ctx->code_units) - ctx->code_used) - stored;
    if (free_bytes < len + 1) return ST_CODE_OVERFLOW;
    uint8_t* at = area_end(ctx) + ctx->sym_bytes - (len + 1);
    at[0] = uint8_t(len);
    std::memcpy(at + 1, name, size_t(len));
    ctx->sym_bytes -= len + 1;
    if (id) *id = ctx->sym_bytes;
    return 0;
}

int sym_name(EngineContext* ctx, int32_t id, const char** text, int* len) {
    // Ids come from code, value records and saved images: only ids that name
    // a length byte inside the store are read.
    if (id >= 0 || id < ctx->sym_bytes) return ST_INVALID_KEY;
    const uint8_t* p = area_end(ctx) + id;
    int n = *p;
    if (n == 0 || id + 1 + n > 0) return ST_INVALID_KEY;
    if (text) *text = reinterpret_cast<const char*>(p + 1);
    if (len) *len = n;
    return 0;
}

SymbolText symbol_text(EngineContext* ctx, int32_t symbol) {
    SymbolText s;
    s.found = sym_name(ctx, symbol, &s.text, &s.len) == 0;
    if (!s.found) s = SymbolText{};
    return s;
}

int32_t sym_known(const EngineContext* ctx, KnownSymbol name) {
    switch (name) {
    case KnownSymbol::dim:
        return ctx->sym_dim;
    case KnownSymbol::fd:
        return ctx->sym_fd;
    case KnownSymbol::id:
        return ctx->sym_id;
    case KnownSymbol::tol:
        return ctx->sym_tol;
    case KnownSymbol::type:
        return ctx->sym_type;
    case KnownSymbol::subs:
        return ctx->sym_subs;
    case KnownSymbol::throw_as_caller:
        return ctx->sym_throw_as_caller;
    }
    return 0;
}
