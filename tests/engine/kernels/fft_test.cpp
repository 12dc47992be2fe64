// Fourier transforms against a direct DFT over a table of lengths, the round
// trip, real input pairs, the work-area check and the break poll.
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kernels/fft.h"

namespace {

using kern::BreakPoll;
using kern::SplitComplex;
using cplx = std::complex<double>;

using lcplx = std::complex<long double>;

// exp(2 pi i t / n) for t < n in long double, for the direct sums.
std::vector<lcplx> roots_of_unity(ptrdiff_t n) {
    std::vector<lcplx> w(n);
    for (ptrdiff_t t = 0; t < n; ++t) {
        // The angle is formed in long double, so the reference table carries more precision than
        // the double results it is checked against. For n = 0 the vector is empty and the loop
        // never runs.
        w[t] = std::polar(1.0L, 2 * std::numbers::pi_v<long double> * t / n);
    }
    return w;
}

// Direct DFT of one sequence, bin k; the exponent m k is reduced exactly.
cplx dft_bin(const std::vector<cplx>& x, const std::vector<lcplx>& w, ptrdiff_t k, bool inverse) {
    ptrdiff_t n = static_cast<ptrdiff_t>(x.size());
    lcplx sum = 0;
    for (ptrdiff_t m = 0; m < n; ++m) {
        // w has period n, so w[(m k) mod n] equals exp(2 pi i m k / n) without forming a large
        // angle. For n = 4, m = 3 and k = 3 the index is 9 % 4 = 1.
        lcplx t = w[(m * k) % n];
        // The forward sum uses the conjugate root, exp(-2 pi i m k / n). The inverse uses the root
        // itself and divides by n below, so a forward sum followed by an inverse sum gives back
        // the input.
        sum += lcplx(x[m]) * (inverse ? t : std::conj(t));
    }
    if (inverse) sum /= static_cast<long double>(n);
    // Only the finished long double sum is rounded to double.
    return cplx(static_cast<double>(sum.real()), static_cast<double>(sum.imag()));
}

// count interleaved sequences of length n with the given stride, as split
// arrays, plus the same data per sequence.
struct Signal {
    // Element m of sequence s sits at index s + m * stride. Every Signal built here has a stride
    // of at least count, so no two sequences share a slot.
    ptrdiff_t n, count, stride;
    std::vector<double> re, im;
    std::vector<std::vector<cplx>> seq;

    Signal(ptrdiff_t n_, ptrdiff_t count_, ptrdiff_t stride_, bool real, unsigned seed)
        : n(n_), count(count_), stride(stride_), re(size(), 0), im(size(), 0), seq(count) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        for (ptrdiff_t s = 0; s < count; ++s) {
            for (ptrdiff_t m = 0; m < n; ++m) {
                // For real input the imaginary draw is skipped, so the same seed gives different
                // real parts than it does for complex input.
                double a = u(gen), b = real ? 0.0 : u(gen);
                re[s + m * stride] = a;
                im[s + m * stride] = b;
                seq[s].push_back(cplx(a, b));
            }
        }
    }
    // This is the last used index, (count - 1) + (n - 1) * stride, plus two. For n = 3, count = 3
    // and stride = 4 it gives 2 + 8 + 2 = 12, and index 10 is the last one written.
    size_t size() const { return static_cast<size_t>((count - 1) + (n - 1) * stride + 2); }
    cplx at(const std::vector<double>& r, const std::vector<double>& i, ptrdiff_t s,
            ptrdiff_t m) const {
        // Reads any pair of arrays laid out like re and im, so it indexes kernel output as well as
        // input.
        return cplx(r[s + m * stride], i[s + m * stride]);
    }
};

