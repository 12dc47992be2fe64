// The thread count OpenBLAS computes with. Its default, one thread per
// core of the machine, spins threads against each other and against other
// processes on a busy machine, so a solve that takes 0.1 s on one thread
// takes seconds. Before each call the group asks for the threads the
// process can use: one for small problems, else the cores of its affinity
// mask that other runnable work leaves free. OPENBLAS_NUM_THREADS, when
// set, is left in charge.
#pragma once

#include <cstdint>

namespace lapack {

// Below this many multiply-adds (m * n * k) a problem runs on one thread.
constexpr double kThreadedWork = 200.0 * 200.0 * 200.0;

// The count for a problem of `work` multiply-adds on `cores` cores of the
// affinity mask, `others` of which other runnable threads take.
int blas_threads_for(double work, int cores, double others);

// Sets OpenBLAS's count for a problem of m * n * k multiply-adds, unless
// OPENBLAS_NUM_THREADS is set or the library has no such setting.
void choose_blas_threads(int64_t m, int64_t n, int64_t k);

} // namespace lapack
