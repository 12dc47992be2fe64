// Calls of the lapack group through its records: operands are pushed as
// plain matrices above everything the caller holds, so that the group's
// builtins take their workspace beyond them.
#include "numlib/lti/group_calls.h"

#include <algorithm>

#include "numlib/linalg/linalg_util.h"

namespace {

using linalg::Mat;

BuiltinHandler group_record(EngineContext* ctx, const BuiltinRecord* group, const char* name) {
    const BuiltinRecord* r = find_library_record(ctx, name, group, 0, nullptr);
    return r && r->handler ? reinterpret_cast<BuiltinHandler>(const_cast<void*>(r->handler))
                           : nullptr;
}

// Pushes a rows-by-cols matrix holding x (stored rows by cols, or cols by
// rows when transposed), complex with a zero imaginary part when asked.
int push_copy(EngineContext* ctx, const double* x, bool transposed, int64_t rows, int64_t cols,
              bool complex) {
    Mat m;
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(rows, cols, complex), 0)) return st;
    if (int st = linalg::push_mat(ctx, rows, cols, complex, &m)) return st;
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < cols; ++j)
            m.re[i * cols + j] = transposed ? x[j * rows + i] : x[i * cols + j];
    if (m.im) std::fill(m.im, m.im + rows * cols, 0.0);
    return 0;
}

// Runs the handler on the values pushed since mark; on failure everything
// since mark goes.
int run(EngineContext* ctx, BuiltinHandler h, int nargin, int nargout, int32_t mark) {
    const int st = call_builtin_by_handler(ctx, h, nargin, nargout);
    if (st) stack_drop_to(ctx, mark);
    return st;
}

// Copies the matrix at a position (both parts; a real one gets zeros).
void copy_out(EngineContext* ctx, int position, int64_t count, double* re, double* im) {
    Mat m;
    linalg::get_mat(ctx, position, &m);
    std::copy(m.re, m.re + count, re);
    if (im) {
        if (m.im)
            std::copy(m.im, m.im + count, im);
        else
            std::fill(im, im + count, 0.0);
    }
}

} // namespace

LapackGroup lapack_group(EngineContext* ctx) {
    LapackGroup g;
    const BuiltinRecord* group = find_library_record(ctx, "=lapack", nullptr, 0, nullptr);
    if (group == nullptr) return g;
    g.schur = group_record(ctx, group, "schur");
    g.qz = group_record(ctx, group, "qz");
    g.eig = group_record(ctx, group, "eig");
    g.mtimes = group_record(ctx, group, "mtimes");
    g.mldivide = group_record(ctx, group, "mldivide");
    return g;
}

int group_schur(EngineContext* ctx, const LapackGroup& g, const double* a, int64_t n, double* t,
                double* u) {
    const int32_t mark = stack_mark(ctx);
    if (int st = push_copy(ctx, a, false, n, n, false)) return st;
    if (int st = run(ctx, g.schur, 1, 2, mark)) return st;
    // U on top, T under it.
    copy_out(ctx, 0, n * n, u, nullptr);
    copy_out(ctx, 1, n * n, t, nullptr);
    stack_drop_to(ctx, mark);
    return 0;
}

int group_qz(EngineContext* ctx, const LapackGroup& g, const double* a, const double* b, int64_t n,
             kern::SplitComplex s, kern::SplitComplex t, kern::SplitComplex v) {
    const int32_t mark = stack_mark(ctx);
    // A complex operand makes the group run the complex driver.
    if (int st = push_copy(ctx, a, false, n, n, true)) return st;
    if (int st = push_copy(ctx, b, false, n, n, false)) {
        stack_drop_to(ctx, mark);
        return st;
    }
    if (int st = run(ctx, g.qz, 2, 4, mark)) return st;
    // AA on top, then BB, Q and Z = V^H.
    copy_out(ctx, 0, n * n, s.re, s.im);
    copy_out(ctx, 1, n * n, t.re, t.im);
    Mat z;
    linalg::get_mat(ctx, 3, &z);
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            v.re[i * n + j] = z.re[j * n + i];
            v.im[i * n + j] = z.im ? -z.im[j * n + i] : 0.0;
        }
    }
    stack_drop_to(ctx, mark);
    return 0;
}

int group_eig(EngineContext* ctx, const LapackGroup& g, const double* a, int64_t n, double* wr,
              double* wi) {
    const int32_t mark = stack_mark(ctx);
    if (int st = push_copy(ctx, a, false, n, n, false)) return st;
    if (int st = run(ctx, g.eig, 1, 1, mark)) return st;
    copy_out(ctx, 0, n, wr, wi);
    stack_drop_to(ctx, mark);
    return 0;
}

int group_mtimes(EngineContext* ctx, const LapackGroup& g, const double* x, bool tx,
                 const double* y, bool ty, int64_t rows, int64_t inner, int64_t cols, double* out) {
    const int32_t mark = stack_mark(ctx);
    if (int st = push_copy(ctx, x, tx, rows, inner, false)) return st;
    if (int st = push_copy(ctx, y, ty, inner, cols, false)) {
        stack_drop_to(ctx, mark);
        return st;
    }
    if (int st = run(ctx, g.mtimes, 2, 1, mark)) return st;
    copy_out(ctx, 0, rows * cols, out, nullptr);
    stack_drop_to(ctx, mark);
    return 0;
}

int group_solve(EngineContext* ctx, const LapackGroup& g, const double* a, int64_t n, double* b,
                int64_t cols) {
    const int32_t mark = stack_mark(ctx);
    if (int st = push_copy(ctx, a, false, n, n, false)) return st;
    if (int st = push_copy(ctx, b, false, n, cols, false)) {
        stack_drop_to(ctx, mark);
        return st;
    }
    if (int st = run(ctx, g.mldivide, 2, 1, mark)) return st;
    copy_out(ctx, 0, n * cols, b, nullptr);
    stack_drop_to(ctx, mark);
    return 0;
}

int multiply(EngineContext* ctx, const LapackGroup& g, const double* x, bool tx, const double* y,
             bool ty, int64_t rows, int64_t inner, int64_t cols, double* out) {
    if (g.present() && rows > 0 && inner > 0 && cols > 0)
        return group_mtimes(ctx, g, x, tx, y, ty, rows, inner, cols, out);
    std::fill(out, out + rows * cols, 0.0);
    for (int64_t i = 0; i < rows; ++i) {
        for (int64_t k = 0; k < inner; ++k) {
            const double xik = tx ? x[k * rows + i] : x[i * inner + k];
            if (xik == 0) continue;
            for (int64_t j = 0; j < cols; ++j)
                out[i * cols + j] += xik * (ty ? y[j * inner + k] : y[k * cols + j]);
        }
    }
    return 0;
}