// Runs the transform on copies and returns {out_re, out_im}.
int transform(const Signal& sig, bool real, bool inverse, std::vector<double>& out_re,
              std::vector<double>& out_im, const BreakPoll* brk = nullptr) {
    std::vector<double> in_re = sig.re, in_im = sig.im;
    // Outputs are zero-filled, so the slots between strided elements, and anything the kernel
    // leaves unwritten, read as zero.
    out_re.assign(sig.size(), 0);
    out_im.assign(sig.size(), 0);
    // The work area holds exactly fft_work_size(n) doubles, and that length is passed on to the
    // kernel.
    std::vector<double> work(kern::fft_work_size(sig.n));
    // For real input the imaginary pointer is null, which selects the real-input path. The
    // kernel's status is returned as it is.
    return kern::fft_mixed_radix(SplitComplex{out_re.data(), out_im.data()}, sig.stride,
                                 SplitComplex{in_re.data(), real ? nullptr : in_im.data()}, sig.n,
                                 sig.count, inverse, work.data(),
                                 static_cast<ptrdiff_t>(work.size()), brk);
}

// The table holds powers of two, small primes, the prime 97, prime squares such as 49 and 121, 143
// = 11 * 13, and mixed products such as 210 = 2 * 3 * 5 * 7.
const ptrdiff_t kLengths[] = {1,  2,  3,  4,  5,  6,  7,  8,   9,   12,  15,  25,  27,   30,
                              32, 45, 49, 50, 64, 75, 97, 100, 121, 128, 143, 210, 1000, 1024};

TEST(FftKernel, MatchesDirectSumOverLengths) {
    for (ptrdiff_t n : kLengths) {
        for (bool inverse : {false, true}) {
            // Three sequences at stride 4, seeded by n so that each length gets its own data.
            Signal sig(n, 3, 4, false, static_cast<unsigned>(n));
            std::vector<lcplx> w = roots_of_unity(n);
            std::vector<double> ore, oim;
            ASSERT_EQ(transform(sig, false, inverse, ore, oim), kern::FFT_DONE);
            // The tolerance grows with n: n = 1000 allows 1e-9 per bin.
            double tol = 1e-12 * n;
            for (ptrdiff_t s = 0; s < sig.count; ++s) {
                for (ptrdiff_t k = 0; k < n; ++k) {
                    cplx want = dft_bin(sig.seq[s], w, k, inverse);
                    ASSERT_LT(std::abs(sig.at(ore, oim, s, k) - want), tol)
                        << "n " << n << " inverse " << inverse << " seq " << s << " bin " << k;
                }
            }
        }
    }
}

TEST(FftKernel, RealPairsMatchComplexTransforms) {
    for (ptrdiff_t n : {1, 2, 5, 6, 8, 12, 25, 50, 97, 128}) {
        for (bool inverse : {false, true}) {
            // Four real sequences, an even count; an odd count of real sequences is refused by the
            // kernel.
            Signal sig(n, 4, 5, true, 7u + static_cast<unsigned>(n));
            std::vector<double> rre, rim, cre, cim;
            ASSERT_EQ(transform(sig, true, inverse, rre, rim), kern::FFT_DONE);
            // The same data run through the complex path serves as the reference for the real
            // path.
            ASSERT_EQ(transform(sig, false, inverse, cre, cim), kern::FFT_DONE);
            for (ptrdiff_t s = 0; s < sig.count; ++s) {
                for (ptrdiff_t k = 0; k < n; ++k) {
                    ASSERT_LT(std::abs(sig.at(rre, rim, s, k) - sig.at(cre, cim, s, k)), 1e-12 * n)
                        << "n " << n << " seq " << s << " bin " << k;
                }
                // Bin 0 is the plain sum of real values, so its imaginary part must be exactly
                // zero.
                EXPECT_EQ(rim[s], 0.0);
                // For even n, bin n/2 multiplies element m by (-1)^m, which is real, so this
                // imaginary part must also be exactly zero.
                if (n % 2 == 0) {
                    EXPECT_EQ(rim[s + n / 2 * sig.stride], 0.0);
                }
            }
        }
    }
}

