// The elliptic kernels: the arithmetic-geometric mean for the complete
// integrals and the Jacobi functions, Landen's transformation with phase
// tracking for the incomplete integrals. Every loop has a round limit, as a
// builtin's loop cannot be halted by the break key.
#include <cmath>
#include <numbers>

#include "numlib/numtheory/elliptic.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Relative gap below which two successive arithmetic means count as equal and a Landen sequence
// ends.
constexpr double kSettle = 1.1102230246251565e-15;
constexpr int kMeanRounds = 100;
// Most arithmetic-geometric mean stages jacobi_elliptic can store; reaching it fails the call.
constexpr int kJacobiLength = 64;

// Landen's sequence for F with 0 <= m < 1; a_out receives the final mean.
bool landen_f(double phi, double m, double* f, double* a_out) {
    // The sign travels in p, so phi / (p a) takes the sign of phi; with c == 0 (m = 0) that gives
    // F = phi.
    const double sign = phi > 0 ? 1 : -1;
    phi = std::fabs(phi);
    double p = sign, a = 1, b = std::sqrt(1 - m), c = (1 - b) / 2;
    if (c == 0) {
        *f = phi / (p * a);
        *a_out = a;
        return true;
    }
    for (int round = 0; round < 102; ++round) {
        // k counts half-turns past pi/2, so adding k pi keeps the phase continuous across the
        // branches of atan; at an odd multiple of pi/2, where tan has a pole, phi is nudged off it
        // first.
        const double t = (phi + kPi / 2) / kPi;
        const double k = std::floor(t);
        if (t == k) phi *= 1.000000000000222;
        phi = phi + std::atan((b / a) * std::tan(phi)) + k * kPi;
        p *= 2;
        const double next = a - c;
        if (std::fabs(next - a) < (std::fabs(a) + std::fabs(next)) * kSettle) {
            *f = phi / (p * a);
            *a_out = a;
            return true;
        }
        // b becomes the geometric mean and a the arithmetic mean (a - c = (a + b) / 2) while p
        // doubles, so F = phi_n / (2^n a_n); the final a goes out so elliptic_f can form K = pi /
        // (2 a).
        b = std::sqrt(a * b);
        a = next;
        c = (a - b) / 2;
        if (c == 0) {
            *f = phi / (p * a);
            *a_out = a;
            return true;
        }
    }
    return false;
}

// Landen's sequence for E and F together, 0 <= m < 1.
bool landen_e(double phi, double m, double* e, double* f) {
    const double sign = phi > 0 ? 1 : -1;
    phi = std::fabs(phi);
    // big starts at 1 - m/2 and loses q c^2 each stage while sum gathers c sin phi, giving E = big
    // F + sum with the sign restored on both terms.
    double a = 1, b = std::sqrt(1 - m), c = (1 - b) / 2, q = 1, big = 1 - m / 2, sum = 0;
    // With m = 0, c is 0 from the start, no stage runs, and f = e = phi.
    bool settled = c == 0;
    for (int round = 0; round < 101 && !settled; ++round) {
        const double t = std::tan(phi);
        // The half-turn count uses offsets that depend on the sign of tan phi, keeping the phase
        // continuous.
        const double k =
            std::floor((phi + (t > 0 ? 1.2566370614359172 : 1.8849555921538759)) / kPi);
        phi = phi + std::atan((b / a) * t) + k * kPi;
        sum += c * std::sin(phi);
        big -= q * c * c;
        q *= 2;
        const double next = a - c;
        if (std::fabs(next - a) < (std::fabs(a) + std::fabs(next)) * kSettle) {
            settled = true;
            break;
        }
        b = std::sqrt(a * b);
        a = next;
        c = (a - b) / 2;
        settled = c == 0;
    }
    if (!settled) return false;
    *f = sign * phi / (a * q);
    *e = big * *f + sign * sum;
    return true;
}

// F for 0 <= m <= 1.
bool f_unit(double phi, double m, double* f, double* a) {
    if (m == 1) {
        // F(phi, 1) = atanh(sin phi), infinite at phi = pi/2.
        const double s = std::sin(phi);
        *f = 0.5 * std::log((1 + s) / (1 - s));
        *a = 0;
        return true;
    }
    return landen_f(phi, m, f, a);
}

// E for 0 <= m <= 1; at m = 1 the integral of |cos| over whole periods.
bool e_unit(double phi, double m, double* e, double* f) {
    if (m == 1) {
        // k counts completed half-periods of |cos|, each worth 2: phi = pi gives k = 1, s = 0, E =
        // 2; f is left 0.
        const double k = std::floor((phi + kPi / 2) / kPi);
        const double s = std::sin(phi);
        *e = 2 * k + (std::fmod(k, 2) == 0 ? s : -s);
        *f = 0;
        return true;
    }
    return landen_e(phi, m, e, f);
}

} // namespace

