// fgetl and fgets, and the line reader they share with fscanf.
//
// A line that is not complete when the back-end has no more data yet (502)
// stays on the stacks: the byte buffer, and above it a marker holding the
// count read so far. The instruction runs again later, finds its marker on
// top and reads on behind those bytes, so nothing read is lost.
#include <algorithm>

#include "engine/builtin.h"
#include "engine/core/strings.h"
#include "engine/textio/files.h"

int arg_get_descriptor(EngineContext* ctx, int position, int* fd) {
    double x;
    if (int st = arg_get_real_scalar(ctx, position, &x)) return as_overload(st);
    int64_t v = -1;
    *fd = double_to_i64(x, &v) && v >= INT32_MIN && v <= INT32_MAX ? int(v) : -1;
    return 0;
}

int read_line_fd(EngineContext* ctx, int fd, bool strip, int64_t max, int reserve) {
    int32_t offset = 0;
    const bool resumed = value_is_marker64(ctx, 0, &offset) && offset >= 0;
    if (resumed) {
        pop_top(ctx);
    } else {
        int64_t free_bytes = 0;
        data_free_space(ctx, &free_bytes, nullptr);
        int32_t units = int32_t(std::min<int64_t>(free_bytes / (2 * reserve), INT32_MAX / 4));
        uint16_t* unused;
        if (units < 1) return ST_DATA_OVERFLOW;
        if (int st = push_string_buffer(ctx, &units, &unused)) return st;
        offset = 0;
    }
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
    auto* bytes = reinterpret_cast<char*>(units);
    // Half of the buffer at most, so that decoding the bytes finds room
    // behind them.
    int64_t limit = n;
    if (max >= 0) limit = std::min(limit, max);
    int got = 0;
    int st = 0;
    if (offset < limit) st = io_read(ctx, fd, bytes + offset, int(limit - offset), true, &got);
    if (st == ST_INPUT_NOT_READY) {
        if (int s = push_marker64(ctx, offset + std::max(got, 0))) {
            pop_top(ctx);
            return s;
        }
        return st;
    }
    if (st == ST_END_OF_FILE) {
        st = 0;
        got = 0;
    }
    if (st) {
        pop_top(ctx);
        return st;
    }
    int32_t count = offset + got;
    if (strip && count > 0 && bytes[count - 1] == '\n') --count;
    if (int s = top_bytes_to_string(ctx, count)) {
        pop_top(ctx);
        return s;
    }
    return 0;
}

namespace {

int line_body(EngineContext* ctx, int nargin, bool strip) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    // Resumed after 502: the buffer and the marker lie above the inputs.
    const int above = value_is_marker64(ctx, 0, nullptr) ? 2 : 0;
    int fd;
    if (int st = arg_get_descriptor(ctx, nargin - 1 + above, &fd)) return st;
    int64_t max = -1;
    if (nargin == 2) {
        double x;
        if (int st = arg_get_real_scalar(ctx, above, &x)) return as_overload(st);
        int64_t v = 0;
        if (x != INFINITY) max = double_to_i64(x, &v) ? std::max<int64_t>(v, 0) : 0;
    }
    if (int st = read_line_fd(ctx, fd, strip, max, 2)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

} // namespace

int core_fgetl(EngineContext* ctx, int nargin) {
    return line_body(ctx, nargin, true);
}

int core_fgets(EngineContext* ctx, int nargin) {
    return line_body(ctx, nargin, false);
}
