// Time responses of linear systems: step and impulse (through the response
// worker), the free motion from an initial state (initial, dinitial), a
// sampled controller's step through a hold into a plant (hstep), and the
// helpers lsim and dlsim share with them. Every curve is one polyline
// record [1][id][index][2p + 9][style][p][p times][p responses], built in
// place at the write index; the point count p of each curve shape is
// computed once, in 64 bits, and the room check and the writer both use it.
#pragma once

#include <cstdint>

#include "graphics/commands/lti/freq_samplers.h"
#include "graphics/commands/lti/response_plots.h"

enum class StepResult; // numlib/lti/step_response.h

OZM_RESPONSE_SAMPLER(step_response_callback);
OZM_RESPONSE_SAMPLER(impulse_response_callback);

// The response options the time responses read with ctl_response_opts.
struct TimeOptions {
    double delay = 0;
    double offset = 0;
    double range[2] = {0, 0};
    bool t_only = false;
};

// Response kinds.
constexpr int kStepResponse = 0;
constexpr int kImpulseResponse = 1;

// The curves of one system: with nout >= 1 the p x q responses and the
// p x 1 times are pushed (times first) and nothing is written; otherwise
// one record per output. styles holds one style per output.
int time_response_plot(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                       bool discrete, int options_position, const PlotStyle* styles,
                       SubplotRecord* subplot, int kind, double ts, double id, double index);
// The same after the options are read.
int time_response_sample(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                         bool discrete, const TimeOptions& opt, const PlotStyle* styles,
                         SubplotRecord* subplot, int kind, double ts, double id, double index);

// initial (discrete false) and dinitial: records 43 and 44, then the
// impulse response of the free motion. A subplot is needed.
int initial_response_worker(EngineContext* ctx, bool discrete, int nin, int nout,
                            SubplotRecord* subplot, const ListView& list,
                            const PlotStyle* default_style);

// hstep(numd, dend, Ts, numc, denc, ...): one curve per row pair.
int hstep_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                 const PlotStyle* default_style);
// One row pair: numd over dend (degrees md <= nd) at Ts, numc over denc
// (mc <= nc), a curve with the style, id and index.
int hstep_plot(const ListView& list, const double* numd, int32_t md, const double* dend, int32_t nd,
               double ts, const double* numc, int32_t mc, const double* denc, int32_t nc,
               const PlotStyle& style, double id, double index, SubplotRecord* subplot);

// --- Shared with lsim --------------------------------------------------

// Samples and points are bounded whatever the view: beyond this many
// samples a response is "Object too large".
constexpr double kMaxSamples = 1e6;

// The time range: Range [a, b] with b > a, else the visible x range of a
// subplot whose x limits are explicit or fixed; false when neither gives
// one (the caller's default applies).
bool time_range(const SubplotRecord* subplot, const double range[2], double* t0, double* t1);

// floor or ceil of x as an integer when |x| <= kMaxSamples; false (110)
// otherwise, NaN included.
bool sample_index(double x, bool up, int64_t* k);

// Data-stack scratch of a worker past the 512-byte reserve, at the top of
// the free room: 3 below 505 free bytes, 10001 when `bytes` do not fit.
int stack_scratch(EngineContext* ctx, int64_t bytes, void** at);
constexpr int64_t kDataReserve = 512;

// The display list a response writes its values into. Without a figure
// (subplot or list missing), a list lent from the upper half of the free
// data stack below `scratch` (from stack_scratch, `bytes` long); *subplot
// is then null, *lent_from the free room (0 when nothing is lent).
struct LentList {
    ListView list;
    int32_t index = 0;
    int64_t lent_from = 0;
};
void lend_list(EngineContext* ctx, const ListView& list, SubplotRecord** subplot, void* scratch,
               int64_t bytes, LentList* out);
constexpr int64_t kDataMinimum = 505;

// The records of q curves of p points at the write index: record j at
// base + j * curve_record_size(p), its times and responses at
// curve_times(list, p, j) and curve_values(...).
constexpr int64_t curve_record_size(int64_t p) {
    return kRecordHeader + dl::Polyline::fixed + dl::rest_per<kOpPolyline> * p;
}
double* curve_times(const ListView& list, int64_t p, int64_t j);
double* curve_values(const ListView& list, int64_t p, int64_t j);

// With nout >= 1 pushes the times and the p x q responses; otherwise
// writes the headers and styles of the q curves already filled in,
// extends the subplot's limits and advances the write index.
int finish_curves(EngineContext* ctx, int nout, const ListView& list, int64_t p, int64_t q,
                  const PlotStyle* styles, double id, double first_index, double index_step,
                  SubplotRecord* subplot);

// Moves the p samples of each of q curves into the stairs shape of 2p
// points in place (curves laid out for 2p points, the samples at the start
// of each value array): (x_k, y_k), (x_k + h, y_k).
void stairs_in_place(const ListView& list, int64_t p, int64_t q, double h);

// The status of a continuous response: 0, "Does not converge" or
// "Accuracy lost in the response".
int response_status(StepResult result);

// The step (impulse false) or impulse response of num (degree m) over den
// (degree n >= m), samples k = kstart ... kend into out[k - kstart]; hist
// holds n doubles.
void tf_step_samples(const double* num, int64_t m, const double* den, int64_t n, bool impulse,
                     int64_t kstart, int64_t kend, double* out, int64_t stride, double* hist);
