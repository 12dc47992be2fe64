// The lapack group's members check all the room they need before they
// change anything: with the free data stack one unit short of a member's
// least room they answer a growth code and leave the stacks and their
// operands byte for byte as they were; with that unit they succeed.
#include <cstring>
#include <string>
#include <vector>

#include "numlib/lapack/lapack.h"
#include "tests/engine/engine_fixture.h"

namespace {

// One matrix operand; units() counts its rows times cols data units, doubled when complex, so a
// 4-by-4 complex operand takes 32.
struct Operand {
    int32_t rows, cols;
    bool complex;
};

// One member call to probe: the handler gets the operand count as its input count, nargout as its
// output count, and selector as its last argument, here a character such as 'c' or 'r' that picks
// between members sharing one handler.
struct RoomCase {
    const char* name;
    BuiltinHandler handler;
    int nargout;
    std::vector<Operand> operands; // deepest first
    uintptr_t selector = 0;
};

// Each entry becomes its own test, named from its name; the 1-by-1 second operands are scalars
// pushed on top of the matrix.
const RoomCase kCases[] = {
    {"lu Y", lapack_lu, 1, {{4, 4, false}}},
    {"lu L U", lapack_lu, 2, {{4, 4, false}}},
    {"lu L U P", lapack_lu, 3, {{4, 4, false}}},
    {"lu complex L U P", lapack_lu, 3, {{4, 4, true}}},
    {"inv", lapack_inv, 1, {{4, 4, false}}},
    {"inv complex", lapack_inv, 1, {{4, 4, true}}},
    {"det", lapack_det, 1, {{4, 4, false}}},
    {"det complex", lapack_det, 1, {{4, 4, true}}},
    {"rcond", lapack_rcond, 1, {{4, 4, false}}},
    {"rcond complex", lapack_rcond, 1, {{4, 4, true}}},
    {"pinv tall", lapack_pinv, 1, {{5, 3, false}}},
    {"pinv wide complex", lapack_pinv, 1, {{3, 5, true}}},
    {"pinv with tol", lapack_pinv, 1, {{3, 5, false}, {1, 1, false}}},
    {"mtimes", lapack_mtimes, 1, {{3, 4, false}, {4, 5, false}}},
    {"mtimes complex", lapack_mtimes, 1, {{5, 1, true}, {1, 5, true}}},
    {"mldivide", lapack_mldivide, 1, {{4, 4, false}, {4, 2, true}}},
    {"mldivide complex", lapack_mldivide, 1, {{4, 4, true}, {4, 9, false}}},
    {"mldivide tall", lapack_mldivide, 1, {{5, 3, false}, {5, 2, true}}},
    {"mldivide wide", lapack_mldivide, 1, {{2, 4, true}, {2, 7, false}}},
    {"mrdivide", lapack_mrdivide, 1, {{2, 4, true}, {4, 4, false}}},
    {"mrdivide complex", lapack_mrdivide, 1, {{9, 4, false}, {4, 4, true}}},
    {"mrdivide least squares", lapack_mrdivide, 1, {{7, 2, false}, {4, 2, false}}},
    {"mrdivide least squares complex", lapack_mrdivide, 1, {{2, 3, true}, {5, 3, true}}},
    {"svd s", lapack_svd, 1, {{5, 3, false}}},
    {"svd U S V", lapack_svd, 3, {{3, 5, true}}},
    {"svd economy", lapack_svd, 3, {{5, 3, false}, {1, 1, false}}},
    {"cond", lapack_cond_rank, 1, {{4, 3, true}}, 'c'},
    {"rank with tol", lapack_cond_rank, 1, {{3, 4, false}, {1, 1, false}}, 'r'},
    {"orth", lapack_orth, 1, {{5, 3, false}}},
    {"null", lapack_null, 1, {{2, 5, true}}},
    {"qr packed", lapack_qr, 1, {{5, 3, false}}},
    {"qr Q R E", lapack_qr, 3, {{3, 5, true}}},
    {"qr economy Q R E", lapack_qr, 3, {{5, 3, false}, {1, 1, false}}},
    {"chol", lapack_chol, 1, {{4, 4, false}}},
    {"chol complex", lapack_chol, 1, {{4, 4, true}}},
    {"hess P H", lapack_hess, 2, {{5, 5, false}}},
    {"hess complex", lapack_hess, 1, {{5, 5, true}}},
    {"balance T B", lapack_balance, 2, {{4, 4, true}}},
    {"balance", lapack_balance, 1, {{4, 4, false}}},
    {"eig e", lapack_eig, 1, {{4, 4, false}}},
    {"eig V D", lapack_eig, 2, {{4, 4, false}}},
    {"eig complex V D", lapack_eig, 2, {{4, 4, true}}},
    {"eig pencil V D", lapack_eig, 2, {{4, 4, false}, {4, 4, false}}},
    {"eig pencil mixed e", lapack_eig, 1, {{4, 4, false}, {4, 4, true}}},
    {"schur T", lapack_schur, 1, {{4, 4, false}}},
    {"schur complex U T", lapack_schur, 2, {{4, 4, true}}},
    {"qz AA", lapack_qz, 1, {{4, 4, false}, {4, 4, false}}},
    {"qz AA BB Q Z", lapack_qz, 4, {{4, 4, false}, {4, 4, false}}},
    {"qz mixed AA BB Q", lapack_qz, 3, {{4, 4, true}, {4, 4, false}}},
    {"sqrtm F est", lapack_logm_sqrtm, 2, {{4, 4, false}}, 's'},
    {"logm complex", lapack_logm_sqrtm, 1, {{4, 4, true}}, 'l'},
};

// The count is widened to 64 bits before multiplying, e.g. a 5-by-3 complex operand gives 5 * 3 *
// 2 = 30 units.
int64_t units(const Operand& o) {
    return int64_t(o.rows) * o.cols * (o.complex ? 2 : 1);
}

// An engine whose free data stack holds `spare` units once the operands
// are pushed; the operands are diagonally dominant.
struct Stacks {
    // Every Stacks builds a fresh engine of the same size, so each probe in the search starts from
    // identical stacks and sees nothing an earlier call left.
    TestEngine e{1 << 17};
    // Copies of each operand's payload, deepest first like RoomCase::operands, taken after the
    // operands are written.
    std::vector<std::vector<double>> before;
    // Stack tops right after the operands are pushed; unchanged() compares the tops after the call
    // with these.
    int32_t desc = 0, data = 0;