TEST(FftKernel, InverseRestoresInput) {
    for (ptrdiff_t n : kLengths) {
        // Count 2 at stride 2, so the two sequences fill alternating slots.
        Signal sig(n, 2, 2, false, 3u * static_cast<unsigned>(n));
        std::vector<double> fre, fim;
        ASSERT_EQ(transform(sig, false, false, fre, fim), kern::FFT_DONE);
        // back keeps sig's layout, and its seq still holds the original data, but its input arrays
        // now hold the spectrum.
        Signal back = sig;
        back.re = fre;
        back.im = fim;
        std::vector<double> bre, bim;
        ASSERT_EQ(transform(back, false, true, bre, bim), kern::FFT_DONE);
        for (ptrdiff_t s = 0; s < sig.count; ++s) {
            for (ptrdiff_t m = 0; m < n; ++m) {
                // Each element is compared with the original data to within 1e-13 * n.
                ASSERT_LT(std::abs(sig.at(bre, bim, s, m) - sig.seq[s][m]), 1e-13 * n)
                    << "n " << n << " element " << m;
            }
        }
    }
}

TEST(FftKernel, LargePrimeLength) {
    // Past 46340 a product j * k of indices below n no longer fits 32 bits.
    const ptrdiff_t n = 46349;
    Signal sig(n, 1, 1, false, 11u);
    std::vector<double> ore, oim;
    ASSERT_EQ(transform(sig, false, false, ore, oim), kern::FFT_DONE);
    std::vector<lcplx> w = roots_of_unity(n);
    // The chosen bins include 46340 and n - 1, where m * k for large m goes beyond the 32-bit
    // range noted above.
    for (ptrdiff_t k :
         {ptrdiff_t(0), ptrdiff_t(1), ptrdiff_t(2), ptrdiff_t(23174), ptrdiff_t(46340), n - 1}) {
        cplx want = dft_bin(sig.seq[0], w, k, false);
        // An absolute bound of 1e-8, looser than the per-length tolerances, for a sum of 46349
        // terms.
        EXPECT_LT(std::abs(cplx(ore[k], oim[k]) - want), 1e-8) << "bin " << k;
    }
}

TEST(FftKernel, LengthOneAndEmptyAreCopies) {
    // Two sequences of length 1, interleaved at stride 2 in two-element arrays.
    std::vector<double> in_re = {2, -3}, in_im = {5, 7}, out_re(2), out_im(2);
    std::vector<double> work(kern::fft_work_size(1));
    for (bool inverse : {false, true}) {
        std::vector<double> r = in_re, i = in_im;
        // A length-1 transform, forward or inverse, must return each element unchanged, since
        // dividing by n = 1 changes nothing.
        ASSERT_EQ(kern::fft_mixed_radix(SplitComplex{out_re.data(), out_im.data()}, 2,
                                        SplitComplex{r.data(), i.data()}, 1, 2, inverse,
                                        work.data(), static_cast<ptrdiff_t>(work.size()), nullptr),
                  kern::FFT_DONE);
        EXPECT_EQ(out_re, in_re);
        EXPECT_EQ(out_im, in_im);
    }
    // n = 0 with a zero-length work area still reports FFT_DONE.
    EXPECT_EQ(kern::fft_mixed_radix(SplitComplex{out_re.data(), out_im.data()}, 1,
                                    SplitComplex{in_re.data(), in_im.data()}, 0, 1, false,
                                    work.data(), 0, nullptr),
              kern::FFT_DONE);
}

TEST(FftKernel, SmallWorkAreaWritesNothing) {
    // The lengths cover n = 1, the prime 3, the power of three 81, and the mixed length 100.
    for (ptrdiff_t n : {1, 3, 81, 100}) {
        Signal sig(n, 1, 1, false, 1u);
        std::vector<double> in_re = sig.re, in_im = sig.im;
        // Outputs start at 42 so that any write would show.
        std::vector<double> out_re(sig.size(), 42), out_im(sig.size(), 42);
        std::vector<double> work(kern::fft_work_size(n));
        // The length passed is one less than fft_work_size(n), even though the buffer itself is
        // full size.
        int r = kern::fft_mixed_radix(SplitComplex{out_re.data(), out_im.data()}, 1,
                                      SplitComplex{in_re.data(), in_im.data()}, n, 1, false,
                                      work.data(), kern::fft_work_size(n) - 1, nullptr);
        EXPECT_EQ(r, kern::FFT_NO_ROOM) << "n " << n;
        // A refused call leaves the output at 42 and the input equal to the signal's data.
        EXPECT_EQ(out_re, std::vector<double>(sig.size(), 42));
        EXPECT_EQ(in_re, sig.re);
    }
}

