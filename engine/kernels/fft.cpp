// Mixed-radix and radix-2 Fourier transforms without recursion.
//
// Every twiddle factor is computed from its own angle, reduced to the first
// octant with integer arithmetic: factors built by recurrence carry an error
// that grows with the length (8e-12 on a round trip of 2^20 points).
//
// A length with a prime factor above kChirpFrom is transformed whole as a
// convolution (Bluestein's chirp): three power-of-two transforms of at least
// 2n - 1 points instead of n p products.
//
// An explicit stack of levels replaces recursion: level h transforms `count`
// sequences of length n; a level whose length is not a power of two pushes a
// child level for one odd factor f (f sequences of length n / f) and, once
// they are done, combines them by direct sums. Two buffer pairs take turns:
// level h writes pair h mod 2 (pair 0 is the output) and reads its children's
// results from the other pair (pair 1 is the input).
#include "engine/kernels/fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kern {
namespace {

struct Level {
    ptrdiff_t offset; // element 0 of the sequence now being transformed
    ptrdiff_t n;      // length at this level
    ptrdiff_t count;  // sequences at this level
    ptrdiff_t stride; // element stride of those sequences
    ptrdiff_t step;   // distance between successive sequences
    ptrdiff_t done;   // sequences finished
};

// Products of a direct sum between two break polls.
constexpr ptrdiff_t kPollWork = ptrdiff_t(1) << 20;

bool is_power_of_two(ptrdiff_t n) {
    return (n & (n - 1)) == 0;
}

// Prime factors above this go through the chirp.
constexpr ptrdiff_t kChirpFrom = 128;

bool needs_chirp(ptrdiff_t n) {
    for (ptrdiff_t f = 2; f <= kChirpFrom && f * f <= n; ++f)
        while (n % f == 0)
            n /= f;
    return n > kChirpFrom;
}

// The power of two the chirp convolution runs at: at least 2n - 1.
ptrdiff_t chirp_length(ptrdiff_t n) {
    ptrdiff_t m = 1;
    while (m < 2 * n - 1)
        m *= 2;
    return m;
}

// cos and sin of 2 pi j / n for 0 <= j < n: the quadrant and the distance to
// the nearer axis come from integers, so the angle handed to cos and sin is
// at most pi/4 and exact to its last bit or two.
void unit_root(ptrdiff_t j, ptrdiff_t n, double* c, double* s) {
    constexpr double kHalfPi = std::numbers::pi / 2;
    const ptrdiff_t q = 4 * j;
    const ptrdiff_t quadrant = q / n;
    const ptrdiff_t r = q - quadrant * n; // the angle within the quadrant: (pi/2) r / n
    double cr, sr;
    if (2 * r <= n) {
        const double a = kHalfPi * (static_cast<double>(r) / static_cast<double>(n));
        cr = std::cos(a);
        sr = std::sin(a);
    } else {
        const double a = kHalfPi * (static_cast<double>(n - r) / static_cast<double>(n));
        cr = std::sin(a);
        sr = std::cos(a);
    }
    switch (quadrant) {
    case 0:
        *c = cr, *s = sr;
        break;
    case 1:
        *c = -sr, *s = cr;
        break;
    case 2:
        *c = -cr, *s = -sr;
        break;
    default:
        *c = sr, *s = -cr;
        break;
    }
}

// 1 + floor(log3 n): every factor taken is at least 3.
ptrdiff_t max_levels(ptrdiff_t n) {
    ptrdiff_t d = 1;
    for (ptrdiff_t q = n; q >= 3; q /= 3)
        ++d;
    return d;
}

// 3 first; above 25 the trial divisors 5, 7, 11, 13, 17, 19, ... while f^2 <
// n (the first pair always tried); otherwise the whole odd part in one step.
ptrdiff_t pick_factor(ptrdiff_t n) {
    if (n % 3 == 0) return 3;
    if (n > 25) {
        ptrdiff_t f = 5;
        do {
            if (n % f == 0) return f;
            if (n % (f + 2) == 0) return f + 2;
            f += 6;
        } while (f * f < n);
    }
    while (n % 2 == 0)
        n /= 2;
    return n;
}

class MixedRadix {
public:
    MixedRadix(SplitComplex out, SplitComplex in, bool inverse, double* table, Level* levels,
               const BreakPoll* brk)
        : pair_{out, in}, inverse_(inverse), table_(table), levels_(levels), brk_(brk) {}

