// A shared library of one constructor, which the dynamic loader runs after
// the C library's and before OpenBLAS's (it is linked after OpenBLAS, and
// the loader initialises the later of two independent libraries first).
// OpenBLAS starts its thread pool in its own constructor, one thread per
// core, and the idle threads spin on sched_yield for about 0.1 s: a cost
// to every start-up, also of runs that never multiply a matrix. So the
// library starts with one thread, and its idle threads sleep after 2^20
// cycles of spinning in place of 2^28; the variables the user did not set
// are taken back before main (blas_threads.cpp), and the first product that
// asks for more threads grows the pool.
#include <cstdlib>

// Which variables the constructor set: 1 OPENBLAS_NUM_THREADS, 2
// OPENBLAS_THREAD_TIMEOUT.
extern "C" {
__attribute__((visibility("default"))) int ozm_blas_start_set = 0;
}

namespace {

__attribute__((constructor)) void start_blas_single() {
    if (!std::getenv("OPENBLAS_NUM_THREADS") && setenv("OPENBLAS_NUM_THREADS", "1", 0) == 0)
        ozm_blas_start_set |= 1;
    if (!std::getenv("OPENBLAS_THREAD_TIMEOUT") && setenv("OPENBLAS_THREAD_TIMEOUT", "20", 0) == 0)
        ozm_blas_start_set |= 2;
}

} // namespace
