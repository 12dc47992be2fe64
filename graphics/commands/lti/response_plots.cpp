// The response worker. It takes the inputs in a fixed order (system, then
// what follows it), so that every later step knows where each value lies:
// the inputs of the system keep their numbers from the bottom, and the
// options value, once gathered, is kept on top.
#include "graphics/commands/lti/response_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/lti/freq_samplers.h"
#include "graphics/commands/lti/root_locus.h"
#include "graphics/commands/lti/time_responses.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"
#include "numlib/lti/lti_eval.h"

namespace {

// Free data-stack bytes a call needs before it reads anything.
constexpr int64_t kStackReserve = 512;

constexpr ResponsePlotTraits kTraits[] = {
    // tf, ss, sampler, properness, single input, discrete, Ts, frequencies, options
    {kOpBodeMag, kOpBodeMagSs, freq_sampler_mag, 0, true, false, false, true, true},
    {kOpBodePhase, kOpBodePhaseSs, freq_sampler_phase, 0, true, false, false, true, true},
    {kOpNyquist, -1, nyquist_sampler, 0, true, false, false, true, true},
    {kOpNichols, -1, nichols_sampler, 0, true, false, false, true, true},
    {-1, kOpSigmaSs, freq_sampler_sigma, 0, false, false, false, true, true},
    {kOpDBodeMag, kOpDBodeMagSs, freq_sampler_mag, 0, true, true, true, true, true},
    {kOpDBodePhase, kOpDBodePhaseSs, freq_sampler_phase, 0, true, true, true, true, true},
    {kOpDNyquist, -1, nyquist_sampler, 0, true, true, false, true, true},
    {kOpDNichols, -1, nichols_sampler, 0, true, true, false, true, true},
    {-1, kOpDSigmaSs, freq_sampler_sigma, 0, false, true, true, true, true},
    {kOpStep, kOpStepSs, step_response_callback, 1, true, false, false, false, true},
    {kOpDStep, kOpDStepSs, step_response_callback, 1, true, true, true, false, true},
    {kOpImpulse, kOpImpulseSs, impulse_response_callback, 2, true, false, false, false, true},
    {kOpDImpulse, kOpDImpulseSs, impulse_response_callback, 1, true, true, true, false, true},
    {kOpRlocusSystem, -1, rlocus_sampler, 3, true, false, false, false, false},
};

// The fields of a state-space record: with a sampling period or not, with
// an input count or one input; -1 for a field it lacks.
struct StateSpaceFields {
    int32_t period, states, outputs, inputs, fixed;
};

constexpr StateSpaceFields state_space_fields(bool sampled, bool inputs) {
    if (sampled && inputs) {
        namespace f = dl::SsInputsSampled;
        return {f::period, f::states, f::outputs, f::inputs, f::fixed};
    }
    if (inputs)
        return {-1, dl::SsInputs::states, dl::SsInputs::outputs, dl::SsInputs::inputs,
                dl::SsInputs::fixed};
    if (sampled)
        return {dl::SsSampled::period, dl::SsSampled::states, dl::SsSampled::outputs, -1,
                dl::SsSampled::fixed};
    return {-1, dl::Ss::states, dl::Ss::outputs, -1, dl::Ss::fixed};
}

// Every builtin writes its records in the layouts the table gives them.
constexpr bool traits_follow_the_table() {
    for (const ResponsePlotTraits& t : kTraits) {
        const PayloadLayout tf = t.sampling_period ? PayloadLayout::TfSampled : PayloadLayout::Tf;
        const PayloadLayout ss =
            t.single_input
                ? (t.sampling_period ? PayloadLayout::SsSampled : PayloadLayout::Ss)
                : (t.sampling_period ? PayloadLayout::SsInputsSampled : PayloadLayout::SsInputs);
        if (t.tf_opcode >= 0 && payload_layout(t.tf_opcode) != tf) return false;
        if (t.ss_opcode >= 0 && payload_layout(t.ss_opcode) != ss) return false;
    }
    return true;
}
static_assert(traits_follow_the_table());

// Gathers the options structure (the first from the top, else a new empty
// one) and the named options into one value on top; *n counts it.
int gather_options(EngineContext* ctx, int* n, int e) {
    int q = -1;
    for (int p = 0; p < *n - e && q < 0; ++p)
        if (!in_named_pair(ctx, p, *n) && is_option_struct(ctx, p, kResponseOptionTable)) q = p;
    if (q >= 0) {
        roll_to_top(ctx, q);
    } else {
        if (int st = push_empty_struct(ctx)) return st;
        ++*n;
    }
    // Right above the system every named pair lies above it, where the
    // parser looks for them; it stays in that place.
    stack_move_top_under(ctx, *n - e);
    if (int st = options_parse_args(ctx, n, *n - e - 1, false, kResponseOptionTable)) return st;
    roll_to_top(ctx, *n - e - 1);
    return 0;
}

// What the sampler is handed besides the system.
struct Call {
    EngineContext* ctx;
    int nout;
    const ResponsePlotTraits* traits;
    ListView list; // the display list, or the lent scratch list
    SubplotRecord* subplot;
    double ts = 1;
    int options_position = -1;
    const double* freq = nullptr;
    int32_t freq_count = 0;
    double id = -1;
    int32_t lent_index = 0; // the write index of a lent list
    int64_t lent_from = 0;  // free data-stack bytes when the list was lent; 0: not lent

