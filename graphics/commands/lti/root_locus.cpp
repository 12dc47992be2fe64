// The root-locus tracer. The free part of the list after the record's
// header holds, in order, one block per branch ([count][re ...][im ...] of
// c_max points each) and the working arrays; the root finder always works
// on a copy of the coefficients, since it overwrites them. Indices are
// stored as doubles, so that the whole area stays an array of doubles.
#include "graphics/commands/lti/root_locus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/kernels/roots.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/model/scales.h"

namespace {

constexpr double kBaseStep = 0.02;
constexpr double kLastStepFrom = 0.995;
constexpr int kLevels = 10;
constexpr int kDeepestRefine = 9;
constexpr double kInfiniteCost = 1e9;
constexpr int64_t kSearchSteps = 10000;
// Bounds the steps of a trace whose points are all replaced (no budget
// spent); far beyond the 50 x 512 steps of the finest regular trace.
constexpr int64_t kMostSteps = int64_t(1) << 20;

double distance(double are, double aim, double bre, double bim) {
    return std::fabs(are - bre) + std::fabs(aim - bim);
}

bool opposite_signs(double a, double b) {
    return a * b < 0;
}

} // namespace

void rlocus_char_poly(const double* p, int32_t a, const double* q, int32_t b, double x,
                      double* out) {
    for (int32_t k = 0; k <= a; ++k)
        out[k] = (1 - x) * p[k];
    if (q[0] == 0) return;
    const double w = x / std::fabs(q[0]);
    for (int32_t k = 0; k <= b; ++k)
        out[a - b + k] += w * q[k];
}

double rlocus_greedy_match(const double* bre, const double* bim, int32_t a, const double* rre,
                           const double* rim, int32_t nr, double* assign, double* root_used) {
    std::fill(assign, assign + a, -1.0);
    std::fill(root_used, root_used + nr, 0.0);
    double total = 0;
    const int32_t pairs = std::min(a, nr);
    for (int32_t n = 0; n < pairs; ++n) {
        int32_t bi = -1, bj = -1;
        double best = HUGE_VAL;
        for (int pass = 0; pass < 2 && bi < 0; ++pass) {
            for (int32_t i = 0; i < a; ++i) {
                if (assign[i] >= 0) continue;
                for (int32_t j = 0; j < nr; ++j) {
                    if (root_used[j] != 0) continue;
                    if (pass == 0 && opposite_signs(bim[i], rim[j])) continue;
                    const double d = distance(bre[i], bim[i], rre[j], rim[j]);
                    // NaN distances still pair up, on the second pass.
                    if (d < best || (bi < 0 && pass == 1)) {
                        best = d;
                        bi = i;
                        bj = j;
                    }
                }
            }
        }
        if (bi < 0) break;
        assign[bi] = bj;
        root_used[bj] = 1;
        total += best;
    }
    return total;
}

namespace {

// The free root that must follow branch i: the conjugate of the complex
// root taken by an earlier branch that is i's own conjugate; else -1.
int32_t forced_root(const double* bre, const double* bim, int32_t i, const double* rre,
                    const double* rim, int32_t nr, const double* choice, const double* used) {
    if (bim[i] == 0) return -1;
    for (int32_t k = 0; k < i; ++k) {
        if (bre[k] != bre[i] || bim[k] != -bim[i]) continue;
        const int32_t jk = int32_t(choice[k]);
        if (jk < 0 || jk >= nr || rim[jk] == 0) return -1;
        for (int32_t j = 0; j < nr; ++j)
            if (used[j] == 0 && rre[j] == rre[jk] && rim[j] == -rim[jk]) return j;
        return -1;
    }
    return -1;
}

} // namespace

