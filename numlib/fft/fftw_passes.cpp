// One pass of a transform on FFTW: the sequences of one block, interleaved
// as the kernel takes them. Plans are made once per layout (FFTW_ESTIMATE
// reads no data) and kept for the rest of the run. Split plans leave their
// input as it was, so a short pass reads x itself; a long one runs on
// interleaved copies in the scratch, where FFTW's plans take about half the
// time of split ones, and long ones run on the process's cores as Octave's
// do.
#include <fftw3.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "numlib/fft/fft.h"

namespace fftarea {

namespace {

enum class Layout { split, split_real, interleaved, interleaved_real };

struct PlanKey {
    int64_t n = 0, count = 0, stride = 0;
    Layout layout = Layout::split;
    std::array<int, 4> alignment{}; // of the arrays, which FFTW's vector code depends on
    int threads = 1;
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
bool g_threads_ready = false;

// Threads for a pass of `total` elements: one below a size where starting
// them costs more than they save, else the cores the process may run on
// (FFTW's idle workers wait, so a busy machine costs little), at most 4.
int threads_for(int64_t total) {
    constexpr int64_t kThreadedFrom = int64_t(1) << 17;
    if (total < kThreadedFrom) return 1;
    static const int cores = [] {
        cpu_set_t mask;
        return sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 1;
    }();
    return std::clamp(cores, 1, 4);
}

// The plan for a key, made on the given arrays when new (an interleaved
// plan transforms buf in place, or from ri into buf for real input); null
// when FFTW cannot make one.
fftw_plan plan_for(const PlanKey& key, double* ri, double* ii, double* ro, double* io,
                   double* buf) {
    std::lock_guard<std::mutex> lock(g_planner);
    for (const PlanSlot& slot : g_slots)
        if (slot.plan != nullptr && slot.key == key) return slot.plan;
    if (key.threads > 1 && !g_threads_ready) g_threads_ready = fftw_init_threads() != 0;
    if (g_threads_ready) fftw_plan_with_nthreads(key.threads);
    fftw_iodim64 dim{key.n, key.stride, key.stride};
    fftw_iodim64 many{key.count, 1, 1};
    auto* cbuf = reinterpret_cast<fftw_complex*>(buf);
    fftw_plan plan = nullptr;
    switch (key.layout) {
    case Layout::split:
        plan = fftw_plan_guru64_split_dft(1, &dim, 1, &many, ri, ii, ro, io,
                                          FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        break;
    case Layout::split_real:
        plan = fftw_plan_guru64_split_dft_r2c(1, &dim, 1, &many, ri, ro, io,
                                              FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        break;
    case Layout::interleaved:
        plan = fftw_plan_guru64_dft(1, &dim, 1, &many, cbuf, cbuf, FFTW_FORWARD, FFTW_ESTIMATE);
        break;
    case Layout::interleaved_real:
        plan = fftw_plan_guru64_dft_r2c(1, &dim, 1, &many, ri, cbuf,
                                        FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        break;
    }
    if (plan == nullptr) return nullptr;
    PlanSlot& slot = g_slots[size_t(g_next_slot)];
    g_next_slot = (g_next_slot + 1) % kSlots;
    if (slot.plan != nullptr) fftw_destroy_plan(slot.plan);
    slot.key = key;
    slot.plan = plan;
    return plan;
}

// The half of a real input's transform that FFTW leaves out: X[n - k] is
// the conjugate of X[k].
void mirror_half(double* re, double* im, int64_t n, int64_t stride) {
    for (int64_t k = n / 2 + 1; k < n; ++k) {
        for (int64_t s = 0; s < stride; ++s) {
            re[k * stride + s] = re[(n - k) * stride + s];
            im[k * stride + s] = -im[(n - k) * stride + s];
        }
    }
}

} // namespace

int fftw_pass(kern::SplitComplex out, kern::SplitComplex in, int64_t n, int64_t stride,
              bool inverse, double* scratch) {
    // The inverse is the forward transform with real and imaginary parts
    // swapped on both sides, divided by n.
    const bool real = in.im == nullptr;
    const bool swap = inverse && !real;
    double* ri = swap ? in.im : in.re;
    double* ii = real ? nullptr : swap ? in.re : in.im;
    double* ro = swap ? out.im : out.re;
    double* io = swap ? out.re : out.im;
    const int64_t total = n * stride;
    const double scale = inverse ? 1 / double(n) : 1.0;
    // Of a real x, ifft is the conjugate of fft, divided by n.
    const double im_scale = real && inverse ? -scale : scale;
    if (scratch != nullptr && total >= kInterleavedFrom) {
        if (reinterpret_cast<uintptr_t>(scratch) % 16 != 0) ++scratch;
        auto* buf = reinterpret_cast<fftw_complex*>(scratch);
        PlanKey key{n,
                    stride,
                    stride,
                    real ? Layout::interleaved_real : Layout::interleaved,
                    {real ? fftw_alignment_of(ri) : 0, 0, fftw_alignment_of(scratch), 0},
                    threads_for(total)};
        fftw_plan plan = plan_for(key, ri, nullptr, nullptr, nullptr, scratch);
        if (plan == nullptr) return ST_DATA_OVERFLOW;

        if (real) {
            fftw_execute_dft_r2c(plan, ri, buf);
        } else {
            for (int64_t e = 0; e < total; ++e) {
                scratch[2 * e] = ri[e];
                scratch[2 * e + 1] = ii[e];
            }
            fftw_execute_dft(plan, buf, buf);
        }
        const int64_t filled = real ? (n / 2 + 1) * stride : total;
        for (int64_t e = 0; e < filled; ++e) {
            ro[e] = scratch[2 * e] * scale;
            io[e] = scratch[2 * e + 1] * im_scale;
        }
        if (real) mirror_half(ro, io, n, stride);
        return 0;
    }
    PlanKey key{n,
                stride,
                stride,
                real ? Layout::split_real : Layout::split,
                {fftw_alignment_of(ri), real ? 0 : fftw_alignment_of(ii), fftw_alignment_of(ro),
                 fftw_alignment_of(io)}};
    fftw_plan plan = plan_for(key, ri, ii, ro, io, nullptr);
    if (plan == nullptr) return ST_DATA_OVERFLOW;
    if (real) {
        fftw_execute_split_dft_r2c(plan, ri, ro, io);
        mirror_half(ro, io, n, stride);
    } else {
        fftw_execute_split_dft(plan, ri, ii, ro, io);
    }
    if (inverse) {
        for (int64_t e = 0; e < total; ++e) {
            out.re[e] *= scale;
            out.im[e] *= im_scale;
        }
    }
    return 0;
}

} // namespace fftarea