    // A lent list too small is the data stack's shortage: it grows (to
    // twice the free room) and the call runs again, where 10001 would grow
    // the graphics heap to no avail.
    int sample(LtiSystemDesc* system, const PlotStyle* styles, int32_t index) const {
        const int st =
            traits->sampler(ctx, nout, list, system, traits->discrete, ts, options_position, freq,
                            freq_count, styles, id, index, subplot);
        if (st == kPlotOverflow && lent_from > 0) return data_short_of(ctx, lent_from / 4);
        return st;
    }
};

// The data stack's free room past the reserve: the styles of the curves
// at its top, away from what the sampler pushes, and without a display
// list the sampler's own list in the upper half of the rest. 3 when the
// styles do not fit.
int lend_scratch(Call* call, int64_t curves, PlotStyle** styles) {
    int64_t free_bytes = 0;
    void* start = nullptr;
    data_free_space(call->ctx, &free_bytes, &start);
    const int64_t style_bytes = (curves * int64_t(sizeof(PlotStyle)) + 7) / 8 * 8;
    if (free_bytes - kStackReserve < style_bytes)
        return data_short_of(call->ctx, (kStackReserve + style_bytes) / 8);
    char* top = static_cast<char*>(start) + free_bytes - style_bytes;
    *styles = reinterpret_cast<PlotStyle*>(top);
    if (call->list.data == nullptr || call->subplot == nullptr) {
        const int64_t half = (free_bytes - kStackReserve - style_bytes) / 16;
        const int32_t doubles = int32_t(std::min<int64_t>(half, INT32_MAX));
        call->lent_index = 0;
        call->lent_from = free_bytes;
        call->list = ListView{reinterpret_cast<double*>(top) - doubles, doubles, &call->lent_index};
    }
    return 0;
}

// One [] per output, or the no-value marker of a statement.
int push_empty_results(EngineContext* ctx, int nout) {
    if (nout < 0) return push_null(ctx);
    for (int k = 0; k < nout; ++k)
        if (int st = push_empty(ctx)) return st;
    return 0;
}

// The systems of num and den rows; *empty when there is none.
int transfer_functions(Call* call, const ListView& list, const PlotStyles& styles, int n,
                       bool* empty) {
    EngineContext* ctx = call->ctx;
    const ResponsePlotTraits& traits = *call->traits;
    RealMatrix num, den;
    if (int st = get_real_matrix(ctx, n - 2, &den)) return st;
    if (int st = get_real_matrix(ctx, n - 1, &num)) return st;
    // An empty row reads as no rows at all, so emptiness comes before the
    // row counts are compared. Asked for values, an empty system gives empty
    // ones; drawn, an empty denominator is a zero one (nothing drawn and no
    // word would leave the user guessing).
    if (den.count() == 0 && call->nout < 1) return ST_ZERO_DENOMINATOR;
    *empty = num.count() == 0 || den.count() == 0;
    if (*empty) return 0;
    if (num.rows != den.rows) return ST_INCOMPATIBLE_SIZE;
    const bool plotting = call->nout < 1;
    if (!plotting && num.rows > 1) return ST_BAD_SIZE;

    for (int32_t i = 0; i < num.rows; ++i)
        if (int st = check_transfer_function(num.row(i), num.cols, den.row(i), den.cols,
                                             traits.properness))
            return st;
    // A root locus runs from the poles: a static gain has none to draw (its
    // values are the empty list; a zero gain is the sampler's to refuse).
    if (traits.properness == 3 && call->nout < 1)
        for (int32_t i = 0; i < den.rows; ++i)
            if (leading_zeros(den.row(i), den.cols) == den.cols - 1 &&
                num.row(i)[leading_zeros(num.row(i), num.cols)] != 0)
                return err_raise_id(ctx, "OZM:noPoles", -1, "System without poles", -1);
    PlotStyle* unused;
    if (int st = lend_scratch(call, 0, &unused)) return st;
    const bool sampled = traits.sampling_period;
    const int32_t fixed = sampled ? dl::TfSampled::fixed : dl::Tf::fixed;
    for (int32_t i = 0; i < num.rows; ++i) {
        const int32_t zn = leading_zeros(num.row(i), num.cols);
        const int32_t zd = leading_zeros(den.row(i), den.cols);
        LtiSystemDesc system{};
        system.kind = 0;
        system.num = num.row(i) + zn;
        system.den = den.row(i) + zd;
        system.num_degree = num.cols - 1 - zn;
        system.den_degree = den.cols - 1 - zd;
        if (plotting) {
            const int64_t size = fixed + system.num_degree + 1 + system.den_degree + 1;
            if (!list_has_room(list, kRecordHeader + size)) return kPlotOverflow;
            double* r = list.data + *list.write_index;
            r[0] = traits.tf_opcode;
            r[1] = call->id;
            r[2] = i + 1;
            r[3] = double(size);
            double* p = r + kRecordHeader;
            if (sampled) p[dl::TfSampled::period] = call->ts;
            p[sampled ? dl::TfSampled::num_degree : dl::Tf::num_degree] = system.num_degree;
            p[sampled ? dl::TfSampled::den_degree : dl::Tf::den_degree] = system.den_degree;
            double* den = std::copy(system.num, system.num + system.num_degree + 1, p + fixed);
            std::copy(system.den, system.den + system.den_degree + 1, den);
            *list.write_index += int32_t(kRecordHeader + size);
        }
        if (int st = call->sample(&system, &styles.of(i), i + 1)) return st;
    }
    return 0;
}

int state_space(Call* call, const ListView& list, const PlotStyles& styles, int n) {
    EngineContext* ctx = call->ctx;
    const ResponsePlotTraits& traits = *call->traits;
    RealMatrix a, b, c, d;
    if (int st = get_real_matrix(ctx, n - 4, &d)) return st;
    if (int st = get_real_matrix(ctx, n - 3, &c)) return st;
    if (int st = get_real_matrix(ctx, n - 2, &b)) return st;
    if (int st = get_real_matrix(ctx, n - 1, &a)) return st;
    const int32_t ny = d.rows, nu = d.cols, nx = c.cols;
    if (traits.single_input && nu != 1) return ST_MULTIPLE_INPUTS;
    // B may lack columns only when it has no rows either: the record takes
    // n_x x n_u values from it.
    const bool c_fits = c.rows == ny || c.cols == 0;
    const bool b_fits = b.rows == nx && (b.cols == nu || (b.cols == 0 && nx == 0));
    if (!c_fits || !b_fits || a.rows != nx || a.cols != nx) return ST_INCOMPATIBLE_SIZE;
    for (const RealMatrix* m : {&a, &b, &c, &d})
        if (!all_finite(m->re, m->count())) return ST_NON_FINITE_COEFFICIENT;
    if (traits.properness == 2)
        for (int32_t k = 0; k < ny; ++k)
            if (d.re[k] != 0) return ST_NOT_STRICTLY_PROPER;

    const int64_t curves = traits.single_input ? ny : nu;
    PlotStyle* curve_styles = nullptr;
    if (int st = lend_scratch(call, curves, &curve_styles)) return st;
    if (call->nout < 1) {
        const StateSpaceFields f = state_space_fields(traits.sampling_period, !traits.single_input);
        const int64_t size =
            f.fixed + int64_t(nx) * nx + int64_t(nx) * nu + int64_t(ny) * nx + int64_t(ny) * nu;
        if (!list_has_room(list, kRecordHeader + size)) return kPlotOverflow;
        double* r = list.data + *list.write_index;
        r[0] = traits.ss_opcode;
        r[1] = call->id;
        r[2] = 1;
        r[3] = double(size);
        double* p = r + kRecordHeader;
        if (f.period >= 0) p[f.period] = call->ts;
        p[f.states] = nx;
        p[f.outputs] = ny;
        if (f.inputs >= 0) p[f.inputs] = nu;
        p = std::copy(a.re, a.re + int64_t(nx) * nx, p + f.fixed);
        p = std::copy(b.re, b.re + int64_t(nx) * nu, p);
        p = std::copy(c.re, c.re + int64_t(ny) * nx, p);
        std::copy(d.re, d.re + int64_t(ny) * nu, p);
        *list.write_index += int32_t(kRecordHeader + size);
    }

    for (int64_t j = 0; j < curves; ++j)
        curve_styles[j] = styles.of(j);
    LtiSystemDesc system{};
    system.kind = 1;
    system.a = a.re;
    system.b = b.re;
    system.c = c.re;
    system.d = d.re;
    system.nx = nx;
    system.nu = nu;
    system.ny = ny;
    return call->sample(&system, curve_styles, 1);
}

} // namespace

