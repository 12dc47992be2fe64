// LAPACK's argument errors become a status: the project's xerbla_ records
// the call instead of printing or ending the process, and end_call turns it,
// or a negative INFO, into 108.
#include <gtest/gtest.h>

#include "engine/base/status.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/workspace.h"

namespace {

TEST(LapackErrors, NegativeInfoIsABadArgument) {
    const int n = -1;
    int info = 0;
    int ipiv[1];
    double a[1] = {1};
    lapack::begin_call(1, 1, 1);
    dgetrf_(&n, &n, a, &n, ipiv, &info);
    EXPECT_LT(info, 0);
    EXPECT_EQ(lapack::end_call(info), ST_BAD_ARGUMENT);
    // The next call starts clean.
    lapack::begin_call(1, 1, 1);
    EXPECT_EQ(lapack::end_call(0), 0);
}

// DGEMM has no INFO: only the call of xerbla_ tells of the wrong argument,
// and it reaches ours, since the process goes on and the status says so.
TEST(LapackErrors, ForcedXerblaGivesAnErrorNotAnExit) {
    const int n = 1;
    const double one = 1, zero = 0;
    double a = 2, b = 3, c = 0;
    lapack::begin_call(1, 1, 1);
    dgemm_("X", "N", &n, &n, &n, &one, &a, &n, &b, &n, &zero, &c, &n, 1, 1);
    EXPECT_EQ(lapack::end_call(0), ST_BAD_ARGUMENT);
    lapack::begin_call(1, 1, 1);
    dgemm_("N", "N", &n, &n, &n, &one, &a, &n, &b, &n, &zero, &c, &n, 1, 1);
    EXPECT_EQ(lapack::end_call(0), 0);
    EXPECT_EQ(c, 6);
}

} // namespace
