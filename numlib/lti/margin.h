// Gain and phase margins of a loop num/den: continuous loops on s = i w,
// discrete ones on z = e^(i w), w in [0, pi], once the closed loop is known
// to be stable.
#pragma once

#include <cstddef>
#include <cstdint>

// True when every root of the polynomial c (degree n, overwritten by the
// Schur-Cohn recursion) lies strictly inside the unit circle. Leading zeros
// are skipped; a polynomial of zeros only counts as stable.
bool poly_is_schur_stable(double* c, ptrdiff_t n);

// The margins of a stable loop. gain is the interval of gain factors k
// around 1 over which the closed loop den + k num stays stable, bounded by
// the nearest k = -1/G at a crossing of the real axis (-Inf or +Inf when
// there is none on that side); gain_at are the frequencies of those
// crossings (0 for -Inf; +Inf, or pi for a discrete loop, for +Inf).
// phase is the least distance of the phase from -pi over the crossings of
// |G| = 1, at phase_at (10 when |G| never crosses 1). Frequencies are never
// negative.
struct Margins {
    double phase = 10;
    double phase_at = 0;
    double gain[2] = {0, 0};
    double gain_at[2] = {0, 0};
};

// Doubles of scratch the two searches need for a denominator of degree n
// and a numerator of degree a <= n.
int64_t margin_scratch(int64_t n, int64_t a);

// The margins of num (degree a <= n) over den (degree n); false when the
// closed loop den + num is not stable. The search grid follows the poles
// and zeros (lightly damped ones get a fine grid around their frequency),
// and every sign change of |G| - 1 and of Im G on it is refined to full
// precision.
bool margin_continuous(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, Margins* out,
                       double* scratch);
// The same for a discrete loop with the sampling period 1: frequencies are
// angles in [0, pi].
bool margin_discrete(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, Margins* out,
                     double* scratch);