int get_real_matrix(EngineContext* ctx, int position, RealMatrix* m) {
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, position, &m->rows, &m->cols, &m->re, &im)) return st;
    return im != nullptr ? ST_WRONG_TYPE : 0;
}

int32_t leading_zeros(const double* c, int32_t count) {
    return int32_t(poly_leading_zeros(c, count));
}

bool all_finite(const double* v, int64_t count) {
    for (int64_t k = 0; k < count; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

int check_transfer_function(const double* num, int32_t num_cols, const double* den,
                            int32_t den_cols, int32_t properness) {
    if (!all_finite(num, num_cols) || !all_finite(den, den_cols)) return ST_NON_FINITE_COEFFICIENT;
    const int32_t zn = leading_zeros(num, num_cols), zd = leading_zeros(den, den_cols);
    if (den[zd] == 0) return ST_ZERO_DENOMINATOR;
    // A zero numerator is the zero system, proper whatever its length.
    if (num[zn] == 0) return 0;
    const int32_t dn = num_cols - 1 - zn, dd = den_cols - 1 - zd;
    if ((properness == 1 || properness == 2) && dn > dd) return ST_IMPROPER_SYSTEM;
    if (properness == 2 && dn == dd) return ST_NOT_STRICTLY_PROPER;
    return 0;
}

const OptionDescriptor kResponseOptionTable[] = {
    {"Delay", OPT_REAL, 0, 0, {0, 0, 0, 0}},  {"NegFreq", OPT_BOOL, 0, 0, {0, 0, 0, 0}},
    {"Offset", OPT_REAL, 0, 0, {0, 0, 0, 0}}, {"Range", OPT_ANY, 1, 0, {0, 0, 0, 0}},
    {"tOnly", OPT_BOOL, 1, 0, {0, 0, 0, 0}},  {nullptr, OPT_END, 0, 0, {0, 0, 0, 0}},
};

const ResponsePlotTraits& response_plot_traits(ResponseBuiltin builtin) {
    return kTraits[int(builtin)];
}

int read_sampling_period(EngineContext* ctx, int position, double* ts) {
    if (int st = arg_get_real_scalar(ctx, position, ts)) return st;
    if (sampling_period_valid(*ts)) return 0;
    // The message by its identifier; the code is the identifier's own,
    // also where no error table names it.
    err_raise_id(ctx, kBadPeriodId, -1, kBadPeriodMessage, -1);
    return ST_OUT_OF_RANGE;
}

int take_response_trailing(EngineContext* ctx, int* n_io, int* e_io, bool options_allowed,
                           const PlotStyle* default_style, ResponseTrailing* out) {
    int n = *n_io, e = *e_io;
    if (e < n && out->id == -1) {
        for (int p = 0; p < n - e; ++p) {
            if (!input_is_plain(ctx, p) || (p + 1 < n && value_is_named_marker(ctx, p + 1)))
                continue;
            if (int st = arg_get_real_scalar(ctx, p, &out->id)) return st;
            roll_to_top(ctx, p);
            pop_top(ctx);
            --n;
            break;
        }
    }
    const bool options = e < n && options_allowed;
    if (options)
        if (int st = gather_options(ctx, &n, e)) return st;

    // Named line options become a style structure; the options value stays
    // out of their way, under the system, meanwhile.
    if (options) stack_move_top_under(ctx, n);
    int others = options ? n - 1 : n;
    if (int st = parse_style_argument(ctx, &others)) return st;
    n = options ? others + 1 : others;
    if (options) roll_to_top(ctx, n - 1);
    PlotStyles& styles = out->styles;
    if (default_style)
        styles.base = *default_style;
    else
        init_plot_style(&styles.base);
    for (int p = options ? 1 : 0; p < n - e; ++p) {
        if (!style_argument_kind(ctx, p)) continue;
        PlotStyle* read = nullptr;
        if (int st = read_line_options(ctx, p, default_style, &read, &styles.count)) return st;
        styles.list = read;
        ++e;
        break;
    }
    if (options) {
        ++e;
        out->options_position = 0;
    }
    *n_io = n;
    *e_io = e;
    for (int p = 0; p < n; ++p)
        if (value_is_named_marker(ctx, p)) return ST_UNKNOWN_NAMED_ARG;
    return 0;
}

int response_plot_worker(EngineContext* ctx, int nin, int nout, SubplotRecord* subplot,
                         const PlotStyle* default_style, const ResponsePlotTraits& traits,
                         const ListView& list) {
    if (traits.sampler == nullptr) return ST_NOT_SUPPORTED;
    int n = nin;
    if (int st = args_check(ctx, n, nullptr)) return st;
    Call call{ctx, nout, &traits, list, subplot};
    if (int st = take_named_id(ctx, &n, &call.id)) return st;

    // The system: a state space when the two inputs after a transfer
    // function's are both plain doubles. Inputs count from 1 at the bottom:
    // input k lies at position n - k.
    const int f = traits.sampling_period ? 3 : 2;
    const bool ss = n >= f + 2 && input_is_plain(ctx, n - f - 1) && input_is_plain(ctx, n - f - 2);
    int e = ss ? f + 2 : f;
    if (n < e) return ST_BAD_ARGUMENT;
    int freq_input = 0;
    if (e < n && traits.frequency_vector && input_is_plain(ctx, n - e - 1)) freq_input = ++e;
    ResponseTrailing trailing;
    trailing.id = call.id;
    if (int st = take_response_trailing(ctx, &n, &e, traits.options, default_style, &trailing))
        return st;
    call.id = trailing.id;
    call.options_position = trailing.options_position;
    const PlotStyles& styles = trailing.styles;
    int64_t free_bytes = 0;
    data_free_space(ctx, &free_bytes, nullptr);
    if (free_bytes < kStackReserve) return data_short_of(ctx, kStackReserve / 8);
    if (e != n || (ss ? traits.ss_opcode : traits.tf_opcode) < 0) return ST_BAD_ARGUMENT;

    if (traits.sampling_period)
        if (int st = read_sampling_period(ctx, n - (ss ? 5 : 3), &call.ts)) return st;
    if (freq_input) {
        RealValues w;
        if (int st = get_real_values(ctx, n - freq_input, &w)) return st;
        call.freq = w.v;
        call.freq_count = int32_t(w.count);
    }
    const bool plotting = nout < 1;
    if (plotting && *list.write_index == 0) {
        bool fresh = false;
        if (int st = list_begin_write(list, 0, &fresh)) return st;
        if (fresh) scale_reset_limits(subplot, false);
    }

    const int32_t mark = stack_mark(ctx);
    bool empty = false;
    int st = ss ? state_space(&call, list, styles, n)
                : transfer_functions(&call, list, styles, n, &empty);
    const int pushed = (stack_mark(ctx) - mark) / 3;
    if (st == 0 && empty) {
        if (int err = push_empty_results(ctx, nout)) return err;
        return stack_drop_below(ctx, nout < 0 ? 1 : std::max(nout, 0), n);
    }
    if (st) return st;
    if (!plotting) return stack_drop_below(ctx, pushed, n);
    // Plotting leaves no value but a statement's marker.
    stack_drop_below(ctx, 0, pushed);
    if (nout < 0) {
        if (int err = push_null(ctx)) return err;
        return stack_drop_below(ctx, 1, n);
    }
    return stack_drop_below(ctx, 0, n);
}

int ctl_response_opts(EngineContext* ctx, bool discrete, int options_position, double* delay,
                      double* offset, bool* neg_freq, bool* t_only, double* range) {
    if (delay) *delay = 0;
    if (offset) *offset = 0;
    if (neg_freq) *neg_freq = false;
    if (t_only) *t_only = false;
    if (range) range[0] = range[1] = 0;
    if (options_position < 0) return 0;
    const int k = options_position;
    const OptionDescriptor* table = kResponseOptionTable;
    if (delay) {
        if (int st = get_option_double(ctx, k, "Delay", table, 0, delay)) return st;
        if (!std::isfinite(*delay)) return ST_NON_FINITE_DELAY;
        if (*delay < 0) return ST_NEGATIVE_DELAY;
        if (discrete && *delay != 0) {
            static const char kWarning[] = "Delay option is ignored for discrete-time responses.";
            io_write(ctx, 2, kWarning, int(sizeof kWarning - 1));
            io_write_newline(ctx, 2);
        }
    }
    if (offset)
        if (int st = get_option_double(ctx, k, "Offset", table, 0, offset)) return st;
    if (neg_freq)
        if (int st = get_option_bool(ctx, k, "NegFreq", table, false, neg_freq)) return st;
    if (range) {
        if (int st = option_push_value(ctx, k, "Range", table)) return st;
        int st = 0;
        if (!desc_is_plain(value_descriptor(ctx, 0)))
            st = convert_to_float_class(ctx, 0, false, nullptr);
        RealValues r;
        if (st == 0) st = get_real_values(ctx, 0, &r);
        if (st == 0 && r.count == 2) {
            range[0] = r.v[0];
            range[1] = r.v[1];
        } else if (st == 0 && r.count != 0) {
            st = ST_BAD_SIZE;
        }
        pop_top(ctx);
        if (st) return st;
    }
    if (t_only)
        if (int st = get_option_bool(ctx, k, "tOnly", table, false, t_only)) return st;
    return 0;
}

int responseset_worker(EngineContext* ctx, int nargin) {
    return build_option_set(ctx, nargin, kResponseOptionTable);
}
