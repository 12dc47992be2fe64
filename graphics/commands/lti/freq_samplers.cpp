// The frequency-response samplers. Everything is built in place in the free
// part of the list: the curve records at the write index, the numerical
// routines' scratch behind them, and the room for both is checked (in 64
// bits, with the routines' declared scratch) before the first write. With
// outputs the same area serves as scratch and the write index stays.
#include "graphics/commands/lti/freq_samplers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/kernels/eig.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/model/scales.h"
#include "numlib/lti/lti_convert.h"
#include "numlib/lti/lti_eval.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// A curve is computed in place: the record up to its count, then an area
// [m][x m][y m] that its count and points fill.
constexpr int64_t kCurveHead = kRecordHeader + dl::Polyline::count;
static_assert(dl::Polyline::fixed == dl::Polyline::count + 1);
constexpr int64_t kBodePoints = 200;
constexpr uint32_t kLogXBit = 0x01;
constexpr uint32_t kLogYFlags = 0x12; // logarithmic or decibel y
// Where a response is infinite at the frequency 0, its phase is taken here.
constexpr double kNearZero = 1e-9;

// phi brought within pi of prev by whole turns, at most 20 each way; a NaN
// phase or a NaN prev leaves phi as it is.
double unwrap_phase(double phi, double prev) {
    if (std::isnan(phi) || std::isnan(prev)) return phi;
    for (int k = 0; k < 20 && phi > prev + kPi; ++k)
        phi -= 2 * kPi;
    for (int k = 0; k < 20 && phi < prev - kPi; ++k)
        phi += 2 * kPi;
    return phi;
}

bool explicit_limits(const SubplotRecord* s, int axis) {
    return s && (s->limit_state[axis] & ~kLimitPressBit) >= kLimitExplicit;
}

// The free doubles of the list.
int64_t free_room(const ListView& list) {
    return int64_t(list.capacity) - *list.write_index;
}

int read_options(EngineContext* ctx, bool discrete, int position, FreqOptions* o) {
    if (int st = ctl_response_opts(ctx, discrete, position, &o->delay, nullptr, &o->neg_freq,
                                   nullptr, o->range))
        return st;
    if (discrete) o->delay = 0; // the reader has warned
    return 0;
}

// Pushes the rows x cols matrix whose column c is column(c).
template <class Column>
int push_columns(EngineContext* ctx, int64_t rows, int64_t cols, Column column) {
    if (rows * cols > INT32_MAX) return ST_DATA_OVERFLOW;
    double* re = nullptr;
    if (int st = push_matrix(ctx, int32_t(rows), int32_t(cols), &re, nullptr)) return st;
    for (int64_t c = 0; c < cols; ++c) {
        const double* v = column(c);
        for (int64_t k = 0; k < rows; ++k)
            re[k * cols + c] = v[k];
    }
    return 0;
}

PlotStyle style_of(const PlotStyle* styles, int64_t c) {
    PlotStyle s;
    if (styles)
        s = styles[c];
    else
        init_plot_style(&s);
    return s;
}

// The point s = j w, or z = e^(j w ts) for a discrete system.
void evaluation_point(bool discrete, double w, double ts, double* re, double* im) {
    if (discrete) {
        *re = std::cos(w * ts);
        *im = std::sin(w * ts);
    } else {
        *re = 0;
        *im = w;
    }
}

} // namespace

void ss_balance_system(LtiSystemDesc* s, double* scale) {
    const int64_t n = s->nx, nu = s->nu, ny = s->ny;
    if (n == 0) return;
    kern::balance_matrix(s->a, n, scale);
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < nu; ++j)
            s->b[i * nu + j] /= scale[i];
    for (int64_t r = 0; r < ny; ++r)
        for (int64_t i = 0; i < n; ++i)
            s->c[r * n + i] *= scale[i];
}