bool elliptic_ke(double m, double tol, double* k, double* e) {
    // For example m = -1 gives m' = 0.5 and r = sqrt 2; m' is never negative, so the recursion is
    // one level deep.
    if (m < 0) {
        // The imaginary-modulus transformation: K(m) = K(m') / sqrt(1 - m)
        // and E(m) = E(m') sqrt(1 - m) with m' = m / (m - 1) in [0, 1).
        if (std::isinf(m)) {
            if (k) *k = 0;
            if (e) *e = INFINITY;
            return true;
        }
        const double r = std::sqrt(1 - m);
        double kk, ee;
        if (!elliptic_ke(m / (m - 1), tol, &kk, &ee)) return false;
        if (k) *k = kk / r;
        if (e) *e = ee * r;
        return true;
    }
    if (!(m <= 1)) return false;
    if (m == 1) {
        if (k) *k = INFINITY;
        if (e) *e = 1;
        return true;
    }
    // s gathers m plus 2^n c_n^2 over the stages, so E = K (1 - s/2) with K = pi / (2 a).
    double a = 1, b = std::sqrt(1 - m), s = m, p = 1;
    for (int round = 0; round < kMeanRounds; ++round) {
        const double c = (a - b) / 2, next_a = (a + b) / 2, next_b = std::sqrt(a * b);
        p *= 2;
        const double term = p * c * c;
        s += term;
        // The means may end one unit apart and stop changing before the
        // term falls below a tiny tolerance.
        const bool settled = term <= tol || !(std::fabs(next_a - next_b) < std::fabs(a - b));
        a = next_a;
        b = next_b;
        if (settled) {
            const double kk = kPi / (2 * a);
            if (k) *k = kk;
            if (e) *e = kk * (1 - s / 2);
            return true;
        }
    }
    return false;
}

bool elliptic_f(double phi, double m, double* f) {
    if (std::isnan(phi) || std::isnan(m)) {
        *f = NAN;
        return true;
    }
    double a = 0, r = 0;
    // Reciprocal modulus: F(phi, m) = F(theta, 1/m) / sqrt(m) with theta = asin(sqrt(m) sin phi).
    if (m > 1) {
        const double theta = std::asin(std::sqrt(m) * std::sin(phi));
        if (!f_unit(theta, 1 / m, &r, &a)) return false;
        *f = r / std::sqrt(m);
        return true;
    }
    if (m < 0) {
        // Imaginary modulus: F = (K(mu) - F(pi/2 - phi, mu)) / sqrt(1 - m), mu = m / (m - 1) in
        // (0, 1); K comes from the same Landen run's final mean.
        if (!landen_f(kPi / 2 - phi, m / (m - 1), &r, &a)) return false;
        *f = (kPi / (2 * a) - r) / std::sqrt(1 - m);
        return true;
    }
    return f_unit(phi, m, f, &a);
}

bool elliptic_e(double phi, double m, double* e) {
    if (std::isnan(phi) || std::isnan(m)) {
        *e = NAN;
        return true;
    }
    double ee = 0, ff = 0;
    if (m > 1) {
        const double theta = std::asin(std::sqrt(m) * std::sin(phi));
        if (!e_unit(theta, 1 / m, &ee, &ff)) return false;
        // e_unit's m = 1 case leaves ff at 0, so F comes from f_unit.
        if (1 / m == 1) {
            double a = 0;
            f_unit(theta, 1, &ff, &a);
        }
        *e = std::sqrt(m) * (ee - (1 - 1 / m) * ff);
        return true;
    }
    if (m < 0) {
        // E(phi, m) = sqrt(1 - m) (E(mu) - E(pi/2 - phi, mu)), mu = m / (m - 1).
        const double mu = m / (m - 1);
        double complete = 0;
        if (!elliptic_ke(mu, 0x1p-52, nullptr, &complete)) return false;
        if (!landen_e(kPi / 2 - phi, mu, &ee, &ff)) return false;
        *e = std::sqrt(1 - m) * (complete - ee);
        return true;
    }
    return e_unit(phi, m, e, &ff);
}

bool jacobi_elliptic(double* am, double* sn, double* cn, double* dn, double u, double m,
                     double tol) {
    if (!(m >= 0 && m <= 1)) return false;
    double amp = 0, s = 0, c = 0, d = 0;
    if (m == 1) {
        // At m = 1 closed forms hold: the amplitude is the Gudermannian of u, sn = tanh u, cn = dn
        // = sech u.
        amp = 2 * std::atan(std::exp(u)) - kPi / 2;
        s = std::tanh(u);
        c = 1 / std::cosh(u);
        d = c;
    } else {
        double big_a[kJacobiLength], big_b[kJacobiLength], big_c[kJacobiLength];
        big_a[0] = 1;
        big_b[0] = std::sqrt(1 - m);
        big_c[0] = std::sqrt(m);
        int n = 0;
        // Stores mean stages until c_n falls to tol; m = 0 has c_0 = 0, so n = 0, phi = u and sn =
        // sin u.
        while (std::fabs(big_c[n]) > tol) {
            if (++n == kJacobiLength) return false;
            big_a[n] = (big_a[n - 1] + big_b[n - 1]) / 2;
            big_b[n] = std::sqrt(big_a[n - 1] * big_b[n - 1]);
            big_c[n] = (big_a[n - 1] - big_b[n - 1]) / 2;
        }
        // phi_n = 2^n a_n u; each step back halves phi plus asin((c/a) sin phi), with phi reduced
        // by 2 pi before sin.
        double phi = std::ldexp(big_a[n] * u, n);
        for (int j = n - 1; j >= 0; --j)
            phi = (phi +
                   std::asin((big_c[j + 1] / big_a[j + 1]) * std::sin(std::fmod(phi, 2 * kPi)))) /
                  2;
        // The amplitude returned lies in (-2 pi, 2 pi), not the continuous phase.
        amp = std::fmod(phi, 2 * kPi);
        s = std::sin(amp);
        c = std::cos(amp);
        d = std::sqrt(1 - m * s * s);
    }
    if (am) *am = amp;
    if (sn) *sn = s;
    if (cn) *cn = c;
    if (dn) *dn = d;
    return true;
}
