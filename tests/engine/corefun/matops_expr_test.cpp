// The matrix operators reached from the language: short expressions compiled
// from text into the body of "function r = t(a, b)" and run at optimisation
// levels 1 and 4, with the results judged as the body tests judge them.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/interp.h"
#include "tests/engine/compiler/expr_fixture.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/corefun/matops_reference.h"

namespace {

struct ExprCase {
    const char* source;
    std::vector<Mat> inputs; // a, b
    int status;
    Mat want;
    double tol = 0;
};

class MatopsExpr : public ExprFixture {
protected:
    void SetUp() override {
        ExprFixture::SetUp();
        names_.clear();
        for (const char* n : {"r", "a", "b"})
            add_local(n);
    }

    // Compiles the source as the body of a new function, runs it on the
    // inputs and reads the result; the status of the first failure.
    int run(const ExprCase& c, int level, Mat* out) {
        static int serial = 0;
        ctx_->optimization = level;
        const ExprResult r = compile(c.source);
        if (r.status) return r.status;
        std::vector<int16_t> code(r.words.begin(), r.words.end());
        code.insert(code.end(), {OP_SETVAR, 0, OP_RET});
        std::string name = "m";
        name += std::to_string(serial++);
        install_function(ctx_, {name, 0, {"r", "a", "b"}, {1, 2}, 1, code});
        for (const Mat& m : c.inputs)
            EXPECT_EQ(push_mat(ctx_, m), 0);
        const int base = ctx_->desc_top - 3 * int(c.inputs.size());
        const int st = run_by_name(ctx_, name.c_str(), 0, int(c.inputs.size()), 1, false);
        if (st == 0) *out = read_mat(ctx_);
        leave_frames(ctx_, 0); // a failed run keeps its frames for the debugger
        if (ctx_->desc_top > base) stack_drop_below(ctx_, 0, (ctx_->desc_top - base) / 3);
        return st;
    }

    void check(const ExprCase& c) {
        for (int level : {1, 4}) {
            Mat got;
            EXPECT_EQ(run(c, level, &got), c.status) << c.source << " at level " << level;
            if (c.status != 0) continue;
            EXPECT_EQ(got.rows, c.want.rows) << c.source;
            EXPECT_EQ(got.complex, c.want.complex) << c.source;
            EXPECT_LE(rel_diff(got, c.want), c.tol) << c.source << " at level " << level;
        }
    }
};

TEST_F(MatopsExpr, OperatorsAndFunctionsRunAtLevels1And4) {
    const Mat a22 = real_mat(2, 2, {1, 2, 3, 4});
    const Mat d = real_mat(2, 2, {2, 0, 0, 4});
    const ExprCase cases[] = {
        {"[1 2; 3 4] * [5; 6]", {}, 0, real_mat(2, 1, {17, 39})},
        {"a * b", {a22, real_mat(2, 1, {5, 6})}, 0, real_mat(2, 1, {17, 39})},
        {"a' * a", {real_mat(1, 2, {1, 2})}, 0, real_mat(2, 2, {1, 2, 2, 4})},
        {"[1 2] * [3 4]", {}, ST_INCOMPATIBLE_SIZE, {}},
        {"[6 6] / [2 0; 0 3]", {}, 0, real_mat(1, 2, {3, 2})},
        {"6 / [2 0; 0 3]", {}, ST_INCOMPATIBLE_SIZE, {}},
        {"a \\ [2; 8]", {d}, 0, real_mat(2, 1, {1, 2})},
        {"(a * b) \\ (a * b)", {d, d}, 0, real_mat(2, 2, {1, 0, 0, 1})},
        {"[1 + 1i, 2] / a", {d}, 0, cplx_mat(1, 2, {0.5, 0.5}, {0.5, 0})},
        {"a ^ 2", {a22}, 0, real_mat(2, 2, {7, 10, 15, 22})},
        {"[1 1; 0 1] ^ 5", {}, 0, real_mat(2, 2, {1, 5, 0, 1})},
        {"a ^ -1", {d}, 0, real_mat(2, 2, {0.5, 0, 0, 0.25})},
        {"a ^ 0.5", {real_mat(2, 2, {4, 0, 0, 9})}, 0, real_mat(2, 2, {2, 0, 0, 3}), 1e-15},
        {"2 ^ a", {real_mat(2, 2, {2, 1, 1, 2})}, 0, real_mat(2, 2, {5, 3, 3, 5}), 1e-14},
        {"[1 2 3] ^ 2", {}, ST_NON_SQUARE, {}},
        {"a ^ [1 2]", {a22}, ST_INCOMPATIBLE_SIZE, {}},
        {"inv(a)", {d}, 0, real_mat(2, 2, {0.5, 0, 0, 0.25})},
        {"inv([1 2 3])", {}, ST_NON_SQUARE, {}},
        {"det(a)", {real_mat(2, 2, {2, 1, 1, 3})}, 0, real_mat(1, 1, {5}), 1e-15},
        {"det([1 2 3])", {}, ST_INCOMPATIBLE_SIZE, {}},
        {"det([])", {}, 0, real_mat(1, 1, {1})},
        {"a * inv(a)", {d}, 0, real_mat(2, 2, {1, 0, 0, 1})},
    };
    for (const ExprCase& c : cases)
        check(c);
}

// Integer and single matrices: element-wise through a scalar, otherwise
// refused.
TEST_F(MatopsExpr, OtherClassesFromTheLanguage) {
    const ExprCase cases[] = {
        {"double(int8([1 2; 3 4]) * 2)", {}, 0, real_mat(2, 2, {2, 4, 6, 8})},
        {"double(int8([1 2; 3 4]) * int8([1 2; 3 4]))", {}, ST_BAD_SIZE, {}},
        {"double(single(2) * single([1 2]))", {}, 0, real_mat(1, 2, {2, 4})},
        {"single([1 2; 3 4]) * single([1 2; 3 4])", {}, ST_BAD_SIZE, {}},
    };
    for (const ExprCase& c : cases)
        check(c);
}

} // namespace