int freq_response_plot(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                       bool discrete, double ts, int options_position, const double* freq,
                       int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                       SubplotRecord* subplot, char kind) {
    FreqOptions opt;
    if (int st = read_options(ctx, discrete, options_position, &opt)) return st;
    return freq_response_sample(ctx, nout, list, system, discrete, ts, opt, freq, freq_count,
                                styles, id, index, subplot, kind);
}

int freq_response_sample(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                         bool discrete, double ts, const FreqOptions& opt, const double* freq,
                         int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                         SubplotRecord* subplot, char kind) {
    const bool ss = system->kind == 1;
    if (kind == 's' && !ss) return ST_BAD_ARGUMENT;
    const bool given = freq != nullptr || freq_count > 0;
    const int64_t p = given ? freq_count : kBodePoints;
    const int64_t nx = ss ? system->nx : 0, ny = ss ? system->ny : 0, nu = ss ? system->nu : 0;
    const int64_t curves = !ss ? 1 : kind == 's' ? nu : ny;
    const int64_t record = kRecordHeader + dl::Polyline::fixed + dl::rest_per<kOpPolyline> * p;
    const bool log_axis = subplot && (subplot->scale_flags & kLogXBit);

    // The frequency range, unless the frequencies are given.
    double lo = 0, hi = 0;
    bool from_poles = false;
    if (!given) {
        double a = opt.range[0];
        const double b = opt.range[1];
        bool use_range = b > a;
        // A logarithmic axis has no room for 0 or below.
        if (use_range && log_axis) {
            if (b <= 0)
                use_range = false;
            else if (a <= 0)
                a = b / 1e4;
        }
        if (use_range) {
            lo = a;
            hi = b;
        } else if (explicit_limits(subplot, 0)) {
            scale_visible_x(subplot, &lo, &hi);
            if (lo < 0 && -10 * lo < hi) lo = 0;
        } else if (discrete) {
            hi = kPi / ts;
            lo = log_axis ? kPi / (1000 * ts) : 0;
        } else {
            from_poles = true;
        }
    }

    // Room: the records, then three arrays of one double per curve, the
    // balancing scale and the routines' scratch.
    int64_t eval_scratch = 0;
    if (ss)
        eval_scratch = kind == 's' ? lti_freq_response_sv_scratch(nx, ny, nu)
                                   : lti_freq_response_ss_scratch(nx, ny);
    int64_t range_scratch = 0;
    if (from_poles) range_scratch = ss ? lti_ss_scratch(nx) : lti_tf_scratch(system->den_degree);
    const int64_t work = 3 * curves + nx + eval_scratch;
    if (!list_has_room(list, curves * record + work + range_scratch)) return kPlotOverflow;

    double* base = list.data + *list.write_index;
    double* const scratch_start = base + curves * record;
    double* const val_re = scratch_start;
    double* const val_im = val_re + curves;
    double* const val_sv = val_im + curves;
    double* const scale = val_sv + curves;
    double* const eval_work = scale + nx;
    double* const range_work = eval_work + eval_scratch;

    if (from_poles) {
        if (ss)
            lti_freq_range_ss(system->a, nx, log_axis, &lo, &hi, range_work);
        else
            lti_freq_range_tf(system->den, system->den_degree, log_axis, &lo, &hi, range_work);
    }
    if (ss) ss_balance_system(system, scale);

    // The grid: every curve's count and x values, then the values.
    auto x_of = [&](int64_t c) { return base + c * record + kRecordHeader + dl::Polyline::fixed; };
    auto y_of = [&](int64_t c) { return x_of(c) + p; };
    double* const w = x_of(0);
    if (given) {
        std::copy(freq, freq + p, w);
    } else if (log_axis) {
        const double r = std::pow(hi / lo, 1.0 / double(p - 1));
        double v = lo;
        for (int64_t k = 0; k < p - 1; ++k, v *= r)
            w[k] = v;
        w[p - 1] = hi;
    } else {
        const double step = (hi - lo) / double(p - 1);
        double v = lo;
        for (int64_t k = 0; k < p - 1; ++k, v += step)
            w[k] = v;
        w[p - 1] = hi;
    }
    for (int64_t c = 1; c < curves; ++c)
        std::copy(w, w + p, x_of(c));

    for (int64_t k = 0; k < p; ++k) {
        double s_re, s_im;
        evaluation_point(discrete, w[k], ts, &s_re, &s_im);
        if (!ss) {
            double re, im;
            tf_response(system->num, system->num_degree, system->den, system->den_degree, s_re,
                        s_im, &re, &im);
            val_re[0] = re;
            val_im[0] = im;
        } else if (kind == 's') {
            if (!lti_freq_response_sv(system->a, system->b, system->c, system->d, nx, ny, nu, s_re,
                                      s_im, val_sv, eval_work))
                std::fill(val_sv, val_sv + curves, NAN);
        } else {
            lti_freq_response_ss(system->a, system->b, system->c, system->d, ny, nx, s_re, s_im,
                                 val_re, val_im, eval_work);
        }

        if (kind == 'p' && w[k] == 0) {
            // An infinite response at 0 has the phase it has just beside.
            bool infinite = false;
            for (int64_t c = 0; c < curves; ++c)
                infinite = infinite || std::isinf(val_re[c]) || std::isinf(val_im[c]);
            if (infinite) {
                const double near_re = discrete ? 1 : 0;
                if (!ss) {
                    double re, im; // den / num, whose phase is the negated one
                    tf_response(system->den, system->den_degree, system->num, system->num_degree,
                                near_re, kNearZero, &re, &im);
                    val_re[0] = re;
                    val_im[0] = -im;
                } else {
                    lti_freq_response_ss(system->a, system->b, system->c, system->d, ny, nx,
                                         near_re, kNearZero, val_re, val_im, eval_work);
                }
            }
        }

        for (int64_t c = 0; c < curves; ++c) {
            double v;
            if (kind == 'm') {
                v = std::hypot(val_re[c], val_im[c]);
            } else if (kind == 's') {
                v = val_sv[c];
            } else {
                v = std::atan2(val_im[c], val_re[c]);
                if (!discrete && opt.delay != 0) v -= w[k] * opt.delay;
                v = unwrap_phase(v, k == 0 ? -kPi / 2 : y_of(c)[k - 1]);
            }
            y_of(c)[k] = v;
        }
    }

    if (nout >= 1) {
        if (nout >= 2)
            if (int st = push_columns(ctx, p, 1, [&](int64_t) { return w; })) return st;
        return push_columns(ctx, p, curves, y_of);
    }

    for (int64_t c = 0; c < curves; ++c) {
        const PlotStyle style = style_of(styles, c);
        double* payload = begin_plot_record(list, kOpPolyline, id, double(index),
                                            int32_t(record - kRecordHeader), style, false);
        payload[dl::Polyline::count] = double(p);
        if (!subplot) continue;
        const double* x = payload + dl::Polyline::fixed;
        const double* y = x + p;
        if (p > 0 && std::isinf(y[0])) {
            // An infinite first value would spoil the y limits.
            scale_extend(subplot, x, nullptr, nullptr, p);
            scale_extend(subplot, nullptr, y + 1, nullptr, p - 1);
        } else {
            scale_extend(subplot, x, y, nullptr, p);
        }
        if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
    }
    return 0;
}

