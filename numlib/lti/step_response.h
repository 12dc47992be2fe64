// Step responses of continuous single-input models on a uniform grid,
// computed from a balanced state space discretised exactly with a zero-order
// hold, and checked against the model's dual, which has the same response
// but rounds differently: where the two disagree, the rounding has grown
// beyond what a plot or a value may show.
//
// A transfer function enters as its controllable companion form: the
// recursion of its discretised polynomials would lose every digit for a
// pole of high multiplicity, whose discrete coefficients fix the poles only
// to the multiplicity's root of the rounding.
#pragma once

#include <cstddef>
#include <cstdint>

enum class StepResult { ok, no_convergence, accuracy_lost };

// Largest difference between the response and its dual's, relative to the
// largest magnitude of the response, that still counts as accurate. The dual
// rounds at least as badly: the response itself is then good to about 1e-8.
constexpr double kStepAgreement = 1e-6;

// Doubles of scratch ss_step_response needs for n states.
int64_t ss_step_scratch(int64_t n);

// The step response of the model (a n-by-n, b n, c q-by-n, d q, row by
// row), samples k = kstart ... kend of the grid k h: output j's sample k
// goes to out[j * stride + k - kstart]. a, b and c are balanced in place
// (the same model). no_convergence when a matrix exponential failed,
// accuracy_lost when the dual disagrees beyond kStepAgreement.
StepResult ss_step_response(double* a, double* b, double* c, const double* d, ptrdiff_t n,
                            ptrdiff_t q, double h, int64_t kstart, int64_t kend, double* out,
                            int64_t stride, double* scratch);