    int run(ptrdiff_t n, ptrdiff_t count, ptrdiff_t stride, ptrdiff_t step);

private:
    bool poll() { return brk_ != nullptr && brk_->poll(); }
    void copy(ptrdiff_t pos) {
        pair_[0].re[pos] = pair_[1].re[pos];
        pair_[0].im[pos] = pair_[1].im[pos];
    }
    void copy_input();
    void leaf(const Level& lv, int h);
    void build_table(ptrdiff_t n);
    bool count_work(ptrdiff_t products);
    bool combine(const Level& lv, ptrdiff_t f, int h);
    bool combine_whole(const Level& lv, int h);

    SplitComplex pair_[2];
    bool inverse_;
    double* table_; // n real parts, then n imaginary parts
    ptrdiff_t table_n_ = 0;
    Level* levels_;
    const BreakPoll* brk_;
    ptrdiff_t since_poll_ = 0;
    bool input_copied_ = false;
};

// Odd leaves read pair 0, so the first of them copies every input element
// there before any level writes it.
void MixedRadix::copy_input() {
    const Level& top = levels_[0];
    for (ptrdiff_t s = 0; s < top.count; ++s) {
        for (ptrdiff_t m = 0; m < top.n; ++m)
            copy(s * top.step + m * top.stride);
    }
    input_copied_ = true;
}

void MixedRadix::leaf(const Level& lv, int h) {
    if (lv.n == 1) {
        // An odd level's parent reads pair 1, where the element already is.
        if (h % 2 == 0) {
            for (ptrdiff_t s = 0; s < lv.count; ++s)
                copy(lv.offset + s * lv.step);
        }
        return;
    }
    if (h % 2 == 1 && !input_copied_) copy_input();
    const SplitComplex& src = pair_[(h + 1) % 2];
    const SplitComplex& dst = pair_[h % 2];
    for (ptrdiff_t s = 0; s < lv.count; ++s) {
        ptrdiff_t at = lv.offset + s * lv.step;
        fft_radix2(lv.stride, SplitComplex{dst.re + at, dst.im + at},
                   ConstSplitComplex{src.re + at, src.im + at}, lv.n, lv.stride, lv.n, inverse_);
    }
}

// W[i] = w^i with w = exp(-+2 pi i / n); siblings share n, so the table is
// kept while n stays the same.
void MixedRadix::build_table(ptrdiff_t n) {
    if (table_n_ == n) return;
    double* wr = table_;
    double* wi = table_ + n;
    for (ptrdiff_t i = 0; i < n; ++i) {
        unit_root(i, n, &wr[i], &wi[i]);
        if (!inverse_) wi[i] = -wi[i];
    }
    table_n_ = n;
}

// Counts products of a direct sum and polls now and then: one long sum (a
// large prime) must not keep the user waiting. False when stopped.
bool MixedRadix::count_work(ptrdiff_t products) {
    since_poll_ += products;
    if (since_poll_ < kPollWork) return true;
    since_poll_ = 0;
    return !poll();
}

// X[k] = sum over j < f of Y_j[k mod L] W[(j k) mod n], child j's element m
// lying at offset + j stride + m f stride. The index j k is reduced as it
// accumulates, so it never leaves [0, 2n). Returns false when stopped.
bool MixedRadix::combine(const Level& lv, ptrdiff_t f, int h) {
    ptrdiff_t n = lv.n;
    ptrdiff_t child_n = n / f;
    if (child_n == 1) return combine_whole(lv, h);
    ptrdiff_t s = lv.stride;
    build_table(n);
    const double* wr = table_;
    const double* wi = table_ + n;
    const SplitComplex& src = pair_[(h + 1) % 2];
    const SplitComplex& dst = pair_[h % 2];
    ptrdiff_t m = 0; // k mod child_n
    for (ptrdiff_t k = 0; k < n; ++k) {
        double xr = 0;
        double xi = 0;
        ptrdiff_t idx = 0;
        ptrdiff_t p = lv.offset + m * f * s;
        for (ptrdiff_t j = 0; j < f; ++j, p += s) {
            double yr = src.re[p];
            double yi = src.im[p];
            xr += yr * wr[idx] - yi * wi[idx];
            xi += yr * wi[idx] + yi * wr[idx];
            idx += k;
            if (idx >= n) idx -= n;
        }
        if (inverse_) {
            xr /= static_cast<double>(f);
            xi /= static_cast<double>(f);
        }
        dst.re[lv.offset + k * s] = xr;
        dst.im[lv.offset + k * s] = xi;
        if (++m == child_n) m = 0;
        if (!count_work(f)) return false;
    }
    return true;
}

// The whole odd length in one sum (children of length 1, a prime above all):
// W[n - i] is the conjugate of W[i], so with u = y_j + y_(n-j) and
// v = y_j - y_(n-j), X[k] and X[n - k] are y_0 + P +- iQ with P the sum of
// u Re W[j k] and Q that of v Im W[j k] over j <= (n - 1) / 2, a quarter of
// the products of the plain sum.
bool MixedRadix::combine_whole(const Level& lv, int h) {
    ptrdiff_t n = lv.n;
    ptrdiff_t s = lv.stride;
    ptrdiff_t half = (n - 1) / 2;
    build_table(n);
    const double* wr = table_;
    const double* wi = table_ + n;
    const SplitComplex& src = pair_[(h + 1) % 2];
    const SplitComplex& dst = pair_[h % 2];
    double div = inverse_ ? static_cast<double>(n) : 1.0;
    const double y0r = src.re[lv.offset];
    const double y0i = src.im[lv.offset];
    double sr = y0r;
    double si = y0i;
    for (ptrdiff_t j = 1; j < n; ++j) {
        sr += src.re[lv.offset + j * s];
        si += src.im[lv.offset + j * s];
    }
    // The children are read until the last k, so the results wait in place of
    // nothing they need: dst is the other pair.
    dst.re[lv.offset] = sr / div;
    dst.im[lv.offset] = si / div;
    for (ptrdiff_t k = 1; k <= half; ++k) {
        double pr = 0, pi = 0, qr = 0, qi = 0;
        ptrdiff_t idx = 0;
        ptrdiff_t a = lv.offset + s;
        ptrdiff_t b = lv.offset + (n - 1) * s;
        for (ptrdiff_t j = 1; j <= half; ++j, a += s, b -= s) {
            idx += k;
            if (idx >= n) idx -= n;
            double c = wr[idx];
            double d = wi[idx];
            pr += (src.re[a] + src.re[b]) * c;
            pi += (src.im[a] + src.im[b]) * c;
            qr += (src.re[a] - src.re[b]) * d;
            qi += (src.im[a] - src.im[b]) * d;
        }
        dst.re[lv.offset + k * s] = (y0r + pr - qi) / div;
        dst.im[lv.offset + k * s] = (y0i + pi + qr) / div;
        dst.re[lv.offset + (n - k) * s] = (y0r + pr + qi) / div;
        dst.im[lv.offset + (n - k) * s] = (y0i + pi - qr) / div;
        if (!count_work(2 * half)) return false;
    }
    return true;
}

int MixedRadix::run(ptrdiff_t n, ptrdiff_t count, ptrdiff_t stride, ptrdiff_t step) {
    levels_[0] = Level{0, n, count, stride, step, 0};
    int h = 0;
    for (;;) {
        Level& lv = levels_[h];
        if (lv.done == lv.count) {
            if (h == 0) return FFT_DONE;
            ptrdiff_t f = lv.count;
            Level& parent = levels_[--h];
            if (!combine(parent, f, h)) return FFT_STOPPED;
            ++parent.done;
            parent.offset += parent.step;
            since_poll_ = 0;
            if (poll()) return FFT_STOPPED;
            continue;
        }
        if (is_power_of_two(lv.n)) {
            leaf(lv, h);
            lv.done = lv.count;
            continue;
        }
        ptrdiff_t f = pick_factor(lv.n);
        levels_[h + 1] = Level{lv.offset, lv.n / f, f, lv.stride * f, lv.stride, 0};
        ++h;
    }
}

// Bluestein: with c_m = exp(-+ pi i m^2 / n), m k = (m^2 + k^2 - (k - m)^2) / 2
// makes X[k] = c_k sum over m of (x_m c_m) conj(c_(k-m)), a convolution,
// done by power-of-two transforms of length M >= 2n - 1. The work area holds
// the chirp (2n doubles) and three arrays of M complex values.
int chirp_transform(SplitComplex out, ptrdiff_t stride, SplitComplex in, ptrdiff_t n,
                    ptrdiff_t count, ptrdiff_t step, bool inverse, double* work,
                    const BreakPoll* brk) {
    const ptrdiff_t m_len = chirp_length(n);
    double* cr = work;
    double* ci = cr + n;
    const SplitComplex b{ci + n, ci + n + m_len};
    const SplitComplex a{b.im + m_len, b.im + 2 * m_len};
    const SplitComplex t{a.im + m_len, a.im + 2 * m_len};
    // m^2 mod 2n, kept by adding 2m + 1.
    ptrdiff_t sq = 0;
    for (ptrdiff_t m = 0; m < n; ++m) {
        double c, s;
        unit_root(sq, 2 * n, &c, &s);
        cr[m] = c;
        ci[m] = inverse ? s : -s;
        sq += 2 * m + 1;
        while (sq >= 2 * n)
            sq -= 2 * n;
    }
    // b_j = conj(c_|j|) for |j| < n, negative j wrapped to M + j.
    std::fill_n(t.re, m_len, 0.0);
    std::fill_n(t.im, m_len, 0.0);
    for (ptrdiff_t j = 0; j < n; ++j) {
        t.re[j] = cr[j];
        t.im[j] = -ci[j];
        if (j > 0) {
            t.re[m_len - j] = cr[j];
            t.im[m_len - j] = -ci[j];
        }
    }
    fft_radix2(1, b, ConstSplitComplex{t.re, t.im}, m_len, 1, m_len, false);
    const double div = inverse ? static_cast<double>(n) : 1.0;
    for (ptrdiff_t q = 0; q < count; ++q) {
        if (brk != nullptr && brk->poll()) return FFT_STOPPED;
        const ptrdiff_t base = q * step;
        for (ptrdiff_t m = 0; m < n; ++m) {
            const double xr = in.re[base + m * stride], xi = in.im[base + m * stride];
            t.re[m] = xr * cr[m] - xi * ci[m];
            t.im[m] = xr * ci[m] + xi * cr[m];
        }
        std::fill(t.re + n, t.re + m_len, 0.0);
        std::fill(t.im + n, t.im + m_len, 0.0);
        fft_radix2(1, a, ConstSplitComplex{t.re, t.im}, m_len, 1, m_len, false);
        for (ptrdiff_t k = 0; k < m_len; ++k) {
            const double pr = a.re[k] * b.re[k] - a.im[k] * b.im[k];
            a.im[k] = a.re[k] * b.im[k] + a.im[k] * b.re[k];
            a.re[k] = pr;
        }
        fft_radix2(1, t, ConstSplitComplex{a.re, a.im}, m_len, 1, m_len, true);
        for (ptrdiff_t k = 0; k < n; ++k) {
            out.re[base + k * stride] = (t.re[k] * cr[k] - t.im[k] * ci[k]) / div;
            out.im[base + k * stride] = (t.re[k] * ci[k] + t.im[k] * cr[k]) / div;
        }
    }
    return FFT_DONE;
}

// Z, the transform of x0 + i x1 (stored as sequence 2p), gives X0 and X1 by
// its conjugate symmetry; X0 goes to sequence 2p and X1 to 2p + 1.
void split_real_pair(SplitComplex out, ptrdiff_t p, ptrdiff_t n, ptrdiff_t stride) {
    ptrdiff_t s0 = 2 * p;
    ptrdiff_t s1 = s0 + 1;
    for (ptrdiff_t k = 1; k <= n / 2; ++k) {
        ptrdiff_t a = s0 + k * stride;
        ptrdiff_t b = s0 + (n - k) * stride;
        double are = out.re[a], aim = out.im[a];
        double bre = out.re[b], bim = out.im[b];
        double re0 = (are + bre) / 2;
        double im0 = (aim - bim) / 2;
        double re1 = (aim + bim) / 2;
        double im1 = (are - bre) / 2;
        out.re[a] = re0;
        out.im[a] = im0;
        out.re[b] = re0;
        out.im[b] = -im0;
        out.re[s1 + k * stride] = re1;
        out.im[s1 + k * stride] = -im1;
        out.re[s1 + (n - k) * stride] = re1;
        out.im[s1 + (n - k) * stride] = im1;
    }
    out.re[s1] = out.im[s0];
    out.im[s1] = 0;
    out.im[s0] = 0;
}

} // namespace

