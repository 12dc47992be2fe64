// Realisations: transfer functions from state space by characteristic
// polynomials, the controllable companion form, and cascades of sections
// from zeros, poles and gain.
#include <algorithm>

#include "engine/kernels/eig.h"
#include "numlib/lti/lti_convert.h"

// Converts between model forms. ss_to_tf gets each transfer-function numerator from the
// characteristic polynomial of a rank-one update of A. tf_to_ss lays a denominator and numerator
// rows out in the controllable companion form. zp_to_ss groups zeros and poles into first- and
// second-order sections, realises each with tf_to_ss and chains them in series. Callers size
// scratch with the matching _scratch functions; this one counts the copy of A, the kernel's own
// scratch and one polynomial of n + 1 coefficients.
int64_t ss_to_tf_scratch(int64_t n) {
    return n * n + kern::charpoly_real_scratch(n) + n + 1;
}

// Uses column i of B (n by m, row-major) against each row j of C. den gets det(zI - A) and, when
// num is given, row j of num gets that output's numerator, n + 1 long with d and n long without.
bool ss_to_tf(const double* a, const double* b, const double* c, const double* d, ptrdiff_t i,
              ptrdiff_t n, ptrdiff_t m, ptrdiff_t p, double* den, double* num, double* scratch) {
    double* h = scratch;
    double* work = h + n * n;
    double* q = work + kern::charpoly_real_scratch(n);
    std::copy(a, a + n * n, h);
    if (!kern::charpoly_real(h, n, den, work)) return false;
    if (num == nullptr) return true;
    // det(zI - A + b c) = det(zI - A) (1 + c (zI - A)^-1 b).
    for (ptrdiff_t j = 0; j < p; ++j) {
        for (ptrdiff_t r = 0; r < n; ++r)
            for (ptrdiff_t k = 0; k < n; ++k)
                h[r * n + k] = a[r * n + k] - b[r * m + i] * c[j * n + k];
        // q - den equals den times c (zI - A)^-1 b, and since both characteristic polynomials are
        // monic, its leading coefficient is zero.
        if (!kern::charpoly_real(h, n, q, work)) return false;
        if (d != nullptr) {
            const double dj = d[j * m + i];
            for (ptrdiff_t k = 0; k <= n; ++k)
                num[j * (n + 1) + k] = (dj - 1) * den[k] + q[k];
        } else {
            // For n = 1, A = [a] and b = c = 1: den = [1, -a], q = [1, 1 - a], and the row is [1],
            // that is 1/(z - a).
            for (ptrdiff_t k = 1; k <= n; ++k)
                num[j * n + k - 1] = q[k] - den[k];
        }
    }
    return true;
}

// Builds the companion form: the first row of A holds -den[1..n]/d0, the subdiagonal holds ones
// and B = e1. Every coefficient is divided by den[0], so it must be non-zero.
void tf_to_ss(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, ptrdiff_t p,
              double* a_out, double* b, double* c, double* d) {
    const double d0 = den[0];
    std::fill(a_out, a_out + n * n, 0.0);
    for (ptrdiff_t k = 0; k < n; ++k)
        a_out[k] = -den[k + 1] / d0;
    for (ptrdiff_t r = 1; r < n; ++r)
        a_out[r * n + r - 1] = 1;
    if (b != nullptr && n > 0) {
        std::fill(b, b + n, 0.0);
        b[0] = 1;
    }
    for (ptrdiff_t j = 0; j < p; ++j) {
        const double* nj = num + j * (a + 1);
        double* cj = c ? c + j * n : nullptr;
        // Strictly proper case: the numerator's coefficients sit right-aligned in C over d0. For
        // example, n = 2 and a = 0 give C = [0, num[0]/d0] and D = 0.
        if (a < n) {
            if (cj) {
                std::fill(cj, cj + n, 0.0);
                for (ptrdiff_t t = 0; t <= a; ++t)
                    cj[n - a - 1 + t] = nj[t] / d0;
            }
            if (d) d[j] = 0;
        } else {
            // For a = n, one division step leaves D = num[0]/d0 and C the remainder over d0. For
            // (s + 3)/(s + 1) this gives A = [-1], B = [1], C = [2], D = 1.
            if (cj)
                for (ptrdiff_t k = 0; k < n; ++k)
                    cj[k] = nj[k + 1] / d0 - den[k + 1] * nj[0] / (d0 * d0);
            if (d) d[j] = nj[0] / d0;
        }
    }
}

namespace {

// A list of complex values that closes up in order when one leaves.
struct RootList {
    double* re;
    double* im;
    ptrdiff_t count;

