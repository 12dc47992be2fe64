// The storage conversions against their index formulas, over empty, scalar,
// wide and tall shapes, real and complex, with and without a leading
// dimension beyond the rows; canaries around every destination show writes
// outside it, and the padding rows of an _ld destination stay untouched.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/lapack/convert.h"

namespace {

using namespace lapack;
using cd = std::complex<double>;

// Far from every value the tests write: real parts are positive integers, imaginary parts are
// negative halves, and the other expected values are 0, 1 and HUGE_VAL. A slot still holding this
// value was therefore never written.
constexpr double kCanary = -7.25e300;

// A destination of n doubles with canaries on both sides.
class Guarded {
public:
    // There are two canaries on each side of the n slots: data() and operator[] skip the first
    // two, and size() leaves all four out. Every slot, padding included, starts as kCanary.
    explicit Guarded(int64_t n) : v_(size_t(n + 4), kCanary) {}
    double* data() { return v_.data() + 2; }
    double operator[](int64_t k) const { return v_[size_t(k + 2)]; }
    int64_t size() const { return int64_t(v_.size()) - 4; }
    // Only the two slots next to each end are checked here; the padding rows between columns are
    // checked by the tests themselves.
    bool canaries_intact() const {
        return v_[0] == kCanary && v_[1] == kCanary && v_[v_.size() - 1] == kCanary &&
               v_[v_.size() - 2] == kCanary;
    }

private:
    std::vector<double> v_;
};

struct Shape {
    int64_t m, n;
};
// Empty, scalar, wide and tall; the wide and tall pair make any mix-up of m and n show.
const Shape kShapes[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}};

// Distinct values: real parts 1, 2, ...; imaginary parts -0.5, -1.5, ...
std::vector<double> real_parts(int64_t count) {
    // Values 1, 2, ..., count are all distinct, so an element read from the wrong place never
    // matches; a count of zero gives an empty vector.
    std::vector<double> v(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k)
        v[size_t(k)] = double(k + 1);
    return v;
}
// These are never integers, so an imaginary part taken for a real one, or the reverse, shows.
std::vector<double> imag_parts(int64_t count) {
    std::vector<double> v(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k)
        v[size_t(k)] = -0.5 - double(k);
    return v;
}

std::string label(const Shape& s, int64_t ld) {
    return std::to_string(s.m) + "x" + std::to_string(s.n) + " ld " + std::to_string(ld);
}

// The engine stores (i, j) at i * n + j, row by row, while LAPACK's column-major layout stores it
// at i + ld * j. For 2-by-3 with ld 4, element (1, 2) holds re[5] = 6 and lands at a[9].
TEST(LapackConvert, RealToLapackMatchesTheIndexMaps) {
    for (const Shape& s : kShapes) {
        const auto re = real_parts(s.m * s.n);
        for (int64_t pad : {0, 2}) {
            // Engine m-by-n to column-major m-by-n.
            const int64_t ld = s.m + pad;
            // Sized ld * n, so the padding rows m through ld - 1 of each column lie inside the
            // buffer and must stay kCanary.
            Guarded a(ld * s.n);
            if (pad == 0)
                transpose_to_lapack(s.m, s.n, re.data(), a.data());
            else
                transpose_to_lapack_ld(s.m, s.n, re.data(), a.data(), ld);
            for (int64_t i = 0; i < ld; ++i)
                for (int64_t j = 0; j < s.n; ++j)
                    EXPECT_EQ(a[i + ld * j], i < s.m ? re[size_t(i * s.n + j)] : kCanary)
                        << label(s, ld) << " (" << i << ", " << j << ")";
            EXPECT_TRUE(a.canaries_intact()) << label(s, ld);
            // Engine m-by-n to column-major n-by-m, the transpose.
            const int64_t ldt = s.n + pad;
            Guarded t(ldt * s.m);
            if (pad == 0)
                copy_to_lapack(s.m, s.n, re.data(), t.data());
            else
                copy_to_lapack_ld(s.m, s.n, re.data(), t.data(), ldt);
            // j walks the transpose's rows up to ldt, so its padding rows are checked too.
            for (int64_t j = 0; j < ldt; ++j)
                for (int64_t i = 0; i < s.m; ++i)
                    EXPECT_EQ(t[j + ldt * i], j < s.n ? re[size_t(i * s.n + j)] : kCanary)
                        << label(s, ldt) << " transposed (" << i << ", " << j << ")";
            EXPECT_TRUE(t.canaries_intact()) << label(s, ldt);
        }
    }
}

