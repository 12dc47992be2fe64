// One pass of a transform on FFTW: the sequences of one block, interleaved
// as the kernel takes them. Plans are made once per layout (FFTW_ESTIMATE
// reads no data) and kept for the rest of the run; they leave their input
// as it was, so a single pass reads x itself.
#include <fftw3.h>

#include <array>
#include <mutex>

#include "numlib/fft/fft.h"

namespace fftarea {

namespace {

struct PlanKey {
    int64_t n = 0, count = 0, stride = 0;
    bool real = false;
    std::array<int, 4> alignment{}; // of the arrays, which FFTW's vector code depends on
    bool operator==(const PlanKey&) const = default;
};

struct PlanSlot {
    PlanKey key;
    fftw_plan plan = nullptr;
};

// A few layouts in turn (the columns of a matrix, a long vector, ...): the
// oldest slot is reused.
constexpr int kSlots = 32;
std::array<PlanSlot, kSlots> g_slots;
int g_next_slot = 0;
std::mutex g_planner; // FFTW's planner is not reentrant

// The plan for a key, made on the given arrays when new; null when FFTW
// cannot make one.
fftw_plan plan_for(const PlanKey& key, double* ri, double* ii, double* ro, double* io) {
    std::lock_guard<std::mutex> lock(g_planner);
    for (const PlanSlot& slot : g_slots)
        if (slot.plan != nullptr && slot.key == key) return slot.plan;
    fftw_iodim64 dim{key.n, key.stride, key.stride};
    fftw_iodim64 many{key.count, 1, 1};
    const unsigned flags = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT;
    fftw_plan plan = key.real
                         ? fftw_plan_guru64_split_dft_r2c(1, &dim, 1, &many, ri, ro, io, flags)
                         : fftw_plan_guru64_split_dft(1, &dim, 1, &many, ri, ii, ro, io, flags);
    if (plan == nullptr) return nullptr;
    PlanSlot& slot = g_slots[size_t(g_next_slot)];
    g_next_slot = (g_next_slot + 1) % kSlots;
    if (slot.plan != nullptr) fftw_destroy_plan(slot.plan);
    slot.key = key;
    slot.plan = plan;
    return plan;
}

} // namespace

int fftw_pass(kern::SplitComplex out, kern::SplitComplex in, int64_t n, int64_t stride,
              bool inverse) {
    // The inverse is the forward transform with real and imaginary parts
    // swapped on both sides, divided by n.
    const bool real = in.im == nullptr;
    const bool swap = inverse && !real;
    double* ri = swap ? in.im : in.re;
    double* ii = real ? nullptr : swap ? in.re : in.im;
    double* ro = swap ? out.im : out.re;
    double* io = swap ? out.re : out.im;
    PlanKey key{n,
                stride,
                stride,
                real,
                {fftw_alignment_of(ri), real ? 0 : fftw_alignment_of(ii), fftw_alignment_of(ro),
                 fftw_alignment_of(io)}};
    fftw_plan plan = plan_for(key, ri, ii, ro, io);
    if (plan == nullptr) return ST_DATA_OVERFLOW;
    if (real) {
        fftw_execute_split_dft_r2c(plan, ri, ro, io);
        // The half FFTW leaves out: X[n - k] is the conjugate of X[k].
        for (int64_t k = n / 2 + 1; k < n; ++k) {
            for (int64_t s = 0; s < stride; ++s) {
                out.re[k * stride + s] = out.re[(n - k) * stride + s];
                out.im[k * stride + s] = -out.im[(n - k) * stride + s];
            }
        }
        // Of a real x, ifft is the conjugate of fft, divided by n.
        if (inverse)
            for (int64_t e = 0; e < n * stride; ++e)
                out.im[e] = -out.im[e];
    } else {
        fftw_execute_split_dft(plan, ri, ii, ro, io);
    }
    if (inverse) {
        const double scale = 1 / double(n);
        for (int64_t e = 0; e < n * stride; ++e) {
            out.re[e] *= scale;
            out.im[e] *= scale;
        }
    }
    return 0;
}

} // namespace fftarea
