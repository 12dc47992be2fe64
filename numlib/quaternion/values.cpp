// Construction, the type test, text and display, conversion to double, the
// size queries and the dump hook of the quaternion class.
#include <cstring>

#include "numlib/quaternion/quaternion.h"

namespace {

// A double input of the constructor: its shape and real and imaginary parts.
struct Input {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t n;
    double* re;
    double* im;
};

// Returns the status of arg_get_ndarray unchanged; construct ignores it, since args_check has
// already checked the arguments.
int read_input(EngineContext* ctx, int position, Input* a) {
    return arg_get_ndarray(ctx, position, &a->ndims, a->dims, &a->n, &a->re, &a->im);
}

// Two inputs agree only when their dimension counts and every dimension are equal, so a 1x3 and a
// 3x1 input differ.
bool same_shape(const Input& a, const Input& b) {
    if (a.ndims != b.ndims) return false;
    for (int k = 0; k < a.ndims; ++k)
        if (a.dims[k] != b.dims[k]) return false;
    return true;
}

// Scalar and vector parts: the checks of the constructor's (s, v) form.
// *transposed tells that v's rows hold the vector parts of the elements.
int check_scalar_vector(const Input& s, const Input& v, bool* transposed) {
    *transposed = false;
    // The two-dimensional form: s must be a column or a scalar, and v must hold three values per
    // element of s. Their row counts must match unless s has a single row. For example, s of 4x1
    // with v of 4x3 passes and sets *transposed, since v has three columns.
    if (v.ndims <= 2) {
        if (s.ndims != 2 || s.dims[1] > 1) return ST_INCOMPATIBLE_SIZE;
        if (v.n != 3 * s.n) return ST_INCOMPATIBLE_SIZE;
        if (s.dims[0] != v.dims[0] && s.dims[0] != 1) return ST_INCOMPATIBLE_SIZE;
        *transposed = v.dims[1] == 3;
        return 0;
    }
    // Above two dimensions, v is s's shape with a last dimension of 3. For example, s of 2x2x2
    // needs v of 2x2x2x3. With *transposed false, construct reads component c of element k at c *
    // n + k.
    if (v.ndims != s.ndims + 1) return ST_INCOMPATIBLE_SIZE;
    if (v.dims[v.ndims - 1] != 3) return ST_BAD_SIZE;
    for (int k = 0; k < s.ndims; ++k)
        if (v.dims[k] != s.dims[k]) return ST_INCOMPATIBLE_SIZE;
    return 0;
}

// The constructor's inputs, checked, then the block filled. Nothing changes
// before the block is pushed.
int construct(EngineContext* ctx, int nargin) {
    // in[0] receives the first argument, which lies deepest, at position nargin - 1.
    Input in[4];
    for (int k = 0; k < nargin; ++k)
        read_input(ctx, nargin - 1 - k, &in[k]);
    bool transposed = false;
    if (nargin == 2)
        if (int st = check_scalar_vector(in[0], in[1], &transposed)) return st;
    if (nargin >= 3)
        for (int k = 1; k < nargin; ++k)
            if (!same_shape(in[0], in[k])) return ST_INCOMPATIBLE_SIZE;
    // Any status from here on comes from allocation, after every input check has passed.
    QuaternionView q;
    if (nargin == 0) {
        // No arguments give a single element with all four parts 0, from a block allocated with
        // zero dimensions.
        if (int st = quaternion_alloc(ctx, 0, nullptr, &q)) return st;
        q.w[0] = q.x[0] = q.y[0] = q.z[0] = 0;
        return 0;
    }
    // The block takes the first argument's shape; in the two-argument form that is the shape of s.
    if (int st = quaternion_alloc(ctx, in[0].ndims, in[0].dims, &q)) return st;
    // The allocation pushed the block, so each argument now sits one position deeper. The inputs
    // are read again so that their pointers are taken after the push.
    for (int k = 0; k < nargin; ++k)
        read_input(ctx, nargin - k, &in[k]);
    const int64_t n = q.n;
    double* parts[4] = {q.w, q.x, q.y, q.z};
    // All four parts start at 0, so a part that no input fills (w with three inputs, x for a real
    // single input) stays 0.
    for (double* p : parts)
        std::memset(p, 0, size_t(n) * 8);
    if (nargin == 1) {
        // A single input gives w from its real part and x from its imaginary part, when it has
        // one.
        std::memcpy(q.w, in[0].re, size_t(n) * 8);
        if (in[0].im) std::memcpy(q.x, in[0].im, size_t(n) * 8);
    } else if (nargin == 2) {
        std::memcpy(q.w, in[0].re, size_t(n) * 8);
        for (int c = 0; c < 3; ++c)
            for (int64_t k = 0; k < n; ++k)
                parts[c + 1][k] = in[1].re[transposed ? 3 * k + c : c * n + k];
    } else {
        // The inputs fill the last nargin parts: three inputs go to x, y and z (c + 1), four to w,
        // x, y and z.
        for (int c = 0; c < nargin; ++c)
            std::memcpy(parts[c + 4 - nargin], in[c].re, size_t(n) * 8);
    }
    // The block is left on top of the arguments; builtin_quaternion drops them below it.
    return 0;
}

// ---------------------------------------------------------------------------
// Text.

void element_text(EngineContext* ctx, BoundedText& t, const QuaternionView& q) {
    // Only element 0 is read; array_text calls this only for single elements.
    const double c[4] = {q.w[0], q.x[0], q.y[0], q.z[0]};
    const char* suffix[4] = {"", "i", "j", "k"};
    // When all four parts are 0, w is still written, so the text is never empty: 0 gives "0",
    // while 0 + 2i + 0j + 0k writes only x with suffix "i".
    const bool all_zero = c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0;
    bool first = true;
    for (int k = 0; k < 4; ++k) {
        // A NaN counts as not 0.
        if (c[k] == 0 && !(k == 0 && all_zero)) continue;
        // io_format_number takes an int position, so t.pos goes through an int and is written back
        // after the number.
        int pos = int(t.pos);
        io_format_number(ctx, t.dst, &pos, int(t.cap), c[k], !first);
        t.pos = pos;
        t.put(suffix[k]);
        first = false;
    }
}

// The text of a quaternion array in dst (at most size bytes); its length.
int array_text(EngineContext* ctx, const QuaternionView& q, char* dst, int size) {
    // CUT keeps the text within size bytes. The returned length counts only what was kept.
    BoundedText t{dst, size, BoundedText::CUT};
    if (q.n == 0) {
        t.put("empty quaternion array");
    } else if (q.n == 1) {
        element_text(ctx, t, q);
    } else {
        // More than one element gives the shape, for example "2x3 quaternion array", without the
        // values.
        for (int k = 0; k < q.ndims; ++k) {
            if (k > 0) t.put("x");
            t.number(q.dims[k]);
        }
        t.put(" quaternion array");
    }
    return int(t.pos);
}

// Pushes a scratch buffer as large as the free data stack allows with the
// text of the quaternion under it; *n receives the text's length.
int push_text(EngineContext* ctx, int32_t* n, uint8_t** bytes) {
    // A size of -1 lets push_byte_buffer pick the size and write it back.
    int32_t size = -1;
    if (int st = push_byte_buffer(ctx, &size, bytes)) return st;
    QuaternionView q;
    // The buffer is now on top, so the quaternion is at position 1. On failure the buffer is
    // popped again, leaving the stack as it was.
    if (int st = quaternion_get(ctx, 1, &q)) {
        pop_top(ctx);
        return st;
    }
    *n = array_text(ctx, q, reinterpret_cast<char*>(*bytes), size);
    return 0;
}

int push_size_scalar(EngineContext* ctx, int64_t v) {
    return push_real(ctx, double(v));
}

} // namespace

