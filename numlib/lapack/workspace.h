// What every member of the lapack group shares besides the conversions:
// its scratch, laid out in the free part of the data stack, and the
// reading of LAPACK's INFO.
//
// A member adds up the room its arrays need (in 64 bits), checks it
// against the free data stack before it changes anything (3 when short),
// lays its arrays out from the start of the free area and hands whatever
// remains to LAPACK as the work array. It pushes its results only after
// LAPACK returned, where the arguments lay, which is below the scratch.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

namespace lapack {

// The largest count a LAPACK integer holds.
constexpr int64_t kMaxLapackInt = INT32_MAX;

// Arrays laid out one after another from the start of the free data stack.
class Workspace {
public:
    // The free data stack from its start; 3 when it has fewer than `bytes`
    // bytes (110 for a size no block can have).
    int open(EngineContext* ctx, int64_t bytes);
    // For `pushes` outputs that replace the arguments once LAPACK returned
    // and reach at most `gap` units past them: the room for the outputs'
    // descriptors and `doubles` doubles beyond the gap (1 or 3 when short),
    // opened with the gap taken.
    int open_over(EngineContext* ctx, int pushes, int64_t gap, int64_t doubles);
    double* take(int64_t doubles);
    int32_t* take_ints(int64_t count);
    // Everything that remains, as elements of `doubles_per` doubles (1 for
    // real work arrays, 2 for complex); *count receives their number,
    // capped at what a LAPACK integer holds.
    double* rest(int64_t doubles_per, int* count);

private:
    double* at_ = nullptr;
    int64_t left_ = 0;
};

// Bytes of the arrays: `doubles` doubles and `ints` 32-bit integers, each
// array of integers padded to 8 bytes (one array assumed).
inline int64_t scratch_bytes(int64_t doubles, int64_t ints) {
    return 8 * doubles + 8 * ((ints + 1) / 2);
}

// A LAPACK call is bracketed by begin_call and end_call: 108 when LAPACK
// reported a wrong argument (negative INFO, or a call of xerbla_), else 0.
// Arguments are built here, so this marks a fault of ours, never a
// success. begin_call sets the thread count for a problem of about
// m * n * k multiply-adds (blas_threads.h).
void begin_call(int64_t m, int64_t n, int64_t k);
int end_call(int info);

// True when every real and imaginary part of the n values is finite.
bool all_finite(const double* re, const double* im, int64_t n);

} // namespace lapack