    void remove(ptrdiff_t k) {
        std::copy(re + k + 1, re + count, re + k);
        std::copy(im + k + 1, im + count, im + k);
        --count;
    }
    // The first value with a non-zero imaginary part, -1 when none.
    ptrdiff_t first_complex() const {
        for (ptrdiff_t k = 0; k < count; ++k)
            if (im[k] != 0) return k;
        return -1;
    }
    // Takes the value at k and its exact conjugate, the first after it, as
    // the monic quadratic s^2 - 2 Re s + |v|^2; false when it has none.
    bool take_pair(ptrdiff_t k, double* q) {
        for (ptrdiff_t j = k + 1; j < count; ++j) {
            // The match must be exact, so a conjugate rounded differently is not found and the
            // caller fails.
            if (re[j] != re[k] || im[j] != -im[k]) continue;
            q[0] = 1;
            q[1] = -2 * re[k];
            q[2] = re[k] * re[k] + im[k] * im[k];
            remove(j);
            remove(k);
            return true;
        }
        return false;
    }
    // The last two values (real) as a monic quadratic.
    void take_last_two(double* q) {
        // Reads only the real parts; the callers use this only after first_complex has found no
        // complex value.
        const double x1 = re[count - 2], x2 = re[count - 1];
        q[0] = 1;
        q[1] = -(x1 + x2);
        q[2] = x1 * x2;
        count -= 2;
    }
    void take_last(double* q) {
        q[0] = 1;
        q[1] = -re[count - 1];
        --count;
    }
};

// Real and imaginary parts go into consecutive halves of 2n doubles of scratch. Missing imaginary
// parts become zero, so those roots count as real.
RootList copy_roots(const double* re, const double* im, ptrdiff_t n, double* scratch) {
    std::copy(re, re + n, scratch);
    if (im)
        std::copy(im, im + n, scratch + n);
    else
        std::fill(scratch + n, scratch + 2 * n, 0.0);
    return {scratch, scratch + n, n};
}

} // namespace

int64_t zp_to_ss_scratch(int64_t nz, int64_t np) {
    return 2 * (nz + np);
}

// Each pass takes one section: a complex pole pair if there is one, else one or two real poles to
// match the zeros taken. Zeros go as a complex pair, two reals beside a quadratic, one real, or
// none. d starts at the gain k, so the model begins as k alone. Returns false when a complex root
// lacks its exact conjugate.
bool zp_to_ss(const double* z_re, const double* z_im, ptrdiff_t nz, const double* p_re,
              const double* p_im, ptrdiff_t np, double k, double* a, double* b, double* c,
              double* d, double* scratch) {
    RootList zeros = copy_roots(z_re, z_im, nz, scratch);
    RootList poles = copy_roots(p_re, p_im, np, scratch + 2 * nz);
    std::fill(a, a + np * np, 0.0);
    std::fill(b, b + np, 0.0);
    std::fill(c, c + np, 0.0);
    *d = k;
    ptrdiff_t h = 0;
    // Example with no zeros, pole -1 and k = 2: den = [1, 1] and num = [1] give the section A =
    // [-1], B = [1], C = [1], D = 0. The model then has A = [-1], B = [1], C = [2], D = 0, that is
    // 2/(s + 1).
    while (poles.count > 0) {
        double den[3] = {1, 0, 0}, num[3] = {1, 0, 0};
        ptrdiff_t ns = 0, u = 0;
        const ptrdiff_t cp = poles.first_complex();
        if (cp >= 0) {
            if (!poles.take_pair(cp, den)) return false;
            ns = 2;
        }
        const ptrdiff_t cz = zeros.first_complex();
        if (cz >= 0) {
            if (!zeros.take_pair(cz, num)) return false;
            u = 2;
        } else if (ns == 2 && zeros.count >= 2) {
            zeros.take_last_two(num);
            u = 2;
        } else if (zeros.count >= 1) {
            zeros.take_last(num);
            u = 1;
        } else {
            num[0] = 1;
        }
        if (ns == 0) {
            if (u == 2 && poles.count < 2) return false;
            if (u == 2) {
                poles.take_last_two(den);
                ns = 2;
            } else {
                poles.take_last(den);
                ns = 1;
            }
        }
        if (u > ns) return false;
        double as[4] = {}, bs[2] = {}, cs[2] = {}, ds = 0;
        tf_to_ss(den, ns, num, u, 1, as, bs, cs, &ds);
        // The section goes to the input side of the model so far.
        for (ptrdiff_t r = 0; r < h; ++r)
            for (ptrdiff_t q = 0; q < ns; ++q)
                a[r * np + h + q] = b[r] * cs[q];
        // The section's own block goes on the diagonal. The old states are fed through the old B
        // by the section's output cs x_new + ds u, which is why block (old, new) holds b cs.
        for (ptrdiff_t r = 0; r < ns; ++r)
            for (ptrdiff_t q = 0; q < ns; ++q)
                a[(h + r) * np + h + q] = as[r * ns + q];
        // Old B is scaled only now, because the coupling above needed it unscaled.
        for (ptrdiff_t r = 0; r < h; ++r)
            b[r] *= ds;
        for (ptrdiff_t r = 0; r < ns; ++r) {
            b[h + r] = bs[r];
            // The model's output gains its old D times the section's output, giving C = d cs for
            // the new states and D = d ds.
            c[h + r] = *d * cs[r];
        }
        *d *= ds;
        // h counts the states placed so far; A stays block upper triangular, and h reaches np once
        // every pole is used.
        h += ns;
    }
    return true;
}
