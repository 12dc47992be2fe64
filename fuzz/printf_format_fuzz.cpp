// Fuzz target of the printf engine: arbitrary format text with a choice of
// fixed argument values of every class.
//
// Input: a control byte, one byte per argument choosing its value, then the
// format. Control bits 0-2 give the number of arguments (0 to 7); bit 3
// reads the format as 16-bit units (little-endian pairs) instead of bytes;
// bit 4 formats as fprintf does (line feeds translated for a console whose
// line end is CR LF, the text encoded to bytes); bit 5 starts from a small
// block; bit 6 encodes the bytes as UTF-8 (else each unit's low byte). A call that answers a growth
// code must leave its inputs as they were: the target grows the block once and calls again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/builtins.h"
#include "engine/core/containers.h"
#include "engine/core/hooks.h"
#include "engine/core/numeric.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/core/utf8.h"
#include "engine/textio/printf.h"
#include "fuzz/fuzz_engine.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A console that owns descriptors 1 and 2, ends lines with CR LF and
// discards what it is given.
int console_write(EngineContext*, int fd, const char*, int, uintptr_t) {
    return fd == -1 || fd == 1 || fd == 2 ? 0 : ST_NOT_MY_DESCRIPTOR;
}

const BuiltinRecord kConsole[] = {
    {handler_address(console_write), 0, 0, "+write", NEWLINE_CRLF, 0, 0, 0},
    {},
};

int push_doubles(EngineContext* ctx, int32_t m, int32_t n, std::vector<double> re,
                 std::vector<double> im = {}) {
    double* r;
    double* i = nullptr;
    if (int st = push_matrix(ctx, m, n, &r, im.empty() ? nullptr : &i)) return st;
    std::memcpy(r, re.data(), re.size() * 8);
    if (i) std::memcpy(i, im.data(), im.size() * 8);
    return 0;
}

template <class T> int push_ints(EngineContext* ctx, std::vector<T> xs) {
    const int32_t dims[2] = {1, int32_t(xs.size())};
    void* p;
    if (int st = push_int_array(ctx, 2, dims, int(sizeof(T)), T(-1) > T(0), &p)) return st;
    std::memcpy(p, xs.data(), xs.size() * sizeof(T));
    return 0;
}

int push_units(EngineContext* ctx, const std::vector<uint16_t>& units) {
    const int32_t dims[2] = {units.empty() ? 0 : 1, int32_t(units.size())};
    uint16_t* p;
    if (int st = push_char_array(ctx, 2, dims, &p)) return st;
    if (!units.empty()) std::memcpy(p, units.data(), units.size() * 2);
    return 0;
}

int push_choice(EngineContext* ctx, uint8_t choice) {
    switch (choice % 20) {
    case 0:
        return push_real(ctx, 3.25);
    case 1:
        return push_real(ctx, -2.5);
    case 2:
        return push_doubles(ctx, 1, 3, {1, 2, 3});
    case 3:
        return push_doubles(ctx, 2, 2, {1e300, kNaN, -kInf, -0.0});
    case 4:
        return push_complex(ctx, 1, 2);
    case 5:
        return push_doubles(ctx, 1, 2, {1, kNaN}, {-2, 0.5});
    case 6:
        return push_ints<int8_t>(ctx, {-5, 127});
    case 7:
        return push_ints<int32_t>(ctx, {std::numeric_limits<int32_t>::min()});
    case 8:
        return push_ints<uint64_t>(ctx, {std::numeric_limits<uint64_t>::max()});
    case 9:
        return push_ints<int64_t>(ctx, {std::numeric_limits<int64_t>::min(), 7});
    case 10:
        return push_units(ctx, {'a', 'b', '\n'});
    case 11: {
        const int32_t dims[2] = {1, 2};
        uint8_t* p;
        if (int st = push_logical_array(ctx, 2, dims, &p)) return st;
        p[0] = 1;
        p[1] = 0;
        return 0;
    }
    case 12:
        return push_empty(ctx);
    case 13: {
        const int32_t dims[2] = {1, 1};
        float* re;
        if (int st = push_single_ndarray(ctx, 2, dims, &re, nullptr)) return st;
        *re = 1.5f;
        return 0;
    }
    case 14:
        return push_real(ctx, 65.9);
    case 15:
        return push_real(ctx, 1e9); // a huge star width
    case 16:
        return push_empty_list(ctx);
    case 17:
        return push_real(ctx, 9223372036854775808.0);
    case 18:
        return push_units(ctx, {0x263A, 0, 0xD800});
    default:
        return push_units(ctx, {});
    }
}

int push_format(EngineContext* ctx, const uint8_t* data, size_t size, bool wide) {
    std::vector<uint16_t> units;
    if (wide) {
        for (size_t k = 0; k + 1 < size; k += 2)
            units.push_back(uint16_t(data[k] | data[k + 1] << 8));
    } else {
        units.assign(data, data + size);
    }
    return push_units(ctx, units);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const uint8_t control = data[0];
    const int args = control & 7;
    const bool wide = control & 8, as_fprintf = control & 16;
    if (size < size_t(1 + args)) return 0;

    // sprintf never asks the console, so both forms share the engines.
    auto setup = [](EngineContext* ctx) {
        if (register_builtin_table(ctx, kConsole) != 0) std::abort();
    };
    static FuzzEngine small(1 << 14, setup), normal(1 << 16, setup);
    FuzzEngine& engine = control & 32 ? small : normal;
    EngineContext* ctx = engine.restore();
    ctx->charset_encode_fn = control & 64 ? utf8_encode_chars : nullptr;
    const int32_t desc_before = ctx->desc_top;
    if (push_format(ctx, data + 1 + args, size - 1 - args, wide) != 0) return 0;
    for (int k = 0; k < args; ++k)
        if (push_choice(ctx, data[1 + k]) != 0) return 0;

    const int nargin = 1 + args;
    for (int attempt = 0;; ++attempt) {
        const Stacks before(ctx);
        const uint8_t* bytes = nullptr;
        int32_t count = -1;
        const int st =
            printf_format(ctx, nargin, as_fprintf, as_fprintf ? &bytes : nullptr, &count);
        if (st != 0) {
            if (!(Stacks(ctx) == before)) std::abort(); // a failure changed the inputs
            if ((st != ST_DATA_OVERFLOW && st != ST_STACK_OVERFLOW) || attempt > 0) return 0;
            if (engine.grow(engine.size() * 4, st) != 0) return 0;
            ctx = engine.ctx();
            continue;
        }
        if (as_fprintf) {
            if (ctx->desc_top != desc_before || count < 0) std::abort();
            // The bytes stay readable until the next push.
            volatile uint8_t sink = 0;
            for (int32_t k = 0; k < count; ++k)
                sink = sink ^ bytes[k];
            return 0;
        }
        uint16_t* units;
        int32_t n;
        if (ctx->desc_top != desc_before + 3 || arg_get_string16(ctx, 0, &units, &n) != 0 ||
            n != count)
            std::abort();
        return 0;
    }
}