TEST(FftKernel, OddCountOfRealSequencesIsRefused) {
    // One sequence of length 4 with a null imaginary input; count 1 is odd, so the call is
    // refused.
    std::vector<double> in(8, 1), out_re(8), out_im(8), work(kern::fft_work_size(4));
    EXPECT_EQ(kern::fft_mixed_radix(SplitComplex{out_re.data(), out_im.data()}, 2,
                                    SplitComplex{in.data(), nullptr}, 4, 1, false, work.data(),
                                    static_cast<ptrdiff_t>(work.size()), nullptr),
              kern::FFT_BAD_ARGS);
}

// Counts poll calls; the poll answers stop once calls reaches stop_at.
struct PollLog {
    int calls = 0;
    int stop_at = 0; // 0: never stop
};
int count_polls(uintptr_t arg) {
    // The log's address travels through BreakPoll's uintptr_t argument and is cast back here.
    auto* log = reinterpret_cast<PollLog*>(arg);
    ++log->calls;
    // With stop_at = 1 the very first poll answers stop; with 0 the poll answers 0 every time.
    return log->stop_at != 0 && log->calls >= log->stop_at;
}

TEST(FftKernel, BreakPollStopsLongPrimeSum) {
    // 20011 is prime: the chirp convolution polls before it writes anything.
    const ptrdiff_t n = 20011;
    Signal sig(n, 1, 1, false, 2u);
    PollLog log;
    log.stop_at = 1;
    BreakPoll brk{count_polls, reinterpret_cast<uintptr_t>(&log)};
    std::vector<double> ore, oim;
    EXPECT_EQ(transform(sig, false, false, ore, oim, &brk), kern::FFT_STOPPED);
    // Exactly one call means the kernel returns straight after the poll that answered stop.
    EXPECT_EQ(log.calls, 1);
    // transform zero-fills the output, so a zero at bin n/2 shows that no result was stored there.
    EXPECT_EQ(ore[n / 2], 0.0) << "the sum ran to its end before the poll";
}

TEST(FftKernel, PollAnsweringFalseLetsWorkFinish) {
    // 75 = 3 * 5 * 5 has no factor 2, so its transform polls. A poll that always answers 0 must
    // leave the result bitwise equal to a run without a poll.
    Signal sig(75, 2, 2, false, 4u);
    PollLog log;
    BreakPoll brk{count_polls, reinterpret_cast<uintptr_t>(&log)};
    std::vector<double> a_re, a_im, b_re, b_im;
    ASSERT_EQ(transform(sig, false, false, a_re, a_im, &brk), kern::FFT_DONE);
    EXPECT_GT(log.calls, 0);
    ASSERT_EQ(transform(sig, false, false, b_re, b_im, nullptr), kern::FFT_DONE);
    EXPECT_EQ(a_re, b_re);
    EXPECT_EQ(a_im, b_im);

    // Powers of two are leaves only: no poll.
    Signal pow2(64, 1, 1, false, 5u);
    // Calls are reset so that the power-of-two run counts from zero.
    log.calls = 0;
    ASSERT_EQ(transform(pow2, false, false, a_re, a_im, &brk), kern::FFT_DONE);
    EXPECT_EQ(log.calls, 0);
}

TEST(FftKernel, Radix2ZeroPadsShortInput) {
    std::vector<double> in_re = {1, 2, 3}, in_im = {0, 0, 0}, out_re(8), out_im(8);
    // Three input values and an output length of 8. The result is checked against the direct DFT
    // of the sequence padded with five zeros.
    kern::fft_radix2(1, SplitComplex{out_re.data(), out_im.data()},
                     kern::ConstSplitComplex{in_re.data(), in_im.data()}, 3, 1, 8, false);
    std::vector<cplx> x = {1, 2, 3, 0, 0, 0, 0, 0};
    std::vector<lcplx> w = roots_of_unity(8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_LT(std::abs(cplx(out_re[k], out_im[k]) - dft_bin(x, w, k, false)), 1e-14);
    }
}

} // namespace
