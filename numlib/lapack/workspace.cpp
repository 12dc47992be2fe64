// The scratch layout of the lapack group, the INFO check and the project's
// xerbla_, which records an argument error instead of printing or ending
// the process.
#include "numlib/lapack/workspace.h"

#include <algorithm>
#include <cmath>

#include "numlib/lapack/blas_threads.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/linalg/linalg_util.h"

namespace {

// Set by xerbla_; the interpreter runs on one thread, and LAPACK calls
// xerbla_ on the caller's thread before any worker starts.
int g_argument_error = 0;

} // namespace

extern "C" void xerbla_(const char*, const int* info, size_t) {
    g_argument_error = info && *info != 0 ? *info : -1;
}

namespace lapack {

int Workspace::open(EngineContext* ctx, int64_t bytes) {
    int64_t free = 0;
    void* start = nullptr;
    data_free_space(ctx, &free, &start);
    if (bytes < 0 || bytes > int64_t(INT32_MAX) * 8) return ST_TOO_LARGE;
    if (free < bytes) return ST_DATA_OVERFLOW;
    at_ = static_cast<double*>(start);
    left_ = free / 8;
    return 0;
}

int Workspace::open_over(EngineContext* ctx, int pushes, int64_t gap, int64_t doubles) {
    const int64_t bytes = scratch_bytes(gap + doubles, 0);
    if (int st = linalg::check_room(ctx, pushes, 0, bytes / 8 + 1)) return st;
    if (int st = open(ctx, bytes)) return st;
    take(gap);
    return 0;
}

double* Workspace::take(int64_t doubles) {
    double* p = at_;
    at_ += doubles;
    left_ -= doubles;
    return p;
}

int32_t* Workspace::take_ints(int64_t count) {
    return reinterpret_cast<int32_t*>(take((count + 1) / 2));
}

double* Workspace::rest(int64_t doubles_per, int* count) {
    *count = int(std::clamp<int64_t>(left_ / doubles_per, 0, kMaxLapackInt));
    return at_;
}

void begin_call(int64_t m, int64_t n, int64_t k) {
    choose_blas_threads(m, n, k);
    g_argument_error = 0;
}

int end_call(int info) {
    const bool wrong = info < 0 || g_argument_error != 0;
    g_argument_error = 0;
    return wrong ? ST_BAD_ARGUMENT : 0;
}

bool all_finite(const double* re, const double* im, int64_t n) {
    for (int64_t k = 0; k < n; ++k)
        if (!std::isfinite(re[k]) || (im && !std::isfinite(im[k]))) return false;
    return true;
}

} // namespace lapack
