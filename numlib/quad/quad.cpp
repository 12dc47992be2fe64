// quad: the integral of a real function between real limits, to a relative
// tolerance. Above the inputs (fun, a, b, tol, trace, p1..pr) lies the
// 1-by-16 QuadState (numlib/quad/simpson.h); each function value is a
// posted call fun(x, p1..pr).
#include <cmath>
#include <cstdio>

#include "numlib/optim/solver_calls.h"
#include "numlib/quad/level_trace.h"
#include "numlib/quad/quad.h"
#include "numlib/quad/simpson.h"
#include "numlib/trace/trace.h"

namespace {

// The state row holds field 0 for the input count, kQuadLayout's fields 1 to 10, tol at 11, trace
// at 12, and the check at 13 to 15.
constexpr int kStateSize = 16;
constexpr int kTol = 11;
constexpr int kTrace = 12;
// This is the input position of p1, the first extra argument, after fun, a, b, tol and trace
// (positions 0 to 4).
constexpr int kFirstExtra = 5;

// tol and trace: a real or single 1-by-1 value, [] for the default 0, or a
// 1-by-1 integer, char or logical value.
int read_setting(EngineContext* ctx, int depth, double* out) {
    // The value is tried as double, then as single, then as an integer array; the integer
    // attempt's status is returned when none fits.
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double* re;
    float* fre;
    void* data;
    int size;
    uint8_t is_unsigned;
    // [] has count 0 and leaves *out alone, so the caller's default 0 stays.
    if (arg_get_ndarray(ctx, depth, &nd, dims, &count, &re, nullptr) == 0) {
        if (count > 1) return ST_BAD_SIZE;
        if (count == 1) *out = re[0];
        return 0;
    }
    if (arg_get_single_ndarray(ctx, depth, &nd, dims, &count, &fre, nullptr) == 0) {
        if (count > 1) return ST_BAD_SIZE;
        if (count == 1) *out = fre[0];
        return 0;
    }
    // The integer's bytes are assembled lowest first into bits.
    if (int st = arg_get_int_array(ctx, depth, &nd, dims, &count, &size, &is_unsigned, &data))
        return st;
    if (count != 1) return ST_BAD_SIZE;
    const auto* b = static_cast<const uint8_t*>(data);
    uint64_t bits = 0;
    for (int i = 0; i < size; ++i)
        bits |= uint64_t(b[i]) << (8 * i);
    // Unsigned and 64-bit values convert directly. A narrower signed one is shifted to the top and
    // back: a one-byte -1 (0xFF) is shifted left 56 and back to -1.
    if (is_unsigned || size == 8) {
        *out = is_unsigned ? double(bits) : double(int64_t(bits));
        return 0;
    }
    // Sign-extend the narrower signed widths.
    const int shift = 64 - 8 * size;
    *out = double(int64_t(bits << shift) >> shift);
    return 0;
}

int fresh_call(EngineContext* ctx, int n) {
    // Inputs are read by depth from the top: fun at n-1, a at n-2, b at n-3, tol at n-4, trace at
    // n-5.
    double tol = 0, trace = 0, a, b;
    if (n >= 4)
        if (int st = read_setting(ctx, n - 4, &tol)) return st;
    if (n >= 5)
        if (int st = read_setting(ctx, n - 5, &trace)) return st;
    if (int st = arg_get_real_scalar(ctx, n - 2, &a)) return st;
    if (int st = arg_get_real_scalar(ctx, n - 3, &b)) return st;
    // The mark lies below the state row, and unwind_to receives the post's status together with
    // it.
    const int32_t mark = stack_mark(ctx);
    double* s;
    if (int st = push_state_row(ctx, kStateSize, &s)) return st;
    s[0] = n;
    simpson_start(s, kQuadLayout, a, b);
    // The default tol 0, and anything below kSqrtEps, becomes kSqrtEps.
    s[kTol] = std::fmax(tol, kSqrtEps);
    // The levels cannot meet a finer tolerance: said, not done silently.
    if (tol > 0 && tol < kSqrtEps) {
        char line[96];
        std::snprintf(line, sizeof line, "Warning: quad tolerance %.3g raised to %.3g", tol,
                      kSqrtEps);
        trace_line(ctx, line);
    }
    s[kTrace] = trace != 0;
    // The first value requested is f(a).
    return unwind_to(ctx, mark, post_real(ctx, a, 1, n, kFirstExtra));
}

bool within(double v, double ref, double tol) {
    // The 1e-6 keeps a bound when ref is 0: with tol 1e-8, a zero reference passes only when |v|
    // <= 1e-14.
    return std::fabs(v - ref) <= (std::fabs(ref) + 1e-6) * tol;
}

// k is the count of results the posted call returned.
int recall(EngineContext* ctx, int k) {
    double y;
    if (int st = pop_real_result(ctx, k, &y)) return st;
    double* s = state_row(ctx, 0);
    // The pending abscissa is the x the value was taken at.
    if (!std::isfinite(y)) return simpson_refuse_value(ctx, s[kQuadLayout.x]);
    const int n = int(s[0]);
    const int level = int(s[kQuadLayout.level]);
    Cx sk, g;
    // Values go either to the off-grid check of a candidate or to the current level.
    if (simpson_checking(s, kQuadLayout)) {
        if (simpson_check_take(s, kQuadLayout, y, &g)) {
            sk = simpson_get(s, kQuadLayout, kQuadLayout.candidate);
            // The Gauss value must agree with the candidate S(k) to ten times tol.
            if (within(g.real(), sk.real(), kCheckSlack * s[kTol])) {
                if (int st = push_real(ctx, sk.real())) return st;
                // S(k) is pushed, and the n inputs and the state row beneath it are dropped.
                return stack_drop_below(ctx, 1, n + 1);
            }
            if (level >= kSimpsonLastLevel) return simpson_refuse_cap(ctx);
            if (s[kTrace] != 0) trace_level(ctx, level, sk);
            s = state_row(ctx, 0);
            simpson_next_level(s, kQuadLayout, sk);
        }
    } else if (simpson_take(s, kQuadLayout, y, &sk)) {
        // Only from level 4 on is S(k) compared with S(k-1) from s_prev. A pass starts the check
        // instead of returning at once.
        if (level >= kSimpsonFirstTest && within(sk.real(), s[kQuadLayout.s_prev], s[kTol])) {
            simpson_check_start(s, kQuadLayout, sk);
        } else {
            if (level >= kSimpsonLastLevel) return simpson_refuse_cap(ctx);
            if (s[kTrace] != 0) trace_level(ctx, level, sk);
            s = state_row(ctx, 0);
            simpson_next_level(s, kQuadLayout, sk);
        }
    }
    // Each branch that does not return has set the next abscissa in x.
    return post_real(ctx, s[kQuadLayout.x], 1, n, kFirstExtra);
}

} // namespace

// A non-negative nargin starts a call. A negative one resumes it with ~nargin results: for
// example, -2 gives 1.
int builtin_quad(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin >= 0) return fresh_call(ctx, nargin);
    return recall(ctx, ~nargin);
}