TEST(LapackConvert, RealFromLapackMatchesTheIndexMaps) {
    for (const Shape& s : kShapes) {
        for (int64_t pad : {0, 2}) {
            // Column-major m-by-n (leading dimension ld) to the engine.
            const int64_t ld = s.m + pad;
            // The source gives its padding rows distinct values as well, so a conversion that read
            // a padding slot instead of a real element would produce a value not expected
            // anywhere.
            const auto a = real_parts(ld * s.n);
            Guarded re(s.m * s.n);
            if (pad == 0)
                transpose_from_lapack(s.m, s.n, a.data(), re.data());
            else
                transpose_from_lapack_ld(s.m, s.n, a.data(), ld, re.data());
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j)
                    EXPECT_EQ(re[i * s.n + j], a[size_t(i + ld * j)]) << label(s, ld);
            EXPECT_TRUE(re.canaries_intact()) << label(s, ld);
            // Column-major m-by-n to the engine's n-by-m transpose.
            Guarded t(s.m * s.n);
            if (pad == 0)
                copy_from_lapack(s.m, s.n, a.data(), t.data());
            else
                copy_from_lapack_ld(s.m, s.n, a.data(), ld, t.data());
            // The transposed result is n-by-m in the engine's row order: (j, i) at j * m + i holds
            // the source's (i, j).
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j)
                    EXPECT_EQ(t[j * s.m + i], a[size_t(i + ld * j)]) << label(s, ld);
            EXPECT_TRUE(t.canaries_intact()) << label(s, ld);
        }
    }
}

// The four routines to interleaved storage: z(i, j) or z(j, i), conjugated
// or not, with or without imaginary parts.
TEST(LapackConvert, ComplexToInterleavedMatchesTheIndexMaps) {
    for (const Shape& s : kShapes) {
        const auto re = real_parts(s.m * s.n), im = imag_parts(s.m * s.n);
        for (bool has_im : {true, false}) {
            // Without imaginary parts a null pointer is passed, and every imaginary slot must come
            // out 0.
            const double* imp = has_im ? im.data() : nullptr;
            // The expected element (i, j); a sign of -1 gives the conjugate for the transposed
            // routines.
            auto value = [&](int64_t i, int64_t j, double sign) {
                const int64_t k = i * s.n + j;
                return cd(re[size_t(k)], has_im ? sign * im[size_t(k)] : 0.0);
            };
            for (int64_t pad : {0, 2}) {
                const std::string what = label(s, pad) + (has_im ? " complex" : " real");
                const int64_t ld = s.m + pad;
                Guarded z(2 * ld * s.n);
                if (pad == 0)
                    split_to_interleaved(s.m, s.n, re.data(), imp, z.data());
                else
                    split_to_interleaved_ld(s.m, s.n, re.data(), imp, z.data(), ld);
                for (int64_t i = 0; i < ld; ++i)
                    for (int64_t j = 0; j < s.n; ++j) {
                        // Each complex element takes two doubles, real then imaginary, so the
                        // column-major index i + ld * j doubles to give e.
                        const int64_t e = 2 * (i + ld * j);
                        if (i < s.m) {
                            EXPECT_EQ(cd(z[e], z[e + 1]), value(i, j, 1)) << what;
                        } else {
                            EXPECT_EQ(z[e], kCanary) << what;
                        }
                    }
                EXPECT_TRUE(z.canaries_intact()) << what;
                // The (conjugate) transpose, n-by-m.
                const int64_t ldt = s.n + pad;
                // The (conjugate) transpose is n-by-m, so its leading dimension is n plus the
                // padding and it holds 2 * ldt * m doubles.
                Guarded c(2 * ldt * s.m);
                if (pad == 0)
                    conj_to_interleaved(s.m, s.n, re.data(), imp, c.data());
                else
                    conj_to_interleaved_ld(s.m, s.n, re.data(), imp, c.data(), ldt);
                for (int64_t i = 0; i < s.m; ++i)
                    for (int64_t j = 0; j < ldt; ++j) {
                        const int64_t e = 2 * (j + ldt * i);
                        if (j < s.n) {
                            EXPECT_EQ(cd(c[e], c[e + 1]), value(i, j, -1)) << what;
                        } else {
                            EXPECT_EQ(c[e], kCanary) << what;
                        }
                    }
                EXPECT_TRUE(c.canaries_intact()) << what;
            }
            // copy_to_interleaved takes no leading dimension. It writes (i, j) at pair j + n * i,
            // which is the engine's own row order.
            Guarded t(2 * s.m * s.n);
            copy_to_interleaved(s.m, s.n, re.data(), imp, t.data());
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j) {
                    const int64_t e = 2 * (j + s.n * i);
                    EXPECT_EQ(cd(t[e], t[e + 1]), value(i, j, 1)) << label(s, 0);
                }
            EXPECT_TRUE(t.canaries_intact());
        }
    }
}