OZM_RESPONSE_SAMPLER(freq_sampler_mag) {
    return freq_response_plot(ctx, nout, list, system, discrete, ts, options_position, freq,
                              freq_count, styles, id, index, subplot, 'm');
}
OZM_RESPONSE_SAMPLER(freq_sampler_phase) {
    return freq_response_plot(ctx, nout, list, system, discrete, ts, options_position, freq,
                              freq_count, styles, id, index, subplot, 'p');
}
OZM_RESPONSE_SAMPLER(freq_sampler_sigma) {
    return freq_response_plot(ctx, nout, list, system, discrete, ts, options_position, freq,
                              freq_count, styles, id, index, subplot, 's');
}

// --- Nyquist and Nichols -------------------------------------------------

namespace {

constexpr double kMarchStep = 0.05;
constexpr int kMaxLevels = 8;
constexpr double kSmallMagnitude = 1e-9;

// What a Nyquist or Nichols curve needs besides its system: the window,
// the tolerances and how the frequencies are evaluated.
struct AdaptiveParams {
    double x_min, x_max, y_min, y_max;
    double tol_x, tol_y;
    bool log_magnitude; // Nichols: magnitudes compared by log ratios
    bool store_w;
    bool neg_freq;
    bool continuous; // evaluated at s = j tan(theta / 2)
    double delay;    // continuous only
};

struct Point {
    double x, y, w;
    int region;
};

// One curve sampled over [theta_start, theta_end] into the output area.
class AdaptiveCurve {
public:
    AdaptiveCurve(const double* num, int32_t dn, const double* den, int32_t dd,
                  const AdaptiveParams& p, bool nichols, double* area, int64_t points)
        : num_(num), den_(den), dn_(dn), dd_(dd), p_(p), nichols_(nichols), area_(area),
          x_(area + 1), y_(x_ + points), w_(y_ + points), capacity_(points) {}