ptrdiff_t fft_work_size(ptrdiff_t n) {
    if (n > 0 && needs_chirp(n)) return 2 * n + 6 * chirp_length(n);
    return 2 * n + doubles_for<Level>(max_levels(n));
}

int fft_mixed_radix(SplitComplex out, ptrdiff_t stride, SplitComplex in, ptrdiff_t n,
                    ptrdiff_t count, bool inverse, double* work, ptrdiff_t work_len,
                    const BreakPoll* brk) {
    bool real = in.im == nullptr;
    if (n < 0 || count < 0 || (real && count % 2 != 0)) return FFT_BAD_ARGS;
    if (n == 0) return FFT_DONE;
    if (work_len < fft_work_size(n)) return FFT_NO_ROOM;
    if (count == 0) return FFT_DONE;
    // Real input: the imaginary array is the real one shifted by one element,
    // so sequences 2p and 2p + 1 form complex sequence p.
    SplitComplex input = real ? SplitComplex{in.re, in.re + 1} : in;
    ptrdiff_t step = real ? 2 : 1;
    ptrdiff_t sequences = real ? count / 2 : count;
    int result;
    if (needs_chirp(n)) {
        result = chirp_transform(out, stride, input, n, sequences, step, inverse, work, brk);
    } else {
        MixedRadix fft(out, input, inverse, work, scratch_as<Level>(work + 2 * n), brk);
        result = fft.run(n, sequences, stride, step);
    }
    if (result != FFT_DONE) return result;
    if (real) {
        for (ptrdiff_t p = 0; p < sequences; ++p)
            split_real_pair(out, p, n, stride);
    }
    return FFT_DONE;
}

