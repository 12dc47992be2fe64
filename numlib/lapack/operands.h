// The operands of the products and divisions: double arrays of any number
// of dimensions for the scalar paths, and the hand-over of the cases the
// element-wise functions serve.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

namespace linalg {
struct Mat;
}

namespace lapack {

// The square matrix argument on top: 47 or 21 otherwise.
int square_argument(EngineContext* ctx, linalg::Mat* a);

// The matrix and the optional form flag of svd and qr (economy when the
// flag is false), and the outputs asked for (up to 3). An empty matrix is
// its own first output, empty matrices the others: *done then.
int form_call(EngineContext* ctx, int nargin, int nargout, linalg::Mat* a, bool* economy,
              int* outputs, bool* done);

// A matrix to LAPACK's column-major storage (interleaved when complex),
// and back into a matrix of the same shape and kind.
void to_lapack(const linalg::Mat& a, double* z);
void from_lapack(const double* z, const linalg::Mat& a);
// A pair of n-by-n matrices to LAPACK's storage, both interleaved when
// either is complex.
void pair_to_lapack(const linalg::Mat& a, const linalg::Mat& b, double* za, double* zb);

// A double array (plain or N-dimensional) at a position; im is null when
// real.
struct DoubleArray {
    double* re = nullptr;
    double* im = nullptr;
    int64_t count = 0;
};

// True when the value at `position` is a double array; *a describes it.
bool get_double_array(EngineContext* ctx, int position, DoubleArray* a);
// True for a single-precision array with exactly one element.
bool is_single_scalar(EngineContext* ctx, int position);

// Multiplies, or divides, every element (both parts) by a real s.
void scale_array(const DoubleArray& a, double s);
void divide_array(const DoubleArray& a, double s);

// The two operands go to the element-wise function `name` (times, ldivide,
// rdivide), whose result replaces them.
inline int call_elementwise(EngineContext* ctx, const char* name) {
    return call_named_in_place(ctx, name, 2, 1);
}

// Units of a plain matrix's payload.
inline int64_t payload_units(int64_t rows, int64_t cols, bool complex) {
    return rows * cols * (complex ? 2 : 1);
}

} // namespace lapack
