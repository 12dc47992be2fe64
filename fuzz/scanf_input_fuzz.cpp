// Fuzz target of the scanf engine (sscanf): arbitrary input text against an
// arbitrary format, which must end, stay inside the stacks, and leave its
// inputs as they were when it asks for room.
//
// Input: a control byte, the format's length in one byte, the format, then
// the text. Control bits 0-1 give the outputs asked for (1 to 3); bit 2
// starts from a small block; bit 3 reads the text as 16-bit units
// (little-endian pairs) instead of bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/textio/scanf.h"
#include "fuzz/fuzz_engine.h"

namespace {

int push_units(EngineContext* ctx, const uint8_t* p, size_t n, bool wide) {
    std::vector<uint16_t> units;
    if (wide) {
        for (size_t k = 0; k + 1 < n; k += 2)
            units.push_back(uint16_t(p[k] | (p[k + 1] << 8)));
    } else {
        units.assign(p, p + n);
    }
    const int32_t dims[2] = {units.empty() ? 0 : 1, int32_t(units.size())};
    uint16_t* out;
    if (int st = push_char_array(ctx, 2, dims, &out)) return st;
    if (!units.empty()) std::memcpy(out, units.data(), units.size() * 2);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const uint8_t control = data[0];
    const int nargout = 1 + (control & 3) % 3;
    const size_t format_len = std::min<size_t>(data[1], size - 2);
    static FuzzEngine small(1 << 14, [](EngineContext*) {}), normal(1 << 16, [](EngineContext*) {});
    FuzzEngine& engine = control & 4 ? small : normal;
    EngineContext* ctx = engine.restore();
    const int32_t desc_before = ctx->desc_top;
    if (push_units(ctx, data + 2 + format_len, size - 2 - format_len, control & 8) != 0) return 0;
    if (push_units(ctx, data + 2, format_len, false) != 0) return 0;
    for (int attempt = 0;; ++attempt) {
        const Stacks before(ctx);
        const int st = core_sscanf(ctx, nargout);
        if (st == 0) {
            if (ctx->desc_top != desc_before + 3 * nargout) std::abort();
            return 0;
        }
        if (!(Stacks(ctx) == before)) std::abort(); // a failure changed the inputs
        if (st != ST_DATA_OVERFLOW || attempt > 0) return 0;
        if (engine.grow(engine.size() * 4, st) != 0) return 0;
        ctx = engine.ctx();
    }
}
