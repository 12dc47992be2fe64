// The storage conversions, triangles, fills and the unpacking of real
// eigenvectors (numlib/lapack/convert.h).
#include "numlib/lapack/convert.h"

#include <algorithm>
#include <limits>

namespace lapack {

namespace {

// Engine (i, j) of an m-by-n matrix to LAPACK (i, j) with leading dimension
// ld, or to (j, i) when `transposed`; `sign` multiplies the imaginary part.
void to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z, int64_t ld,
                    bool transposed, double sign) {
    // Iterates in engine order; with `transposed` the target (j, i) at j + ld*i equals the
    // engine's row-major index when ld is n, so copy_to_interleaved writes z in the same order it
    // reads re.
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j) {
            double* e = z + 2 * (transposed ? j + ld * i : i + ld * j);
            e[0] = re[i * n + j];
            // A null im gives zero imaginary parts; sign -1 conjugates.
            e[1] = im ? sign * im[i * n + j] : 0.0;
        }
}

// LAPACK m-by-n interleaved (leading dimension ld) to the engine: (i, j) at
// i*n + j, or at j*m + i when `transposed`.
void from_interleaved(int64_t m, int64_t n, const double* z, int64_t ld, double* re, double* im,
                      bool transposed, double sign) {
    // Iterates in LAPACK column order; with `transposed` the engine receives the n-by-m transpose,
    // e.g. LAPACK (1, 0) of a 2-by-3 lands at re[1].
    for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
            const double* e = z + 2 * (i + ld * j);
            const int64_t k = transposed ? j * m + i : i * n + j;
            re[k] = e[0];
            if (im) im[k] = sign * e[1];
        }
}

} // namespace

void transpose_to_lapack(int64_t m, int64_t n, const double* re, double* a) {
    transpose_to_lapack_ld(m, n, re, a, m);
}

void transpose_to_lapack_ld(int64_t m, int64_t n, const double* re, double* a, int64_t ld) {
    // Engine row i is scattered along LAPACK row i, each step of j moving by ld; an ld below m
    // would make the columns overlap.
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j)
            a[i + ld * j] = re[i * n + j];
}

void split_to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z) {
    to_interleaved(m, n, re, im, z, m, false, 1.0);
}

void split_to_interleaved_ld(int64_t m, int64_t n, const double* re, const double* im, double* z,
                             int64_t ld) {
    to_interleaved(m, n, re, im, z, ld, false, 1.0);
}

void copy_to_lapack(int64_t m, int64_t n, const double* re, double* a) {
    // A straight copy: LAPACK reads the engine's m-by-n row-major block as the n-by-m transpose in
    // column order.
    std::copy(re, re + m * n, a);
}

void copy_to_lapack_ld(int64_t m, int64_t n, const double* re, double* a, int64_t ld) {
    // Each engine row becomes one LAPACK column of length n at offset ld*i, so LAPACK holds the
    // n-by-m transpose and ld must be at least n.
    for (int64_t i = 0; i < m; ++i)
        std::copy(re + i * n, re + i * n + n, a + ld * i);
}

void copy_to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z) {
    to_interleaved(m, n, re, im, z, n, true, 1.0);
}

void conj_to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z) {
    // Transposed and conjugated: LAPACK holds the n-by-m conjugate transpose.
    to_interleaved(m, n, re, im, z, n, true, -1.0);
}

void conj_to_interleaved_ld(int64_t m, int64_t n, const double* re, const double* im, double* z,
                            int64_t ld) {
    to_interleaved(m, n, re, im, z, ld, true, -1.0);
}

void transpose_from_lapack(int64_t m, int64_t n, const double* a, double* re) {
    transpose_from_lapack_ld(m, n, a, m, re);
}

void transpose_from_lapack_ld(int64_t m, int64_t n, const double* a, int64_t ld, double* re) {
    // The inverse of transpose_to_lapack_ld: LAPACK (i, j) at i + ld*j goes back to engine i*n +
    // j.
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j)
            re[i * n + j] = a[i + ld * j];
}

void interleaved_to_split(int64_t m, int64_t n, const double* z, double* re, double* im) {
    from_interleaved(m, n, z, m, re, im, false, 1.0);
}

void interleaved_to_split_ld(int64_t m, int64_t n, const double* z, int64_t ld, double* re,
                             double* im) {
    from_interleaved(m, n, z, ld, re, im, false, 1.0);
}

void copy_from_lapack(int64_t m, int64_t n, const double* a, double* re) {
    // LAPACK's m-by-n column order, read row by row, is the engine's n-by-m transpose.
    std::copy(a, a + m * n, re);
}

void copy_from_lapack_ld(int64_t m, int64_t n, const double* a, int64_t ld, double* re) {
    // The first m entries of LAPACK column j become engine row j of length m, skipping any padding
    // below row m.
    for (int64_t j = 0; j < n; ++j)
        std::copy(a + ld * j, a + ld * j + m, re + j * m);
}

void copy_from_interleaved(int64_t m, int64_t n, const double* z, double* re, double* im) {
    from_interleaved(m, n, z, m, re, im, true, 1.0);
}

void conj_from_interleaved(int64_t m, int64_t n, const double* z, double* re, double* im) {
    from_interleaved(m, n, z, m, re, im, true, -1.0);
}

