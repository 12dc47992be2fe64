// deal, str2fun, fun2str, isfun and the call of an indexed function value.
#include "engine/corefun/funvalues.h"

#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/utf8.h"

namespace {

// The name starts at this offset in a reference's payload; str2fun writes the header and fun2str
// reads the length back from it.
constexpr int kRefHeaderBytes = 4; // i16 length, i16 calling library

// True only for a typed value of that block kind; the kind word is not compared for other classes.
bool typed_kind(const ValueDescriptor* d, int32_t kind) {
    return (d->flags & kClassBits) == VALUE_TYPED && d->kind == kind;
}

// The UTF-8 bytes of n units into out (kFunctionNameMax + 4 bytes); false
// when they pass kFunctionNameMax bytes (out then holds what fitted).
bool encode_name(const uint16_t* units, int32_t n, uint8_t* out, int* bytes) {
    *bytes = 0;
    int pos = 0;
    // The loop stops once pos passes kFunctionNameMax; out has 4 spare bytes, so a last character
    // of up to 4 UTF-8 bytes still fits.
    for (int32_t i = 0; i < n && pos <= kFunctionNameMax;) {
        const int used = utf8_put_char(&pos, out, units + i, n - i, kFunctionNameMax + 4);
        // No unit consumed counts as failure, so the loop cannot spin.
        if (used == 0) return false;
        i += used;
    }
    *bytes = pos > kFunctionNameMax ? kFunctionNameMax : pos;
    return pos <= kFunctionNameMax;
}

} // namespace

int core_deal(EngineContext* ctx, int nargin, int nargout) {
    // With nargout negative, deal() pushes a null value and any other call acts as for one output.
    if (nargout < 0) {
        if (nargin == 0) return push_null(ctx);
        nargout = 1;
    }
    if (nargin == 1) {
        if (nargout == 0) return stack_drop_below(ctx, 0, 1);
        // One input goes to every output: for three outputs it is duplicated twice.
        for (int k = 1; k < nargout; ++k)
            if (int st = stack_dup(ctx, 0, 1)) return st;
        return 0;
    }
    if (nargout > nargin) return ST_TOO_MANY_OUTPUTS;
    // deal(a, b, c) with two outputs drops c, then the reversal puts a, output 1, on top.
    stack_drop_below(ctx, 0, nargin - nargout);
    return stack_reverse(ctx, nargout);
}

int core_str2fun(EngineContext* ctx, int32_t context) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
    uint8_t name[kFunctionNameMax + 4];
    int bytes;
    if (!encode_name(units, n, name, &bytes))
        return err_format(ctx, ST_NAME_TOO_LONG, -1, 0, bytes, reinterpret_cast<char*>(name));
    void* data;
    // Header, name and a terminating 0: a 3-byte name needs 8 bytes.
    if (int st = push_block(ctx, kRefHeaderBytes + bytes + 1, BLOCK_FUNCTION_REF, &data)) return st;
    auto* p = static_cast<uint8_t*>(data);
    const int16_t head[2] = {int16_t(bytes), int16_t(context)};
    std::memcpy(p, head, sizeof head);
    std::memcpy(p + kRefHeaderBytes, name, size_t(bytes));
    p[kRefHeaderBytes + bytes] = 0;
    return stack_drop_below(ctx, 1, 1);
}

int core_fun2str(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    const char* text;
    int len;
    if (typed_kind(d, BLOCK_FUNCTION_REF)) {
        int16_t n;
        const auto* p = reinterpret_cast<const char*>(value_payload(ctx, 0));
        if (d->size < 1) return ST_WRONG_TYPE;
        std::memcpy(&n, p, 2);
        // The block size counts 8-byte words, so an n-byte name must fit in 4 + n <= 8 * size
        // before it is read.
        if (n < 0 || kRefHeaderBytes + int64_t(n) > 8 * int64_t(d->size)) return ST_WRONG_TYPE;
        text = p + kRefHeaderBytes;
        len = n;
    } else if (typed_kind(d, BLOCK_INLINE_FUNCTION)) {
        if (int st = arg_get_inline_function(ctx, 0, &text, &len, nullptr)) return st;
        if (len == 0) return ST_WRONG_TYPE;
    } else {
        return ST_WRONG_ARG_TYPE;
    }
    if (int st = push_string_utf8(ctx, len, text)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int core_isfun(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    const bool is_fun = typed_kind(d, BLOCK_INLINE_FUNCTION) || typed_kind(d, BLOCK_FUNCTION_REF);
    // The tested value is dropped below the logical result.
    if (int st = push_bool(ctx, is_fun)) return st;
    return stack_drop_below(ctx, 1, 1);
}