int builtin_quaternion(EngineContext* ctx, int nargin, int, uintptr_t) {
    QuaternionView q;
    // A single argument that is already a quaternion is the result as it stands; nothing is pushed
    // or dropped.
    if (nargin == 1 && quaternion_get(ctx, 0, &q) == 0) return 0;
    if (nargin < 0 || nargin > 4) return ST_WRONG_NARGIN;
    if (int st = args_check(ctx, nargin, "[AAAA")) return st;
    if (int st = construct(ctx, nargin)) return st;
    // Removes the nargin arguments under the new block, leaving the block as the only result.
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_isquaternion(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = push_bool(ctx, quaternion_get(ctx, 0, &q) == 0)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_q2str(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return as_overload(st);
    int32_t n;
    uint8_t* bytes;
    if (int st = push_text(ctx, &n, &bytes)) return st;
    // Turns the buffer on top into a string of its first n bytes; the drop then removes the
    // quaternion under it.
    if (int st = top_finish_string8(ctx, n)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_quaternion_disp(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return as_overload(st);
    int32_t n;
    uint8_t* bytes;
    if (int st = push_text(ctx, &n, &bytes)) return st;
    // Writes the text and a newline to stream 1. The buffer is popped in every case, but the
    // quaternion is popped only on success.
    int st = io_write(ctx, 1, reinterpret_cast<const char*>(bytes), n);
    if (st == 0) st = io_write_newline(ctx, 1);
    pop_top(ctx);
    if (st) return st;
    pop_top(ctx);
    return 0;
}

int quaternion_push_components(EngineContext* ctx, int position, int first, int count) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, position, &q)) return st;
    // The result needs one dimension more than the quaternion, for the components.
    if (q.ndims > kMaxDims - 1) return ST_TOO_LARGE;
    // A column includes a scalar. A scalar gives a count x 1 result, a column of m gives m x
    // count, and any other shape gets count appended as a last dimension (2x3 with count 4 gives
    // 2x3x4).
    const bool column = q.ndims == 2 && q.dims[1] <= 1;
    int32_t dims[kMaxDims];
    int nd = q.ndims + 1;
    std::memcpy(dims, q.dims, sizeof dims);
    if (column) {
        nd = 2;
        dims[0] = q.n == 1 ? count : q.dims[0];
        dims[1] = q.n == 1 ? 1 : count;
    } else {
        dims[q.ndims] = count;
    }
    double* re;
    if (int st = push_ndarray(ctx, nd, dims, &re, nullptr)) return st;
    // An empty quaternion leaves the pushed array unfilled.
    if (re == nullptr || q.n == 0) return 0;
    // The pushed array moved the quaternion to position + 1, so its parts are read again from
    // there.
    quaternion_get(ctx, position + 1, &q);
    const double* parts[4] = {q.w, q.x, q.y, q.z};
    // Components first through first + count - 1 are copied, so first must be at most 4 - count.
    for (int c = 0; c < count; ++c)
        for (int64_t k = 0; k < q.n; ++k)
            // A column gives one row per element; otherwise one page per
            // component.
            re[column ? count * k + c : c * q.n + k] = parts[first + c][k];
    return 0;
}

int builtin_quaternion_double(EngineContext* ctx, int, int, uintptr_t) {
    if (int st = quaternion_push_components(ctx, 0, 0, 4)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_quaternion_counts(EngineContext* ctx, int, int, uintptr_t selector) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    int64_t v;
    switch (selector) {
    // 'l' is the largest dimension (0 with no dimensions), 'd' the number of dimensions and 'e'
    // the element count. For 2x5 they give 5, 2 and 10.
    case 'l':
        v = 0;
        for (int k = 0; k < q.ndims; ++k)
            v = q.dims[k] > v ? q.dims[k] : v;
        break;
    case 'd':
        v = q.ndims;
        break;
    case 'e':
        v = q.n;
        break;
    default:
        return ST_ILLEGAL;
    }
    if (int st = push_size_scalar(ctx, v)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_quaternion_isempty(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 0, &q)) return st;
    if (int st = push_bool(ctx, q.n == 0)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_quaternion_size(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    QuaternionView q;
    // The quaternion is the first argument; in the two-argument form the dimension number is on
    // top at position 0.
    if (int st = quaternion_get(ctx, nargin - 1, &q)) return st;
    if (nargin == 2) {
        int32_t k;
        if (int st = arg_get_int_scalar(ctx, 0, false, &k)) return st;
        if (k < 1) return ST_BAD_DIMENSION;
        // A dimension past the last is 1, or 0 when the first dimension is 0. For 3x4, k = 3 gives
        // 1.
        const int64_t v = k <= q.ndims ? q.dims[k - 1] : (q.dims[0] > 0 ? 1 : 0);
        if (int st = push_size_scalar(ctx, v)) return st;
        return stack_drop_below(ctx, 1, 2);
    }
    // With two or more outputs only dims[0] and dims[1] are returned. dims[1] is pushed first, so
    // dims[0] ends on top.
    if (nargout >= 2) {
        if (int st = quaternion_check_room(ctx, 2, 2)) return st;
        push_size_scalar(ctx, q.dims[1]);
        push_size_scalar(ctx, q.dims[0]);
        return stack_drop_below(ctx, 2, 1);
    }
    double* re;
    // One output gives a 1 x ndims row of all dimensions.
    const int32_t dims[2] = {1, q.ndims};
    if (int st = push_ndarray(ctx, 2, dims, &re, nullptr)) return st;
    quaternion_get(ctx, 1, &q);
    for (int k = 0; k < q.ndims; ++k)
        re[k] = q.dims[k];
    return stack_drop_below(ctx, 1, 1);
}

int quaternion_dump(EngineContext* ctx, void* buffer, int size, int* count, uintptr_t) {
    *count = 0;
    QuaternionView q;
    if (int st = quaternion_get_dumped(ctx, &q)) return st;
    auto* out = static_cast<char*>(buffer);
    // One byte of size is kept back from the text.
    const int limit = size > 0 ? size - 1 : 0;
    BoundedText t{out, limit, BoundedText::CUT};
    int st = 0;
    // A non-scalar is written as reshape of the component rows with its dimensions appended, for
    // example "reshape(quaternion(w,x,y,z),[1,2])".
    t.put(q.n == 1 ? "quaternion(" : "reshape(quaternion(");
    const double* parts[4] = {q.w, q.x, q.y, q.z};
    for (int c = 0; c < 4 && st == 0; ++c) {
        if (c > 0) t.put(",");
        // The row is written as units into the free part of the buffer
        // behind the text, then narrowed onto its end.
        const int start = int(t.pos + 1) & ~1;
        const int32_t units = (limit - start) / 2;
        int32_t at = 0;
        if (units <= 0) {
            st = ST_DATA_OVERFLOW;
            break;
        }
        auto* wide = reinterpret_cast<uint16_t*>(out + start);
        st = dump_real_row_text(ctx, parts[c], q.n, wide, units, &at);
        // Unit k is read from start + 2k before any char is written at t.pos + k, and t.pos + k
        // never exceeds start + 2k, so no unread unit is overwritten. memcpy reads the unit
        // without a uint16_t access.
        for (int32_t k = 0; k < at && st == 0; ++k) {
            uint16_t u;
            std::memcpy(&u, out + start + 2 * k, 2);
            out[t.pos++] = char(u);
        }
    }
    if (st == 0) {
        t.put(")");
        if (q.n != 1) {
            t.put(",[");
            for (int k = 0; k < q.ndims; ++k) {
                if (k > 0) t.put(",");
                t.number(q.dims[k]);
            }
            t.put("])");
        }
        // Text that fills the whole limit may have been cut, so it counts as an overflow.
        if (t.pos >= limit) st = ST_DATA_OVERFLOW;
    }
    *count = int(t.pos);
    return st;
}