double rlocus_best_match(const double* bre, const double* bim, int32_t a, const double* rre,
                         const double* rim, int32_t nr, double* assign, double* work) {
    bool nan = false;
    for (int32_t j = 0; j < nr; ++j)
        nan = nan || std::isnan(rre[j]) || std::isnan(rim[j]);
    if (nan) {
        double total = 0;
        for (int32_t i = 0; i < a; ++i) {
            assign[i] = i < nr ? i : -1;
            if (i < nr) total += distance(bre[i], bim[i], rre[i], rim[i]);
        }
        return total;
    }
    double* choice = work;           // per depth: the candidate taken, nr for none
    double* used = choice + a;       // per root
    double* partial = used + a;      // per depth: the sum before it
    double* skips = partial + a + 1; // per depth: branches left without a root before it
    double best = rlocus_greedy_match(bre, bim, a, rre, rim, nr, assign, used);
    std::fill(used, used + nr, 0.0);
    const int32_t may_skip = a - nr;
    int32_t depth = 0;
    choice[0] = -1;
    partial[0] = 0;
    skips[0] = 0;
    for (int64_t steps = 0; depth >= 0 && steps < kSearchSteps; ++steps) {
        if (depth == a) {
            if (partial[a] < best) {
                best = partial[a];
                for (int32_t i = 0; i < a; ++i)
                    assign[i] = choice[i] < nr ? choice[i] : -1;
            }
            --depth;
            continue;
        }
        const int32_t prev = int32_t(choice[depth]);
        if (prev >= 0 && prev < nr) used[prev] = 0;
        const int32_t forced = forced_root(bre, bim, depth, rre, rim, nr, choice, used);
        int32_t take = -1;
        double cost = 0;
        for (int32_t k = prev + 1; k <= nr && take < 0; ++k) {
            if (k < nr) {
                if (used[k] != 0 || (forced >= 0 && k != forced)) continue;
                cost = distance(bre[depth], bim[depth], rre[k], rim[k]);
                if (partial[depth] + cost >= best) continue;
            } else {
                if (forced >= 0 || skips[depth] >= may_skip || partial[depth] >= best) continue;
                cost = 0;
            }
            take = k;
        }
        if (take < 0) {
            choice[depth] = -1;
            --depth;
            continue;
        }
        choice[depth] = take;
        if (take < nr) used[take] = 1;
        partial[depth + 1] = partial[depth] + cost;
        skips[depth + 1] = skips[depth] + (take == nr ? 1 : 0);
        ++depth;
        if (depth < a) choice[depth] = -1;
    }
    return best;
}

namespace {

// The trace's state in the list's free part.
// Doubles behind the branch blocks: the roots, the assignment and its
// search (26 a + 21), then the companion root finder's scratch and a copy
// of the coefficients.
constexpr int64_t kTracerTail = 26;
constexpr int64_t kTracerTailFixed = 21;
int64_t tracer_tail(int64_t a) {
    return kTracerTail * a + kTracerTailFixed + kern::poly_roots_companion_scratch(a) + a + 1;
}

class Tracer {
public:
    Tracer(const double* p, int32_t a, const double* q, int32_t b, double resolution,
           const LocusWindow& w, int64_t f, double* out)
        : p_(p), q_(q), a_(a), b_(b), r_(resolution), w_(w), f_(f), c_max_((f - 1) / 2), out_(out) {
        double* t = out + int64_t(a) * f;
        coef_ = t;
        rre_ = coef_ + a + 1;
        rim_ = rre_ + a;
        lre_ = rim_ + a;
        lim_ = lre_ + a;
        assign_ = lim_ + a;
        work_ = assign_ + a;
        companion_ = t + kTracerTail * int64_t(a) + kTracerTailFixed;
    }

    int64_t run(int64_t budget);

private:
    const double *p_, *q_;
    int32_t a_, b_;
    double r_;
    LocusWindow w_;
    int64_t f_, c_max_;
    double* out_;
    double *coef_, *rre_, *rim_, *lre_, *lim_, *assign_, *work_;
    double* companion_;  // the fallback root finder's scratch
    int64_t budget_ = 0; // points still to append

    double* block(int32_t i) const { return out_ + int64_t(i) * f_; }
    double* re(int32_t i) const { return block(i) + 1; }
    double* im(int32_t i) const { return block(i) + 1 + c_max_; }
    int64_t count(int32_t i) const { return int64_t(block(i)[0]); }
    void put(int32_t i, double x, double y) {
        const int64_t c = count(i);
        re(i)[c] = x;
        im(i)[c] = y;
        block(i)[0] = double(c + 1);
        --budget_;
    }
    void replace_last(int32_t i, double x, double y) {
        const int64_t c = count(i);
        re(i)[c - 1] = x;
        im(i)[c - 1] = y;
    }
    bool inside(double x, double y) const {
        return x >= w_.x_min && x <= w_.x_max && y >= w_.y_min && y <= w_.y_max;
    }