TEST(LapackConvert, ComplexFromInterleavedMatchesTheIndexMaps) {
    for (const Shape& s : kShapes) {
        for (int64_t pad : {0, 2}) {
            const std::string what = label(s, s.m + pad);
            const int64_t ld = s.m + pad;
            // Source values 1, 2, ... fill every double, padding pairs included; at(i, j) reads
            // pair i + ld * j as one complex number.
            const auto z = real_parts(2 * ld * s.n);
            auto at = [&](int64_t i, int64_t j) {
                return cd(z[size_t(2 * (i + ld * j))], z[size_t(2 * (i + ld * j) + 1)]);
            };
            Guarded re(s.m * s.n), im(s.m * s.n), re_only(s.m * s.n);
            if (pad == 0) {
                interleaved_to_split(s.m, s.n, z.data(), re.data(), im.data());
                // With a null imaginary destination only the real parts are written, and the
                // buffer's canaries show no write past them.
                interleaved_to_split(s.m, s.n, z.data(), re_only.data(), nullptr);
            } else {
                interleaved_to_split_ld(s.m, s.n, z.data(), ld, re.data(), im.data());
                interleaved_to_split_ld(s.m, s.n, z.data(), ld, re_only.data(), nullptr);
            }
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j) {
                    EXPECT_EQ(cd(re[i * s.n + j], im[i * s.n + j]), at(i, j)) << what;
                    EXPECT_EQ(re_only[i * s.n + j], at(i, j).real()) << what;
                }
            EXPECT_TRUE(re.canaries_intact() && im.canaries_intact() && re_only.canaries_intact());
            // The engine's n-by-m (conjugate) transpose.
            Guarded cre(s.m * s.n), cim(s.m * s.n);
            // conj_from_interleaved writes the conjugate transpose in the engine's n-by-m order,
            // with (j, i) at j * m + i.
            if (pad == 0)
                conj_from_interleaved(s.m, s.n, z.data(), cre.data(), cim.data());
            else
                conj_from_interleaved_ld(s.m, s.n, z.data(), ld, cre.data(), cim.data());
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j)
                    EXPECT_EQ(cd(cre[j * s.m + i], cim[j * s.m + i]), std::conj(at(i, j))) << what;
            EXPECT_TRUE(cre.canaries_intact() && cim.canaries_intact()) << what;
            // Only the unpadded form of copy_from_interleaved is run.
            if (pad != 0) continue;
            Guarded tre(s.m * s.n), tim(s.m * s.n);
            // The plain transpose: like conj_from_interleaved, except that the imaginary parts
            // keep their sign.
            copy_from_interleaved(s.m, s.n, z.data(), tre.data(), tim.data());
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j)
                    EXPECT_EQ(cd(tre[j * s.m + i], tim[j * s.m + i]), at(i, j)) << what;
            EXPECT_TRUE(tre.canaries_intact() && tim.canaries_intact()) << what;
        }
    }
}

