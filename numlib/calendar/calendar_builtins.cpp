// cal2julian and julian2cal. A Julian date is the day number at noon minus
// 0.5 plus the fraction of the day.
#include <algorithm>
#include <cmath>

#include "numlib/calendar/calendar.h"
#include "numlib/calendar/day_number.h"

namespace {

// Julian dates beyond 2^53 have no fraction of a day left.
constexpr double kTwo53 = 9007199254740992.0;

// An element of a date vector: truncated, and inside the int32 range.
int truncated_int(double v, int64_t* out) {
    int32_t n = 0;
    if (!double_is_i32(std::trunc(v), &n)) return ST_NON_INTEGER;
    *out = n;
    return 0;
}

// y, m, d, h, mi and s from a vector of 3 to 6 elements.
int read_vector(EngineContext* ctx, int64_t f[5], double* s) {
    if (!desc_is_plain(value_descriptor(ctx, 0))) return ST_WRONG_TYPE;
    int32_t rows = 0, cols = 0;
    double *re = nullptr, *im = nullptr;
    if (int st = arg_get_matrix(ctx, 0, &rows, &cols, &re, &im)) return st;
    const int64_t n = int64_t(rows) * cols;
    if (n < 3 || n > 6) return ST_BAD_SIZE;
    for (int64_t k = 0; k < 5 && k < n; ++k) {
        if (int st = truncated_int(re[k], &f[k])) return st;
    }
    *s = n == 6 ? re[5] : 0.0;
    return 0;
}

// The separate inputs, the last on top.
int read_scalars(EngineContext* ctx, int nargin, int64_t f[5], double* s) {
    int position = 0;
    if (nargin == 6) {
        if (int st = arg_get_real_scalar(ctx, position++, s)) return st;
    }
    for (int k = std::min(nargin, 5) - 1; k >= 0; --k) {
        int32_t n = 0;
        if (int st = arg_get_int_scalar(ctx, position++, false, &n)) return st;
        f[k] = n;
    }
    return 0;
}

} // namespace

int builtin_cal2julian(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int64_t f[5] = {0, 0, 1, 0, 0};
    double s = 0;
    if (int st = nargin == 1 ? read_vector(ctx, f, &s) : read_scalars(ctx, nargin, f, &s))
        return st;
    const int64_t j = day_number(f[0], f[1], f[2]);
    const double jd = (double(f[3]) + (double(f[4]) + s / 60) / 60) / 24 + (double(j) - 0.5);
    if (int st = push_real(ctx, jd)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_julian2cal(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    double jd = 0;
    if (int st = as_overload(arg_get_real_scalar(ctx, 0, &jd))) return st;
    if (!(std::fabs(jd) < kTwo53)) return ST_OUT_OF_RANGE;
    int64_t j = 0;
    double_to_i64(std::floor(jd + 0.5), &j);
    const double secs = ((jd - double(j)) + 0.5) * 86400;
    const CivilDate date = civil_date(j);
    // Seconds that round to 60 stay 60, not carried into the minutes.
    const double v[6] = {double(date.year),
                         double(date.month),
                         double(date.day),
                         std::floor(secs / 3600),
                         std::floor(std::fmod(secs / 60, 60)),
                         std::floor(std::fmod(secs, 60) * 10000 + 0.5) * 0.0001};
    if (nargout <= 1) {
        double* row = nullptr;
        if (int st = push_matrix(ctx, 1, 6, &row, nullptr)) return st;
        std::copy(v, v + 6, row);
        return stack_drop_below(ctx, 1, nargin);
    }
    for (int k = nargout - 1; k >= 0; --k) {
        if (int st = push_real(ctx, v[k])) {
            stack_drop_below(ctx, 0, nargout - 1 - k);
            return st;
        }
    }
    return stack_drop_below(ctx, nargout, nargin);
}