    int32_t roots_at(double x);
    double match(int32_t nr, double* largest);
    void accept();
    void append(int32_t i, double x3, double y3);
    void pack_last_points();
    int64_t pack() const;
};

// The roots at x into (rre, rim), NaN when the finder gives up; their
// number: a below x = 1, the degree of Q at 1, fewer where the leading
// coefficient vanishes (roots gone to infinity).
int32_t Tracer::roots_at(double x) {
    int32_t n = a_;
    if (x < 1) {
        rlocus_char_poly(p_, a_, q_, b_, x, coef_);
    } else {
        n = b_;
        std::copy(q_, q_ + b_ + 1, coef_);
    }
    int32_t lead = 0;
    while (lead < n && coef_[lead] == 0)
        ++lead;
    if (lead > 0) {
        std::copy(coef_ + lead, coef_ + n + 1, coef_);
        n -= lead;
    }
    // The iteration gives up near a root of high multiplicity; the
    // eigenvalues of the balanced companion matrix find it there.
    double* c = companion_ + kern::poly_roots_companion_scratch(a_);
    std::copy(coef_, coef_ + n + 1, c);
    if (!kern::poly_roots_iter(c, n, {rre_, rim_}, nullptr) &&
        !kern::poly_roots_companion(coef_, n, {rre_, rim_}, companion_, nullptr)) {
        std::fill(rre_, rre_ + n, NAN);
        std::fill(rim_, rim_ + n, NAN);
    }
    return n;
}

// Matches the roots to the branches' last points; *largest is the longest
// move of a pair in which either point is complex.
double Tracer::match(int32_t nr, double* largest) {
    const double m = rlocus_best_match(lre_, lim_, a_, rre_, rim_, nr, assign_, work_);
    *largest = 0;
    for (int32_t i = 0; i < a_; ++i) {
        const int32_t j = int32_t(assign_[i]);
        if (j < 0) continue;
        if (lim_[i] != 0 || rim_[j] != 0)
            *largest = std::max(*largest, distance(lre_[i], lim_[i], rre_[j], rim_[j]));
    }
    return m;
}

void Tracer::pack_last_points() {
    for (int32_t i = 0; i < a_; ++i) {
        const int64_t c = count(i);
        lre_[i] = re(i)[c - 1];
        lim_[i] = im(i)[c - 1];
    }
}

// Branch i's new root (x3, y3); the rules read the other branches' last
// points from before the step (lre, lim) and their new roots.
void Tracer::append(int32_t i, double x3, double y3) {
    const int64_t c = count(i);
    const double x2 = re(i)[c - 1], y2 = im(i)[c - 1];
    const double x1 = c >= 2 ? re(i)[c - 2] : 0, y1 = c >= 2 ? im(i)[c - 2] : 0;
    // Along the real axis only the run's end moves.
    if (c >= 2 && y1 == 0 && y2 == 0 && y3 == 0) {
        re(i)[c - 1] = x3;
        return;
    }
    // The start of a branch is never replaced.
    const bool full = c >= c_max_ - 1;
    const bool away = c >= 2 && ((x1 < w_.x_min && x2 < w_.x_min && x3 < w_.x_min) ||
                                 (x1 > w_.x_max && x2 > w_.x_max && x3 > w_.x_max) ||
                                 (y1 < w_.y_min && y2 < w_.y_min && y3 < w_.y_min) ||
                                 (y1 > w_.y_max && y2 > w_.y_max && y3 > w_.y_max));
    if (full || away) {
        if (c >= 2)
            replace_last(i, x3, y3);
        else if (c < c_max_)
            put(i, x3, y3);
        return;
    }
    if (std::fabs(x3 - x2) < 0.0002 * (w_.x_max - w_.x_min) &&
        std::fabs(y3 - y2) < 0.0002 * (w_.y_max - w_.y_min)) {
        if (c >= 2) replace_last(i, x3, y3);
        return;
    }
    const double near = 100 * r_;
    if (y2 == 0 && y3 != 0 && std::fabs(y3) < near && std::fabs(x3 - x2) < near) {
        // Leaving the axis: the pair leaves from one point.
        for (int32_t k = 0; k < a_; ++k) {
            const int32_t jk = int32_t(assign_[k]);
            if (k == i || jk < 0 || rre_[jk] != x3 || rim_[jk] != -y3) continue;
            if (distance(lre_[k], lim_[k], lre_[i], lim_[i]) <= 1e-9) break;
            if (c >= 2 && y1 == 0)
                re(i)[c - 1] = x3;
            else
                put(i, x3, 0);
            put(i, x3, y3);
            return;
        }
    }
    if (y3 == 0 && y2 != 0 && std::fabs(y2) < near && std::fabs(x3 - x2) < near) {
        // Reaching the axis: the pair arrives at one point.
        for (int32_t k = 0; k < a_; ++k) {
            const int32_t jk = int32_t(assign_[k]);
            if (k == i || jk < 0 || lre_[k] != x2 || lim_[k] != -y2) continue;
            if (distance(rre_[jk], rim_[jk], x3, y3) <= 1e-9) break;
            put(i, x2, 0);
            put(i, x3, 0);
            return;
        }
    }
    put(i, x3, y3);
}

void Tracer::accept() {
    for (int32_t i = 0; i < a_; ++i) {
        const int32_t j = int32_t(assign_[i]);
        if (j >= 0) append(i, rre_[j], rim_[j]);
    }
    pack_last_points();
}

// The blocks one after the other, then -1; the doubles written.
int64_t Tracer::pack() const {
    double* to = out_;
    for (int32_t i = 0; i < a_; ++i) {
        const int64_t c = count(i);
        const double* from = block(i);
        to[0] = double(c);
        std::memmove(to + 1, from + 1, size_t(c) * sizeof(double));
        std::memmove(to + 1 + c, from + 1 + c_max_, size_t(c) * sizeof(double));
        to += 1 + 2 * c;
    }
    *to = -1;
    return to - out_ + 1;
}

int64_t Tracer::run(int64_t budget) {
    budget_ = budget - 6 * int64_t(a_) - 1;
    const int32_t start = roots_at(0);
    for (int32_t i = 0; i < a_; ++i) {
        block(i)[0] = 1;
        re(i)[0] = i < start ? rre_[i] : NAN;
        im(i)[0] = i < start ? rim_[i] : NAN;
    }
    pack_last_points();
    // A zero Q never moves the roots.
    if (q_[0] == 0) return pack();

    double lower[kLevels], current[kLevels];
    int level = 0;
    lower[0] = 0;
    current[0] = kBaseStep;
    double m_prev = kInfiniteCost;
    for (int64_t steps = 0; budget_ > 0 && steps < kMostSteps; ++steps) {
        double x = current[level];
        int32_t nr = roots_at(x);
        double largest = 0;
        double m = match(nr, &largest);
        if (x == 1) {
            // A branch gone to infinity from inside the window: its way out
            // is refined as far as the levels allow.
            for (int32_t i = 0; i < a_; ++i)
                if (assign_[i] < 0 && inside(lre_[i], lim_[i])) {
                    m = largest = m_prev = kInfiniteCost;
                    break;
                }
        }
        const double mid = (lower[level] + x) / 2;
        if (level < kDeepestRefine && r_ < largest && m < 100 * m_prev && mid > lower[level] &&
            mid < x) {
            lower[level + 1] = lower[level];
            current[level + 1] = mid;
            ++level;
            continue;
        }
        if (m >= 100 * m_prev && level > 0) {
            --level;
            x = current[level];
            nr = roots_at(x);
            m = match(nr, &largest);
        }
        accept();
        if (x == 1) break;
        if (level == 0) {
            m_prev = kInfiniteCost;
            lower[0] = x;
            current[0] = x + kBaseStep > kLastStepFrom ? 1 : x + kBaseStep;
        } else {
            m_prev = m;
            --level;
            lower[level] = x;
        }
    }
    return pack();
}

} // namespace