    int64_t run(double theta_start, double theta_end);

private:
    const double *num_, *den_;
    int32_t dn_, dd_;
    AdaptiveParams p_;
    bool nichols_;
    double* area_;
    double *x_, *y_, *w_;
    int64_t capacity_;
    int64_t m_ = 0;
    int last_region_ = 0, prev_region_ = 0; // of the last two stored points

    double frequency(double theta) const {
        double w = theta;
        if (p_.continuous) w = theta == kPi ? HUGE_VAL : std::tan(theta / 2);
        return p_.neg_freq ? -w : w;
    }
    Point eval(double theta, bool with_delay, bool first) const;
    int region(double x, double y) const;
    double error(const Point& q) const;
    void put(int64_t at, const Point& q) {
        x_[at] = q.x;
        y_[at] = q.y;
        if (p_.store_w) w_[at] = q.w;
    }
    // Appends, or extends a run of points outside the window in one region
    // by replacing its last point.
    void store(const Point& q) {
        if (m_ >= 2 && q.region != 0 && q.region == last_region_ && q.region == prev_region_) {
            put(m_ - 1, q);
            return;
        }
        put(m_++, q);
        prev_region_ = last_region_;
        last_region_ = q.region;
    }
    void replace_first(const Point& q) {
        put(0, q);
        last_region_ = q.region;
    }
    double approach(double theta, double theta_end);
};

int AdaptiveCurve::region(double x, double y) const {
    const bool left = x < p_.x_min;
    const bool right = x > p_.x_max;
    const bool below = y < p_.y_min;
    const bool above = y > p_.y_max;
    if (nichols_) return (left ? 3 : right ? 6 : 0) + (below ? 1 : above ? 2 : 0);
    if (right) return above ? 2 : below ? 8 : 1;
    if (left) return above ? 4 : below ? 6 : 5;
    return above ? 3 : below ? 7 : 0;
}

Point AdaptiveCurve::eval(double theta, bool with_delay, bool first) const {
    Point q;
    q.w = frequency(theta);
    // A continuous system at s = j w itself: the polynomials mapped to the
    // circle would lose every digit at high order.
    double re, im;
    if (p_.continuous)
        tf_response(num_, dn_, den_, dd_, 0, q.w, &re, &im);
    else
        tf_response(num_, dn_, den_, dd_, std::cos(theta),
                    p_.neg_freq ? -std::sin(theta) : std::sin(theta), &re, &im);
    // No turn at all at an infinite frequency.
    const bool delayed = with_delay && p_.delay != 0 && std::isfinite(q.w);
    if (!nichols_) {
        if (delayed) {
            const double c = std::cos(q.w * p_.delay), s = std::sin(q.w * p_.delay);
            const double r = re * c + im * s;
            im = im * c - re * s;
            re = r;
        }
        q.x = re;
        q.y = im;
    } else {
        q.y = std::hypot(re, im);
        if (first && theta == 0) {
            q.x = re >= 0 ? 0 : kPi;
        } else {
            q.x = std::atan2(im, re);
            if (delayed) q.x -= q.w * p_.delay;
            if (!first) {
                const double last = x_[m_ - 1];
                q.x = q.y <= kSmallMagnitude || (!with_delay && p_.delay != 0)
                          ? last
                          : unwrap_phase(q.x, last);
            }
        }
    }
    q.region = region(q.x, q.y);
    return q;
}

double AdaptiveCurve::error(const Point& q) const {
    const int64_t i = m_ - 1;
    if (!nichols_) {
        double e = std::fabs(x_[i] - q.x) + std::fabs(y_[i] - q.y);
        if (e > p_.tol_x && m_ >= 2) {
            const double dx = x_[i] - x_[i - 1], dy = y_[i] - y_[i - 1];
            e = 3 *
                std::fabs((x_[i] - q.x) * (y_[i - 1] - q.y) - (y_[i] - q.y) * (x_[i - 1] - q.x)) /
                (std::fabs(dx) + std::fabs(dy));
        }
        return e;
    }
    // Magnitude differences, or log ratios on a logarithmic axis.
    auto dmag = [&](double a, double b) { return p_.log_magnitude ? std::log(a / b) : a - b; };
    const double a = std::fabs(x_[i] - q.x), b = std::fabs(dmag(y_[i], q.y));
    const bool over = a > p_.tol_x || b > p_.tol_y;
    if (over && a < 10 * p_.tol_x && b < 10 * p_.tol_y && m_ >= 2) {
        const double e =
            3 *
            std::fabs(dmag(y_[i - 1], q.y) * (x_[i] - q.x) - dmag(y_[i], q.y) * (x_[i - 1] - q.x)) /
            (std::fabs(x_[i] - x_[i - 1]) * p_.tol_y / p_.tol_x +
             std::fabs(dmag(y_[i], y_[i - 1])));
        return e; // against tol_x
    }
    // Over the tolerance by any measure: an error above tol_x.
    return over ? HUGE_VAL : 0;
}

// Nyquist: from a first point outside the window, walks along the curve
// keeping one point, the last one outside, until the curve comes in, then
// closes in on the border. Returns the theta the march goes on from.
double AdaptiveCurve::approach(double theta_a, double theta_end) {
    int j = last_region_;
    double step = kMarchStep;
    double theta = theta_a + step;
    double theta_in = theta_end;
    // Bounds the walk on a curve that changes region at every try.
    for (int64_t budget = 1 << 20; theta < theta_end && budget > 0; --budget) {
        const Point q = eval(theta, true, false);
        if (q.region == 0) {
            theta_in = theta;
            break;
        }
        const int d = std::abs(q.region - j);
        if (d <= 1 || d == 7) {
            replace_first(q);
            j = q.region;
            theta_a = theta;
            theta = theta_a + step;
            continue;
        }
        step /= 2;
        if (step < kMarchStep / 256) {
            j = q.region;
            theta = theta_a + step + kMarchStep;
            step = kMarchStep;
        } else {
            theta = theta_a + step;
        }
    }
    // The border between theta_out (outside) and theta_in, to the last
    // bits of theta but never for ever: negative angles and angles near 0
    // get an absolute floor and the search a bounded number of steps.
    double theta_out = theta_a;
    const double eps = std::max(2.220446e-15 * std::fabs(theta_in), 1e-15);
    int steps = 0;
    while (theta_in - theta_out > eps && steps < 200) {
        ++steps;
        const double t = 0.3 * theta_in + 0.7 * theta_out;
        const Point q = eval(t, true, false);
        if (q.region == 0) break;
        replace_first(q);
        theta_out = t;
    }
    for (double f = 0.5; f * (theta_in - theta_out) > eps && steps < 200; f /= 2) {
        ++steps;
        const double t = theta_out + f * (theta_in - theta_out);
        const Point q = eval(t, true, false);
        if (q.region != 0) {
            replace_first(q);
            theta_out = t;
            break;
        }
    }
    return theta_out;
}

int64_t AdaptiveCurve::run(double theta_start, double theta_end) {
    const double tol = p_.tol_x;
    store(eval(theta_start, true, true));
    double theta_a = theta_start;
    if (!nichols_ && last_region_ != 0) theta_a = approach(theta_a, theta_end);

    // The march, bisecting where the curve bends inside the window or
    // changes region; the points kept for the rest of the curve bound the
    // depth.
    double pending[kMaxLevels];
    int level = 0;
    int accepted_region = last_region_;
    double trial = std::min(theta_a + kMarchStep, theta_end);
    while (m_ < capacity_ - 3 && theta_a < theta_end) {
        const Point q = eval(trial, true, false);
        const double mid = 0.5 * (theta_a + trial);
        const bool may_split =
            level < kMaxLevels && m_ < capacity_ - 67 - level && mid > theta_a && mid < trial;
        if (may_split && error(q) > tol && (q.region == 0 || q.region != accepted_region)) {
            pending[level++] = trial;
            trial = mid;
            continue;
        }
        store(q);
        theta_a = trial;
        accepted_region = q.region;
        trial = level > 0 ? pending[--level] : std::min(theta_a + kMarchStep, theta_end);
    }
    // Evaluated before it is stored: a magnitude too small for a phase
    // takes the last stored point's.
    const Point last = eval(theta_end, false, false);
    put(m_++, last);

    // The arrays of m points one after the other.
    if (m_ < capacity_) {
        std::memmove(x_ + m_, y_, size_t(m_) * sizeof(double));
        if (p_.store_w) std::memmove(x_ + 2 * m_, w_, size_t(m_) * sizeof(double));
    }
    area_[0] = double(m_);
    return (p_.store_w ? 3 : 2) * m_ + 1;
}

// The most points a curve of `max_points` can have in `room` doubles from
// the count on; below 5 the curve is empty.
int64_t curve_points(int64_t room, int64_t max_points, bool store_w) {
    const int64_t fit = room > 1 ? (room - 1) / (store_w ? 3 : 2) : 0;
    return std::min(fit, max_points);
}

int64_t empty_curve(double* area) {
    area[0] = 0;
    return 1;
}

// The curve of a discrete system over theta in [a, b], or [a, pi] when b is
// not above a.
int64_t adaptive_z(bool nichols, const double* num, int32_t dn, const double* den, int32_t dd,
                   double* area, int64_t room, const AdaptiveParams& p, const double range[2]) {
    const int64_t points = curve_points(room, (nichols ? 100 : 400) * int64_t(dd), p.store_w);
    if (points < 5) return empty_curve(area);
    const double end = range[1] > range[0] ? range[1] : kPi;
    return AdaptiveCurve(num, dn, den, dd, p, nichols, area, points).run(range[0], end);
}

// A continuous system: theta runs over [0, pi] for w = tan(theta / 2) over
// [0, infinity].
int64_t adaptive_s(bool nichols, const double* num, int32_t dn, const double* den, int32_t dd,
                   double* area, int64_t room, const AdaptiveParams& p, const double range[2]) {
    const int64_t points = curve_points(room, (nichols ? 100 : 400) * int64_t(dd), p.store_w);
    if (points < 5) return empty_curve(area);
    const double start = 2 * std::atan(range[0]);
    const double end = range[1] == 0 ? kPi : 2 * std::atan(range[1]);
    return AdaptiveCurve(num, dn, den, dd, p, nichols, area, points).run(start, end);
}

// A static gain K behind a delay D: K e^(-j w D) turns round the circle of
// radius |K| for ever, which the march in theta cannot follow as w grows
// without bound. The curve is its turns over the Range [a, b] of w, or one
// turn from a, each turn in 200 steps. Its point count, 0 when the room
// lacks.
int64_t delayed_gain(bool nichols, double k, double delay, bool neg_freq, const double range[2],
                     double* area, int64_t room, bool store_w) {
    constexpr double kStepsPerTurn = 200;
    constexpr double kMaxTurns = 64;
    const double turn = 2 * kPi / delay;
    const double w0 = range[0];
    const double w1 = range[1] > range[0] ? range[1] : w0 + turn;
    const double steps = std::ceil(std::min((w1 - w0) / turn, kMaxTurns) * kStepsPerTurn);
    int64_t m = 0;
    if (!(steps >= 1) || !double_to_i64(steps + 1, &m)) return 0;
    if ((store_w ? 3 : 2) * m + 1 > room) return -1;
    double* x = area + 1;
    double* y = x + m;
    double* w = y + m;
    const double sign = neg_freq ? -1 : 1;
    const double base = k < 0 ? kPi : 0;
    for (int64_t i = 0; i < m; ++i) {
        const double wi = i + 1 == m ? w1 : w0 + (w1 - w0) * double(i) / double(m - 1);
        const double angle = -sign * wi * delay;
        if (nichols) {
            x[i] = base + angle;
            y[i] = std::fabs(k);
        } else {
            x[i] = k * std::cos(angle);
            y[i] = k * std::sin(angle);
        }
        if (store_w) w[i] = sign * wi;
    }
    area[0] = double(m);
    return m;
}

// The Nyquist (x real, y imaginary part) or Nichols (x phase, y magnitude)
// sampler.
} // namespace

