// base64encode, base64decode, base32encode and base32decode: the codecs run
// straight into the largest string buffer the free data stack holds, whose
// bytes then widen into the units of the result.
#include "engine/builtin.h"
#include "engine/textio/base64.h"
#include "engine/textio/byte_args.h"
#include "engine/textio/encodings.h"

int builtin_base64(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1) return ST_BAD_ARGUMENT;
    if (selector != 'e' && selector != 'd' && selector != 'E' && selector != 'D')
        return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 1, nullptr)) return st;
    const uint8_t* in;
    int64_t n;
    bool pushed;
    if (int st = arg_get_data_bytes(ctx, 0, &in, &n, &pushed)) return st;
    const int temporaries = pushed ? 1 : 0;
    int32_t units = -1;
    uint16_t* buffer;
    int st = push_string_buffer(ctx, &units, &buffer);
    if (st == 0) {
        // One byte per unit of the buffer, so that the widening fits in place.
        int64_t length = 0;
        BreakCheck check(ctx);
        st = base_codec(int(selector), in, n, reinterpret_cast<uint8_t*>(buffer), units, &length,
                        check);
        if (st != 0) {
            pop_top(ctx);
        } else {
            st = top_finish_string8(ctx, int32_t(length));
            if (st == 0) return stack_drop_below(ctx, 1, 1 + temporaries);
        }
    }
    stack_drop_below(ctx, 0, temporaries);
    return st;
}