int64_t root_locus_sort(const double* den, int32_t den_degree, const double* num,
                        int32_t num_degree, int64_t budget, double resolution,
                        const LocusWindow& window, int64_t room, double* out) {
    if (room < 1) return 0;
    const double* p = den;
    const double* q = num;
    int32_t a = den_degree, b = num_degree;
    if (num_degree > den_degree) {
        std::swap(p, q);
        std::swap(a, b);
    }
    const int64_t f = a > 0 ? (room - tracer_tail(a)) / a : 0;
    if (a <= 0 || f < 5) {
        out[0] = -1;
        return 1;
    }
    return Tracer(p, a, q, b, resolution, window, f, out).run(budget);
}

namespace {

// The automatic axes grow around the poles and the zeros, each found on a
// copy at `at` in the free part of the list (3n + 1 doubles, and the
// companion matrix's scratch when the iteration gives up).
void extend_with_roots(SubplotRecord* s, const double* c, int32_t n, double* at) {
    if (n < 1) return;
    std::copy(c, c + n + 1, at);
    double* re = at + n + 1;
    double* im = re + n;
    if (kern::poly_roots_iter(at, n, {re, im}, nullptr) ||
        kern::poly_roots_companion(c, n, {re, im}, im + n, nullptr))
        scale_extend(s, re, im, nullptr, n);
}

bool axis_from_view(const SubplotRecord* s, int axis, int32_t at_least) {
    return s != nullptr && (s->limit_state[axis] & ~kLimitPressBit) >= at_least;
}

// The visible range widened by 5 % on each side.
void widened(double lo, double hi, double* out_lo, double* out_hi) {
    *out_hi = hi + 0.05 * (hi - lo);
    *out_lo = lo - 0.05 * (*out_hi - lo);
}

// Pushes the list of branches, each a complex row.
int push_branches(EngineContext* ctx, const double* area) {
    int32_t branches = 0;
    for (const double* b = area; *b >= 0; b += 1 + 2 * int64_t(*b)) {
        const int32_t c = int32_t(*b);
        double *re = nullptr, *im = nullptr;
        if (int st = push_matrix(ctx, 1, c, &re, &im)) return st;
        std::copy(b + 1, b + 1 + c, re);
        std::copy(b + 1 + c, b + 1 + 2 * c, im);
        ++branches;
    }
    return push_list_or_struct(ctx, branches, false, nullptr, 0);
}

} // namespace

