// Gain and phase margins of a loop num/den, found by one scan of the unit
// circle: discrete loops directly, continuous ones after the bilinear map
// s = (z - 1)/(z + 1).
#pragma once

#include <cstddef>

// True when every root of the polynomial c (degree n, overwritten by the
// Schur-Cohn recursion) lies strictly inside the unit circle. Leading zeros
// are skipped; a polynomial of zeros only counts as stable.
bool poly_is_schur_stable(double* c, ptrdiff_t n);

// The margins of a stable loop: the phase margin (10 when |G| never
// crosses 1) and its angle or frequency, the gain margins [lower, upper]
// and theirs.
struct Margins {
    double phase = 10;
    double phase_at = 0;
    double gain[2] = {0, 0};
    double gain_at[2] = {0, 0};
};

// The loop num (degree a <= n) over den (degree n) on the unit circle, at
// angles in [0, pi]; scratch holds n + 1 doubles. False when the closed
// loop den + num is unstable.
bool margin_unit_circle(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a,
                        Margins* out, double* scratch);

// The same for a continuous loop, with frequencies tan(angle/2) (an angle
// of pi is an infinite frequency); scratch holds 3(n + 1) doubles.
bool margin_continuous(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, Margins* out,
                       double* scratch);
