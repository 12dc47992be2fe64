// The quaternion class, a native class of the main table: arrays of
// quaternions w + x i + y j + z k kept as one typed block (QuaternionBlock)
// whose kind is the class id the engine sets while it runs one of the
// class's records.
//
// Block layout (saved in images, so byte-exact): int32 ndims, n, h, the
// dimensions, zero words up to 8 h bytes, then the runs w, x, y and z of n
// doubles each, elements in the engine's storage order. h is
// (4 ndims + 16) >> 3; trailing dimensions of 1 beyond the second are not
// stored.
//
// Every builtin reads and checks its arguments and the room for what it
// pushes before it changes anything, so that a growth status (1, 3) leaves
// the arguments as they were and the instruction can run again.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/parts_face.h"

// A quaternion array on the stacks (or, for a double operand, its parts:
// w the real part, x the imaginary part or null, y and z null).
struct QuaternionView {
    int ndims = 2;
    int32_t dims[kMaxDims] = {1, 1};
    int64_t n = 1;
    double* w = nullptr;
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
};

// Header units of a block with ndims dimensions.
constexpr int quaternion_header_units(int ndims) {
    return (4 * ndims + 16) >> 3;
}

// Pushes a block of the given dimensions (null: 1-by-1), trailing 1s beyond
// the second dropped; the components are left for the caller to fill.
// 1 or 3 when a stack is full, 110 for an impossible size.
int quaternion_alloc(EngineContext* ctx, int ndims, const int32_t* dims, QuaternionView* q);
// The quaternion at a position (0 = top); 46 when it is not one of this class.
int quaternion_get(EngineContext* ctx, int position, QuaternionView* q);
// The quaternion a "+dump" hook is writing; 46 when there is none.
int quaternion_get_dumped(EngineContext* ctx, QuaternionView* q);
// A quaternion of the class, or a plain or N-d double array (real or
// complex; x the imaginary parts), at a position; 46 for anything else.
int quaternion_operand(EngineContext* ctx, int position, QuaternionView* q, bool* is_quaternion);
// Pushes `count` components of the quaternion at a position from `first`
// (0 w .. 3 z) as one double array: a one-element or column q gives one row
// per element (count-by-1 for one element), any other shape gains a last
// dimension of `count`, one page per component. 110 beyond 15 dimensions.
int quaternion_push_components(EngineContext* ctx, int position, int first, int count);
// Room for `pushes` values with `units` payload units in all; else the
// growth code, with the missing room noted for the host.
int quaternion_check_room(EngineContext* ctx, int pushes, int64_t units);

// Scalar kernels: (w, x, y, z) to the result in out[0..3]; out may be the
// input's own storage only through copies, so they take values.
void quaternion_sqrt_scalar(double w, double x, double y, double z, double out[4]);
void quaternion_exp_scalar(double w, double x, double y, double z, double out[4]);
void quaternion_log_scalar(double w, double x, double y, double z, double out[4]);
void quaternion_sin_scalar(double w, double x, double y, double z, double out[4]);
void quaternion_cos_scalar(double w, double x, double y, double z, double out[4]);
// The inverse, scaled by the largest component (NaN for 0).
void quaternion_inverse_scalar(double w, double x, double y, double z, double out[4]);
// The norm, scaled by the largest component as hypot is.
double quaternion_abs_scalar(double w, double x, double y, double z);
// base ^ exponent as exp(exponent * log(base)).
void quaternion_power_scalar(const double base[4], const double exponent[4], double out[4]);
// The Hamilton product a * b.
void quaternion_product(const double a[4], const double b[4], double out[4]);

// Values, display and sizes.
int builtin_quaternion(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_isquaternion(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_q2str(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_disp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_double(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_counts(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_isempty(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_size(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The "+dump" hook: source text of the quaternion being dumped, at most
// size - 1 bytes; 3 when it does not fit.
int quaternion_dump(EngineContext* ctx, void* buffer, int size, int* count, uintptr_t data);

// Element functions.
int builtin_quaternion_norms(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_unary(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_uminus(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_uplus(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Arithmetic.
int builtin_quaternion_plus(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_minus(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_products(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_powers(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_compare(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Array methods, indexing and the bounds of index expressions.
int builtin_quaternion_reshape(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_concat(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_subsref(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_subsasgn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_quaternion_bounds(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Rotations.
void rpy_to_quaternion(double roll, double pitch, double yaw, double out[4]);
// Angles of a quaternion (normalised first; zero is no rotation).
void quaternion_to_rpy(const double q[4], double* roll, double* pitch, double* yaw);
// The 3-by-3 matrix, row by row.
void quaternion_to_matrix(const double q[4], double m[9]);
int builtin_rpy2q(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_q2rpy(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_q2mat(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_qslerp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