void conj_from_interleaved_ld(int64_t m, int64_t n, const double* z, int64_t ld, double* re,
                              double* im) {
    from_interleaved(m, n, z, ld, re, im, true, -1.0);
}

void upper_from_lapack(int64_t m, int64_t n, const double* a, double* re) {
    upper_from_lapack_ld(m, n, a, m, re);
}

void upper_from_lapack_ld(int64_t m, int64_t n, const double* a, int64_t ld, double* re) {
    // Entries below the diagonal become 0; when m exceeds n, every row from n on is all 0.
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j)
            re[i * n + j] = j >= i ? a[i + ld * j] : 0.0;
}

void upper_from_interleaved(int64_t m, int64_t n, const double* z, double* re, double* im) {
    upper_from_interleaved_ld(m, n, z, m, re, im);
}

void upper_from_interleaved_ld(int64_t m, int64_t n, const double* z, int64_t ld, double* re,
                               double* im) {
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j) {
            const bool kept = j >= i;
            re[i * n + j] = kept ? z[2 * (i + ld * j)] : 0.0;
            // im is written unconditionally here, unlike in from_interleaved, so it must not be
            // null.
            im[i * n + j] = kept ? z[2 * (i + ld * j) + 1] : 0.0;
        }
}

void lower_from_lapack(int64_t n, const double* a, double* re) {
    // Square, with leading dimension n; the diagonal is kept.
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            re[i * n + j] = j <= i ? a[i + n * j] : 0.0;
}

void lower_from_interleaved(int64_t n, const double* z, double* re, double* im) {
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j) {
            const bool kept = j <= i;
            re[i * n + j] = kept ? z[2 * (i + n * j)] : 0.0;
            im[i * n + j] = kept ? z[2 * (i + n * j) + 1] : 0.0;
        }
}

void permuted_lower_from_lapack(int64_t n, const double* a, const int32_t* p, double* re) {
    // LAPACK row i lands in engine row p[i], 0-based; every engine row is written only when p
    // holds each of 0..n-1 once.
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            re[p[i] * n + j] = j <= i ? a[i + n * j] : 0.0;
}

void permuted_lower_from_interleaved(int64_t n, const double* z, const int32_t* p, double* re,
                                     double* im) {
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j) {
            const bool kept = j <= i;
            re[p[i] * n + j] = kept ? z[2 * (i + n * j)] : 0.0;
            im[p[i] * n + j] = kept ? z[2 * (i + n * j) + 1] : 0.0;
        }
}

void identity_real(int64_t n, double* a) {
    std::fill(a, a + n * n, 0.0);
    // Column-major and row-major indices agree here, since the identity is symmetric.
    for (int64_t k = 0; k < n; ++k)
        a[k + n * k] = 1.0;
}

void identity_complex(int64_t n, double* z) {
    std::fill(z, z + 2 * n * n, 0.0);
    // Only the real part of each diagonal entry is set to 1; the fill has zeroed everything else.
    for (int64_t k = 0; k < n; ++k)
        z[2 * (k + n * k)] = 1.0;
}

void diagonal_from_vector(int64_t r, int64_t c, const double* v, double* re) {
    std::fill(re, re + r * c, 0.0);
    // v holds min(r, c) entries: for 2-by-3, v[0] goes to re[0] and v[1] to re[4].
    for (int64_t k = 0; k < std::min(r, c); ++k)
        re[k * c + k] = v[k];
}

void diagonal_from_vector_complex(int64_t r, int64_t c, const double* z, double* re, double* im) {
    std::fill(re, re + r * c, 0.0);
    std::fill(im, im + r * c, 0.0);
    for (int64_t k = 0; k < std::min(r, c); ++k) {
        // z is interleaved: entry k's parts sit at 2k and 2k + 1.
        re[k * c + k] = z[2 * k];
        im[k * c + k] = z[2 * k + 1];
    }
}

void fill_inf(int64_t m, int64_t n, double* re) {
    std::fill(re, re + m * n, std::numeric_limits<double>::infinity());
}

void unpack_real_eigenvectors(int64_t n, const double* vr, const double* wi, double* re,
                              double* im) {
    // LAPACK stores a complex pair as two real columns, the real part x in column k and the
    // imaginary part y in column k + 1; the pair's vectors are x + iy and x - iy. The output is
    // engine row-major, column k at i*n + k.
    for (int64_t k = 0; k < n;) {
        // A zero wi marks a real eigenvalue; a nonzero wi in the last column has no partner column
        // and is copied as real, so nothing past column n - 1 is read.
        if (wi[k] == 0 || k + 1 == n) {
            for (int64_t i = 0; i < n; ++i) {
                re[i * n + k] = vr[i + n * k];
                im[i * n + k] = 0.0;
            }
            k += 1;
            continue;
        }
        for (int64_t i = 0; i < n; ++i) {
            const double x = vr[i + n * k], y = vr[i + n * (k + 1)];
            re[i * n + k] = x;
            im[i * n + k] = y;
            re[i * n + k + 1] = x;
            im[i * n + k + 1] = -y;
        }
        // Example n = 3, wi {0, 2, -2}: column 0 is copied as real, then columns 1 and 2 become x
        // + iy and x - iy from vr's columns 1 and 2.
        k += 2;
    }
}

} // namespace lapack
