// Responses of continuous single-input models on a uniform grid, computed
// from a balanced state space discretised exactly with a hold, and checked
// against the model's dual, which has the same response but rounds
// differently: where the two disagree, the rounding has grown beyond what a
// plot or a value may show.
//
// A transfer function enters as its controllable companion form: the
// recursion of its discretised polynomials would lose every digit for a
// pole of high multiplicity, whose discrete coefficients fix the poles only
// to the multiplicity's root of the rounding.
#pragma once

#include <cstddef>
#include <cstdint>

enum class StepResult { ok, no_convergence, accuracy_lost };

// How the input runs between two samples: held (zero order) or linear to
// the next sample (first order).
enum class Hold { zero, first };

// Largest difference between the response and its dual's, relative to the
// largest magnitude of the response, that still counts as accurate. The dual
// rounds at least as badly: the response itself is then good to about 1e-8.
constexpr double kStepAgreement = 1e-6;

// Largest change of a transfer function's response, relative to its size,
// that rounding its denominator's coefficients to doubles may cause and
// the response still counts as fixed by them.
constexpr double kCoefficientTrust = 1e-8;

// A bound on that change over the times 0 ... horizon for the denominator
// den (degree n): eps times the largest ratio sum |c_k| |s|^k / |D(s)| on
// the axis s = i w, or, when less, e times the ratio on the line s =
// sigma + i w, sigma = 1 / max(horizon, |den[n - 1] / den[n]|) (the sum of
// the time constants of real poles), where poles on the axis stay finite
// and the response grows by at most e within the horizon. 2^(n/2) eps for
// (s + 1)^n: the coefficients of a pole of high multiplicity fix it only
// loosely.
double tf_rounding_bound(const double* den, ptrdiff_t n, double horizon);

// Doubles of scratch ss_forced_response needs for n states and q outputs.
int64_t ss_forced_scratch(int64_t n, int64_t q, Hold hold);

// The response of the model (a n-by-n, b n, c q-by-n, d q, row by row),
// at rest until sample kmin, to the input u[k - kmin] at the times k h (1
// throughout when u is null: the step response), samples k = kstart ...
// kend (kmin <= kstart): output j's sample k goes to out[j * stride + k -
// kstart]. a, b and c are balanced in place (the same model).
// no_convergence when a matrix exponential failed, accuracy_lost when the
// dual disagrees beyond kStepAgreement.
StepResult ss_forced_response(double* a, double* b, double* c, const double* d, ptrdiff_t n,
                              ptrdiff_t q, double h, Hold hold, const double* u, int64_t kmin,
                              int64_t kstart, int64_t kend, double* out, int64_t stride,
                              double* scratch);