// The kept half is j >= i even for wide and tall shapes. For 3-by-2, row 2 keeps nothing, since j
// never reaches 2.
TEST(LapackConvert, TrianglesKeepTheirHalfAndZeroTheOther) {
    for (const Shape& s : kShapes) {
        for (int64_t pad : {0, 2}) {
            const int64_t ld = s.m + pad;
            // The 2 * ld * n values serve both readings: the real routines read the first ld * n,
            // and the interleaved ones read all of them as pairs.
            const auto a = real_parts(2 * ld * s.n);
            Guarded re(s.m * s.n), zre(s.m * s.n), zim(s.m * s.n);
            if (pad == 0) {
                upper_from_lapack(s.m, s.n, a.data(), re.data());
                upper_from_interleaved(s.m, s.n, a.data(), zre.data(), zim.data());
            } else {
                upper_from_lapack_ld(s.m, s.n, a.data(), ld, re.data());
                upper_from_interleaved_ld(s.m, s.n, a.data(), ld, zre.data(), zim.data());
            }
            for (int64_t i = 0; i < s.m; ++i)
                for (int64_t j = 0; j < s.n; ++j) {
                    const bool kept = j >= i;
                    const int64_t k = i * s.n + j, e = i + ld * j;
                    EXPECT_EQ(re[k], kept ? a[size_t(e)] : 0.0) << label(s, ld);
                    EXPECT_EQ(zre[k], kept ? a[size_t(2 * e)] : 0.0) << label(s, ld);
                    EXPECT_EQ(zim[k], kept ? a[size_t(2 * e + 1)] : 0.0) << label(s, ld);
                }
            EXPECT_TRUE(re.canaries_intact() && zre.canaries_intact() && zim.canaries_intact());
        }
    }
    // Lower triangles of a square matrix, in place or placed by rows.
    const int64_t n = 3;
    const auto a = real_parts(2 * n * n);
    // Row i of the lower triangle goes to engine row p[i]: row 0 to 2, row 1 to 0 and row 2 to 1.
    // So pl's row 2 holds (1, 0, 0), taken from a[0] = 1.
    const int32_t p[] = {2, 0, 1};
    Guarded lo(n * n), pl(n * n), zre(n * n), zim(n * n), pzre(n * n), pzim(n * n);
    lower_from_lapack(n, a.data(), lo.data());
    permuted_lower_from_lapack(n, a.data(), p, pl.data());
    lower_from_interleaved(n, a.data(), zre.data(), zim.data());
    permuted_lower_from_interleaved(n, a.data(), p, pzre.data(), pzim.data());
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j) {
            const bool kept = j <= i;
            EXPECT_EQ(lo[i * n + j], kept ? a[size_t(i + n * j)] : 0.0);
            EXPECT_EQ(pl[p[i] * n + j], kept ? a[size_t(i + n * j)] : 0.0);
            EXPECT_EQ(zre[i * n + j], kept ? a[size_t(2 * (i + n * j))] : 0.0);
            EXPECT_EQ(zim[i * n + j], kept ? a[size_t(2 * (i + n * j) + 1)] : 0.0);
            EXPECT_EQ(pzre[p[i] * n + j], kept ? a[size_t(2 * (i + n * j))] : 0.0);
            EXPECT_EQ(pzim[p[i] * n + j], kept ? a[size_t(2 * (i + n * j) + 1)] : 0.0);
        }
    for (const Guarded* g : {&lo, &pl, &zre, &zim, &pzre, &pzim})
        EXPECT_TRUE(g->canaries_intact());
}