int rlocus_sampler(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system, bool,
                   double, int, const double*, int32_t, const PlotStyle* styles, double id,
                   int32_t index, SubplotRecord* subplot) {
    if (system->kind != 0) return ST_BAD_ARGUMENT;
    const int32_t dn = system->num_degree, dd = system->den_degree;
    // Without gain every root stays where it starts: no locus to trace.
    if (dn == 0 && system->num[0] == 0) return ST_ZERO_NUMERATOR;
    const int64_t a = std::max(dn, dd);
    if (!list_has_room(list, 4 * a + 11 + kern::poly_roots_companion_scratch(a)))
        return kPlotOverflow;
    // The branches start at the roots of the polynomial of higher degree;
    // where the root iteration cannot find them (a root of high
    // multiplicity), rounding scatters them and the branches' order.
    {
        const double* p = dn > dd ? system->num : system->den;
        double* c = list.data + *list.write_index;
        std::copy(p, p + a + 1, c);
        if (a > 0 && !kern::poly_roots_iter(c, a, {c + a + 1, c + 2 * a + 1}, nullptr))
            return ST_ACCURACY_LOST;
    }
    const bool plotting = nout < 1;
    // The branches are traced where the record keeps them, after its style.
    double* const area = list.data + *list.write_index + kRecordHeader + dl::Branches::fixed;
    const int64_t room =
        int64_t(list.capacity) - *list.write_index - kRecordHeader - dl::Branches::fixed;
    PlotStyle style;
    if (styles)
        style = styles[0];
    else
        init_plot_style(&style);

    if (plotting && subplot && !(axis_from_view(subplot, 0, 2) && axis_from_view(subplot, 1, 2))) {
        extend_with_roots(subplot, system->den, dd, area);
        extend_with_roots(subplot, system->num, dn, area);
        if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
    }

    LocusWindow w{-2, 2, -2, 2};
    double g = 0.1;
    if (axis_from_view(subplot, 0, 1)) {
        double lo = 0, hi = 0;
        scale_visible_x(subplot, &lo, &hi);
        widened(lo, hi, &w.x_min, &w.x_max);
        g += 10 / std::fabs(subplot->scale_x);
    }
    if (axis_from_view(subplot, 1, 1)) {
        double lo = 0, hi = 0;
        scale_visible_y(subplot, &lo, &hi);
        widened(lo, hi, &w.y_min, &w.y_max);
        g += 10 / std::fabs(subplot->scale_y);
    }
    const int64_t budget = room >= 1000 * a ? 500 * a : room / 2;
    const int64_t used =
        root_locus_sort(system->den, dd, system->num, dn, budget, 0.2 * g, w, room, area);

    if (!plotting) return push_branches(ctx, area);
    begin_plot_record(list, kOpBranches, id, double(index), int32_t(dl::Branches::fixed + used),
                      style, true);
    return 0;
}
