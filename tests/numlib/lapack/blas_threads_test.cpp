// OpenBLAS's thread count: one thread for small problems, at most the
// cores of the affinity mask, fewer when other work keeps cores busy, and
// OPENBLAS_NUM_THREADS left in charge when set; no pool before a product
// asks for one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "numlib/lapack/blas_threads.h"

extern "C" void openblas_set_num_threads(int);
extern "C" int openblas_get_num_threads();

namespace {

// This process's threads.
int task_count() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// Counted before main, after the library's start-up.
const int tasks_at_start = task_count();

// The pool the library starts at load time is gone before main, and the
// first call that asks for threads starts it again.
TEST(BlasThreads, NoPoolUntilAProductAsks) {
    if (std::getenv("OPENBLAS_NUM_THREADS")) {
        // The tests pin one thread, which starts no pool: this test runs
        // again in a process without the setting.
        char self[4096];
        const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(len, 0);
        self[len] = 0;
        const std::string command = std::string("env -u OPENBLAS_NUM_THREADS '") + self +
                                    "' --gtest_filter=BlasThreads.NoPoolUntilAProductAsks";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    EXPECT_EQ(tasks_at_start, 1);
    openblas_set_num_threads(3);
    EXPECT_GE(task_count(), 3);
    openblas_set_num_threads(1);
}

TEST(BlasThreads, CountFromWorkCoresAndLoad) {
    struct Case {
        double work;
        int cores;
        double others;
        int threads;
    };
    const double big = 1000.0 * 1000.0 * 1000.0;
    const Case cases[] = {
        {100.0 * 100 * 100, 8, 0, 1}, // small: one thread
        {big, 8, 0, 8},               // quiet: every core of the mask
        {big, 8, 3, 5},               // three cores busy elsewhere
        {big, 8, 2.5, 5},             // a partly busy core counts as busy
        {big, 8, 8, 1},               // every core busy: one thread
        {big, 8, 40, 1},              // overloaded: still one
        {big, 1, 0, 1},               // a mask of one core
        {big, 4, -1, 4},              // a count below zero means none
    };
    for (const Case& c : cases)
        EXPECT_EQ(lapack::blas_threads_for(c.work, c.cores, c.others), c.threads)
            << c.work << " on " << c.cores << " cores, " << c.others << " busy";
}

// The process's own mask and the environment decide the count set.
TEST(BlasThreads, SetsTheLibrarysCount) {
    const char* saved = std::getenv("OPENBLAS_NUM_THREADS");
    unsetenv("OPENBLAS_NUM_THREADS");
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    openblas_set_num_threads(2);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    lapack::choose_blas_threads(2000, 2000, 2000);
    EXPECT_EQ(openblas_get_num_threads(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);

    lapack::choose_blas_threads(2000, 2000, 2000);
    EXPECT_GE(openblas_get_num_threads(), 1);
    EXPECT_LE(openblas_get_num_threads(), CPU_COUNT(&all));
    openblas_set_num_threads(2);
    lapack::choose_blas_threads(10, 10, 10);
    EXPECT_EQ(openblas_get_num_threads(), 1);

    // Set by the user: left alone.
    setenv("OPENBLAS_NUM_THREADS", "2", 1);
    openblas_set_num_threads(2);
    lapack::choose_blas_threads(10, 10, 10);
    EXPECT_EQ(openblas_get_num_threads(), 2);
    if (saved)
        setenv("OPENBLAS_NUM_THREADS", saved, 1);
    else
        unsetenv("OPENBLAS_NUM_THREADS");
    openblas_set_num_threads(1);
}

} // namespace
