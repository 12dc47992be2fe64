// OpenBLAS's thread count per call, from the cores the process may run on
// and the runnable work on them.
#include "numlib/lapack/blas_threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// OpenBLAS's own settings; weak, so another BLAS leaves them null.
extern "C" void openblas_set_num_threads(int) __attribute__((weak));
extern "C" int openblas_get_num_threads() __attribute__((weak));
extern "C" void openblas_read_env() __attribute__((weak));
extern "C" void blas_thread_shutdown_() __attribute__((weak));

namespace {

// OpenBLAS starts a pool of one thread per core in its load-time
// constructor, before any code of ours, and its idle threads spin on
// sched_yield for about 0.1 s after starting and after every call: a cost
// to every start-up, also of runs that never multiply a matrix. The
// executable's constructors run after the library's; this one (before the
// other constructors) stops the pool again at once, with one thread in use,
// and the first call that asks for more threads starts it again
// (choose_blas_threads). Idle threads sleep after 2^20 cycles of spinning
// in place of 2^28, unless the user set OPENBLAS_THREAD_TIMEOUT.
__attribute__((constructor(101))) void stop_blas_pool() {
    if (!openblas_set_num_threads || !openblas_read_env || !blas_thread_shutdown_) return;
    if (!std::getenv("OPENBLAS_THREAD_TIMEOUT") &&
        setenv("OPENBLAS_THREAD_TIMEOUT", "20", 0) == 0) {
        openblas_read_env();
        unsetenv("OPENBLAS_THREAD_TIMEOUT");
    }
    // A count the user set stays; the pool starts again at the first call.
    if (!std::getenv("OPENBLAS_NUM_THREADS")) openblas_set_num_threads(1);
    blas_thread_shutdown_();
}

// Reads up to size - 1 bytes of a small file into buf; false on failure.
bool read_small_file(const char* path, char* buf, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = read(fd, buf, size - 1);
    close(fd);
    if (got <= 0) return false;
    buf[got] = 0;
    return true;
}

// The threads of the whole system that are runnable now: the fourth field
// of /proc/loadavg, "running/total"; -1 when unknown.
int runnable_threads() {
    char buf[128];
    if (!read_small_file("/proc/loadavg", buf, sizeof buf)) return -1;
    const char* p = buf;
    for (int field = 0; field < 3 && p; ++field) {
        p = std::strchr(p, ' ');
        if (p) ++p;
    }
    if (!p) return -1;
    char* end = nullptr;
    const long running = std::strtol(p, &end, 10);
    return end != p && *end == '/' ? int(running) : -1;
}

// This process's threads that are runnable now (the caller and OpenBLAS's
// workers, which spin a while after each call).
int own_runnable_threads() {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return 1;
    int running = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char path[64], buf[512];
        if (size_t(snprintf(path, sizeof path, "/proc/self/task/%s/stat", entry->d_name)) >=
            sizeof path)
            continue;
        if (!read_small_file(path, buf, sizeof buf)) continue;
        // The state follows the command name's closing parenthesis.
        const char* close_paren = std::strrchr(buf, ')');
        if (close_paren && close_paren[1] == ' ' && close_paren[2] == 'R') ++running;
    }
    closedir(dir);
    return std::max(running, 1);
}

} // namespace

namespace lapack {

int blas_threads_for(double work, int cores, double others) {
    if (!(work >= kThreadedWork) || cores <= 1) return 1;
    const double free_cores = std::floor(double(cores) - std::max(others, 0.0));
    return int(std::clamp(free_cores, 1.0, double(cores)));
}

void choose_blas_threads(int64_t m, int64_t n, int64_t k) {
    if (!openblas_set_num_threads || !openblas_get_num_threads) return;
    if (std::getenv("OPENBLAS_NUM_THREADS")) return;
    const double work = double(m) * double(n) * double(k);
    int threads = 1;
    cpu_set_t mask;
    if (work >= kThreadedWork && sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int cores = CPU_COUNT(&mask);
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        const int all = runnable_threads();
        double others = 0;
        if (all >= 0 && online > 0) {
            // The load counts every core; the mask's share of it.
            others = double(all - own_runnable_threads()) * std::min(1.0, double(cores) / online);
        }
        threads = blas_threads_for(work, cores, others);
    }
    if (openblas_get_num_threads() != threads) openblas_set_num_threads(threads);
}

} // namespace lapack