    Stacks(const RoomCase& c, int64_t spare) {
        EngineContext* ctx = e.ctx();
        int64_t all = 0;
        for (const Operand& o : c.operands)
            all += units(o);
        double *re = nullptr, *im = nullptr;
        // The filler takes all free room except the operands and spare, e.g. 1000 free, 32 operand
        // units and spare 5 give a 1-by-963 filler, so exactly spare units stay free above the
        // operands.
        const int64_t filler = ctx->data_cap - ctx->data_top - spare - all;
        EXPECT_EQ(push_matrix(ctx, 1, int32_t(filler), &re, nullptr), 0);
        for (const Operand& o : c.operands) {
            EXPECT_EQ(push_matrix(ctx, o.rows, o.cols, &re, o.complex ? &im : nullptr), 0);
            for (int32_t k = 0; k < o.rows * o.cols; ++k) {
                // k % (cols + 1) == 0 picks the diagonal of a square operand, k = 0, 5, 10, 15
                // when 4-by-4, and adds 10 there to fractions no larger than 10/11, which makes
                // the matrix diagonally dominant and so nonsingular.
                re[k] = double((7 * k) % 11) / 11 + (k % (o.cols + 1) == 0 ? 10 : 0);
                if (o.complex) im[k] = double((3 * k) % 5) / 5;
            }
        }
        const int n = int(c.operands.size());
        // p counts from the top of the stack, so p = n - 1 is the deepest operand and lands at
        // index 0 of before, matching the table's order.
        for (int p = n - 1; p >= 0; --p) {
            const auto* x = reinterpret_cast<const double*>(value_payload(ctx, p));
            before.emplace_back(x, x + units(c.operands[size_t(n - 1 - p)]));
        }
        desc = ctx->desc_top;
        data = ctx->data_top;
    }

    int run(const RoomCase& c) {
        return c.handler(e.ctx(), int(c.operands.size()), c.nargout, c.selector);
    }

    // True only when both tops are back where the constructor left them and every operand's
    // payload holds the same bytes, 8 per unit.
    bool unchanged(const RoomCase& c) {
        EngineContext* ctx = e.ctx();
        if (ctx->desc_top != desc || ctx->data_top != data) return false;
        const int n = int(c.operands.size());
        for (int p = n - 1; p >= 0; --p) {
            const auto& was = before[size_t(n - 1 - p)];
            if (std::memcmp(value_payload(ctx, p), was.data(), was.size() * 8) != 0) return false;
        }
        return true;
    }
};

class LapackRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(LapackRoom, JustShortOfRoomLeavesTheOperandsForTheRetry) {
    const RoomCase& c = GetParam();
    // The least room that lets the member succeed.
    int64_t fails = 0, works = 4000;
    // The search needs a room known to succeed; if 4000 spare units are not enough, the case stops
    // here.
    ASSERT_EQ(Stacks(c, works).run(c), 0) << c.name;
    // Invariant: room works succeeds and room fails lies below it; each step halves the gap, e.g.
    // 0 and 4000 first try 2000, ending with works as the least room, on the premise that more
    // room never turns success into failure.
    while (works - fails > 1) {
        const int64_t mid = (fails + works) / 2;
        (Stacks(c, mid).run(c) == 0 ? works : fails) = mid;
    }
    // Only this probe is kept alive, since unchanged() needs its engine after the call; the probes
    // inside the search are temporaries.
    Stacks short_of(c, works - 1);
    const int st = short_of.run(c);
    EXPECT_TRUE(st == ST_DATA_OVERFLOW || st == ST_STACK_OVERFLOW) << c.name << ": " << st;
    EXPECT_TRUE(short_of.unchanged(c)) << c.name;
}

// GoogleTest allows only letters, digits and underscores in parameter names, so spaces in the case
// names become underscores, e.g. lu_L_U_P.
INSTANTIATE_TEST_SUITE_P(Members, LapackRoom, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoomCase>& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (ch == ' ') ch = '_';
                             return s;
                         });

} // namespace