TEST(LapackConvert, FillsIdentitiesAndDiagonals) {
    for (const Shape& s : kShapes) {
        // There are 2 * min(m, n) values, so the complex diagonal reads the pairs (v[2i], v[2i +
        // 1]) while the real one uses v[i]. For 0-by-0 the vector is empty and nothing may be
        // written.
        const auto v = real_parts(2 * std::min(s.m, s.n));
        Guarded re(s.m * s.n), zre(s.m * s.n), zim(s.m * s.n), inf(s.m * s.n);
        diagonal_from_vector(s.m, s.n, v.data(), re.data());
        diagonal_from_vector_complex(s.m, s.n, v.data(), zre.data(), zim.data());
        fill_inf(s.m, s.n, inf.data());
        for (int64_t i = 0; i < s.m; ++i)
            for (int64_t j = 0; j < s.n; ++j) {
                const int64_t k = i * s.n + j;
                EXPECT_EQ(re[k], i == j ? v[size_t(i)] : 0.0);
                EXPECT_EQ(zre[k], i == j ? v[size_t(2 * i)] : 0.0);
                EXPECT_EQ(zim[k], i == j ? v[size_t(2 * i + 1)] : 0.0);
                // Every element, not just the diagonal, becomes HUGE_VAL.
                EXPECT_EQ(inf[k], HUGE_VAL);
            }
        for (const Guarded* g : {&re, &zre, &zim, &inf})
            EXPECT_TRUE(g->canaries_intact()) << label(s, 0);
        // The identities are square with side m, stored column-major: sides 0, 1, 2 and 3 for the
        // four shapes.
        const int64_t n = s.m;
        Guarded id(n * n), zid(2 * n * n);
        identity_real(n, id.data());
        identity_complex(n, zid.data());
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j) {
                EXPECT_EQ(id[i + n * j], i == j ? 1.0 : 0.0);
                // The complex identity interleaves each element, so its diagonal pairs read (1,
                // 0).
                EXPECT_EQ(cd(zid[2 * (i + n * j)], zid[2 * (i + n * j) + 1]),
                          cd(i == j ? 1.0 : 0.0, 0.0));
            }
        EXPECT_TRUE(id.canaries_intact() && zid.canaries_intact());
    }
}

// Eigenvalues 1 and 2 +- 3i: the first column stays real, the next two are
// the conjugate pair vr(:, 1) +- i vr(:, 2).
TEST(LapackConvert, UnpacksRealEigenvectorsIntoConjugatePairs) {
    const int64_t n = 3;
    // The columns are {1, 2, 3}, {4, 5, 6} and {7, 8, 9}. The zero in wi marks a real eigenvalue,
    // and the +3, -3 pair shares the second and third columns of vr.
    const double vr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // column-major
    const double wi[] = {0, 3, -3};
    Guarded re(n * n), im(n * n);
    unpack_real_eigenvectors(n, vr, wi, re.data(), im.data());
    for (int64_t i = 0; i < n; ++i) {
        EXPECT_EQ(cd(re[i * n + 0], im[i * n + 0]), cd(vr[i], 0));
        // For row 0, the second result column is 4 + 7i and the third is its conjugate, 4 - 7i.
        EXPECT_EQ(cd(re[i * n + 1], im[i * n + 1]), cd(vr[i + 3], vr[i + 6]));
        EXPECT_EQ(cd(re[i * n + 2], im[i * n + 2]), cd(vr[i + 3], -vr[i + 6]));
    }
    EXPECT_TRUE(re.canaries_intact() && im.canaries_intact());
}

} // namespace