void fft_radix2(ptrdiff_t step, SplitComplex out, ConstSplitComplex in, ptrdiff_t in_count,
                ptrdiff_t in_stride, ptrdiff_t n, bool inverse) {
    double scale = inverse ? 1 / static_cast<double>(n) : 1.0;
    int bits = 0;
    while ((ptrdiff_t(1) << bits) < n)
        ++bits;
    for (ptrdiff_t i = 0; i < n; ++i) {
        ptrdiff_t d = 0;
        for (int b = 0; b < bits; ++b)
            d = 2 * d + ((i >> b) & 1);
        bool present = d < in_count;
        out.re[i * step] = present ? scale * in.re[d * in_stride] : 0.0;
        out.im[i * step] = present ? scale * in.im[d * in_stride] : 0.0;
    }
    for (ptrdiff_t span = 2; span <= n; span *= 2) {
        ptrdiff_t half = span / 2;
        for (ptrdiff_t j = 0; j < half; ++j) {
            double wr, wi;
            unit_root(j, span, &wr, &wi);
            if (!inverse) wi = -wi;
            for (ptrdiff_t h = j; h < n; h += span) {
                ptrdiff_t a = h * step;
                ptrdiff_t b = (h + half) * step;
                double tr = wr * out.re[b] - wi * out.im[b];
                double ti = wr * out.im[b] + wi * out.re[b];
                out.re[b] = out.re[a] - tr;
                out.im[b] = out.im[a] - ti;
                out.re[a] += tr;
                out.im[a] += ti;
            }
        }
    }
}

} // namespace kern