int frequency_curve(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                    bool discrete, double ts, const FreqOptions& opt, const double* freq,
                    int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                    SubplotRecord* subplot, bool nichols) {
    if (system->kind != 0) return ST_BAD_ARGUMENT;
    const double* num = system->num;
    const double* den = system->den;
    const int32_t dn = system->num_degree, dd = system->den_degree;
    const bool store_w = nout != 2;
    const int64_t room = free_room(list) - kCurveHead;
    double* const area = list.data + *list.write_index + kCurveHead;

    int64_t m = 0;
    if (freq != nullptr || freq_count > 0) {
        m = freq_count;
        if (!list_has_room(list, kCurveHead + (store_w ? 3 : 2) * m + 1)) return kPlotOverflow;
        double* x = area + 1;
        double* y = x + m;
        for (int64_t k = 0; k < m; ++k) {
            const double w = freq[k];
            double s_re, s_im, re, im;
            evaluation_point(discrete, w, 1, &s_re, &s_im);
            tf_response(num, dn, den, dd, s_re, s_im, &re, &im);
            if (!nichols) {
                x[k] = re;
                y[k] = im;
                continue;
            }
            y[k] = std::hypot(re, im);
            double phi = std::atan2(im, re);
            if (!discrete) phi -= opt.delay * w;
            x[k] = unwrap_phase(phi, k == 0 ? -kPi / 2 : x[k - 1]);
        }
        if (store_w) std::copy(freq, freq + m, y + m);
        area[0] = double(m);
    } else if (!discrete && dn == 0 && dd == 0 && opt.delay > 0) {
        m = delayed_gain(nichols, num[0] / den[0], opt.delay, opt.neg_freq, opt.range, area, room,
                         store_w);
        if (m < 0) return kPlotOverflow;
    } else {
        const int64_t need = nichols ? kCurveHead + 1 + 32 : kCurveHead + 800 * dd + 10;
        if (!list_has_room(list, need)) return kPlotOverflow;
        AdaptiveParams p{};
        p.store_w = store_w;
        p.neg_freq = opt.neg_freq;
        p.continuous = !discrete;
        p.delay = discrete ? 0 : opt.delay;
        const double outside = nichols ? 1e18 : 50;
        p.x_min = p.y_min = -outside;
        p.x_max = p.y_max = outside;
        p.tol_x = p.tol_y = 0.05;
        if (explicit_limits(subplot, 0)) {
            scale_visible_x(subplot, &p.x_min, &p.x_max);
            p.tol_x = nichols ? 2 / std::fabs(subplot->scale_x)
                              : (subplot->limit_max[0] - subplot->limit_min[0]) / 500;
        }
        if (explicit_limits(subplot, 1)) {
            scale_visible_y(subplot, &p.y_min, &p.y_max);
            if (nichols) p.tol_y = 2 / std::fabs(subplot->scale_y);
        }
        if (!nichols) p.tol_y = p.tol_x;
        p.log_magnitude = nichols && subplot && (subplot->scale_flags & kLogYFlags);
        const int64_t used = discrete
                                 ? adaptive_z(nichols, num, dn, den, dd, area, room, p, opt.range)
                                 : adaptive_s(nichols, num, dn, den, dd, area, room, p, opt.range);
        m = (used - 1) / (store_w ? 3 : 2);
    }

    const double* x = area + 1;
    const double* y = x + m;
    const double* w = y + m;
    if (nout >= 1) {
        // Frequencies per time unit; these builtins' sampling period is 1.
        if (store_w && discrete && ts != 1)
            for (int64_t k = 0; k < m; ++k)
                area[1 + 2 * m + k] /= ts;
        auto column = [](const double* v) { return [v](int64_t) { return v; }; };
        const double* first = nichols ? y : x; // magnitudes before phases
        const double* second = nichols ? x : y;
        if (nout >= 3)
            if (int st = push_columns(ctx, m, 1, column(w))) return st;
        if (nout == 1) return push_columns(ctx, m, 1, column(w));
        if (int st = push_columns(ctx, m, 1, column(second))) return st;
        return push_columns(ctx, m, 1, column(first));
    }

    const PlotStyle style = style_of(styles, 0);
    begin_plot_record(list, kOpPolylineQ, id, double(index),
                      int32_t(dl::Polyline::fixed + dl::rest_per<kOpPolylineQ> * m), style, false);
    if (!subplot) return 0;
    if (!nichols) {
        const double corner_x[2] = {-5, 5}, corner_y[2] = {-5, 5};
        scale_extend(subplot, corner_x, corner_y, nullptr, 2);
    } else {
        double sum = 0;
        for (int32_t k = 0; k <= dd; ++k)
            sum += den[k];
        // A pole at the frequency 0 gives an infinite magnitude there.
        if (discrete ? std::fabs(sum) < 1e-9 : den[dd] == 0) {
            double ph_lo = HUGE_VAL, ph_hi = -HUGE_VAL, mag_lo = HUGE_VAL;
            for (int64_t k = 0; k < m; ++k) {
                if (std::isfinite(x[k]))
                    ph_lo = std::min(ph_lo, x[k]), ph_hi = std::max(ph_hi, x[k]);
                if (std::isfinite(y[k])) mag_lo = std::min(mag_lo, y[k]);
            }
            if (ph_lo <= ph_hi && mag_lo < HUGE_VAL) {
                const double cx[2] = {ph_lo, ph_hi}, cy[2] = {mag_lo, 5};
                scale_extend(subplot, cx, cy, nullptr, 2);
            }
        } else {
            scale_extend(subplot, x, y, nullptr, m);
        }
    }
    if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
    return 0;
}

OZM_RESPONSE_SAMPLER(nyquist_sampler) {
    FreqOptions opt;
    if (int st = read_options(ctx, discrete, options_position, &opt)) return st;
    return frequency_curve(ctx, nout, list, system, discrete, ts, opt, freq, freq_count, styles, id,
                           index, subplot, false);
}
OZM_RESPONSE_SAMPLER(nichols_sampler) {
    FreqOptions opt;
    if (int st = read_options(ctx, discrete, options_position, &opt)) return st;
    return frequency_curve(ctx, nout, list, system, discrete, ts, opt, freq, freq_count, styles, id,
                           index, subplot, true);
}
