// The tick-step rule and the logarithmic tables.
#include "graphics/render/axes/ticks.h"

#include <cmath>

const double kLogTableDecade[2] = {1, -10};
const double kLogTableWhole[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -10};

namespace {

// Written as decimals so that each entry is the double nearest to it: an
// entry summed from its step (1 + 14 x 0.2) would label 3.8000000000000003.
const double kEveryMillion[] = {1, -1000000};
const double kEvery100000[] = {1, -100000};
const double kEvery10000[] = {1, -10000};
const double kEvery1000[] = {1, -1000};
const double kEvery100[] = {1, -100};
const double kOneTwoFive[] = {1, 2, 5, -10};
const double kEvens[] = {1, 2, 4, 6, 8, -10};
const double kWholeButSeven[] = {1, 2, 3, 4, 5, 6, 8, -10};
const double kHalves[] = {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, -10};
const double kFifthsToThree[] = {
    1, 1.2, 1.4, 1.6, 1.8, 2,   2.2, 2.4, 2.6, 2.8, //
    3, 3.5, 4,   4.5, 5,   5.5, 6,   6.5, 7,   8,   9, -10,
};
const double kFifthsToFour[] = {
    1, 1.2, 1.4, 1.6, 1.8, 2,   2.2, 2.4, 2.6, 2.8, 3, 3.2, 3.4, 3.6, 3.8, //
    4, 4.5, 5,   5.5, 6,   6.5, 7,   7.5, 8,   8.5, 9, 9.5, -10,
};
const double kTenthsAndFifths[] = {
    1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, //
    2, 2.2, 2.4, 2.6, 2.8, 3,   3.2, 3.4, 3.6, 3.8, //
    4, 4.2, 4.4, 4.6, 4.8, 5,   5.2, 5.4, 5.6, 5.8, //
    6, 6.2, 6.4, 6.6, 6.8, 7,   7.2, 7.4, 7.6, 7.8, //
    8, 8.2, 8.4, 8.6, 8.8, 9,   9.2, 9.4, 9.6, 9.8, -10,
};

} // namespace

const double* const kLogTickSequence[] = {
    kEveryMillion,   kEvery100000,     kEvery10000, kEvery1000,     kEvery100,
    kLogTableDecade, kOneTwoFive,      kEvens,      kLogTableWhole, kHalves,
    kFifthsToFour,   kTenthsAndFifths, nullptr,
};

const double* const kLogLabelSequence[] = {
    kEveryMillion,   kEvery100000,   kEvery10000,   kEvery1000,       kEvery100,
    kLogTableDecade, kOneTwoFive,    kEvens,        kWholeButSeven,   kLogTableWhole,
    kHalves,         kFifthsToThree, kFifthsToFour, kTenthsAndFifths, nullptr,
};

namespace {

// 10^k: exact up to 10^22, and for negative k the correctly rounded
// quotient, so that 10^-8 is the double written 1e-8 (ten divisions by 10
// from 1 drift above it).
double power_of_ten(int k) {
    const int n = k < 0 ? -k : k;
    if (n > 22) return std::pow(10.0, k);
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return k < 0 ? 1 / p : p;
}

double ceil_to(double a, double step) {
    return std::ceil(a / step) * step;
}

// The tables of a sequence that pass the ratio: from the second on, each
// entry at least r times the one before it (a terminator -k counts as k,
// the next decade's 1). Stops at the first pair that does not.
struct SequenceChoice {
    const double* finest; // the last table that passed whole (the first when none)
    bool whole;           // every entry of the passed tables a whole number
};

SequenceChoice walk_sequence(const double* const* seq, double r) {
    SequenceChoice c{seq[0], true};
    for (int32_t k = 1; seq[k] != nullptr; ++k) {
        const double* p = seq[k];
        bool whole = c.whole;
        double previous = *p;
        for (;;) {
            if (previous != std::floor(previous)) whole = false;
            const double entry = *++p;
            if (std::fabs(entry / previous) < r) return c;
            if (entry < 0) break;
            previous = entry;
        }
        c = SequenceChoice{seq[k], whole};
    }
    return c;
}

// The first label candidate that stays within [a, c), or none.
bool label_fits(double a, double c, double first, double step) {
    return a <= first && first + step < c;
}

// The label step and first label of choose_ticks, given the decade, the
// major and minor steps.
void choose_labels(double a, double c, double e, double d0, TickChoice* out) {
    const double big = out->major_step, m = out->minor_step;
    struct Candidate {
        bool tried;
        double step, first;
    };
    const bool finer = big / 10 >= m;
    const Candidate candidates[6] = {
        {e <= m, m, out->first_minor},
        {finer && big / 10 >= e, big / 10, std::ceil(10 * a / big) * big / 10},
        {finer && big / 5 >= e, big / 5, std::ceil(5 * a / big) * big / 5},
        {finer && big / 2 >= e, big / 2, std::ceil(2 * a / big) * big / 2},
        {e <= big, big, out->first_major},
        {2 * big >= e, 2 * big, ceil_to(a, 2 * big)},
    };
    for (const Candidate& k : candidates) {
        if (k.tried && label_fits(a, c, k.first, k.step)) {
            out->label_step = k.step;
            out->first_label = k.first;
            return;
        }
    }
    // Coarse to fine: the first step whose next finer one would crowd, or
    // that fits.
    const double d = 10 * d0;
    const double divisors[4] = {1, 2, 5, 10};
    const double next_finer[4] = {2, 5, 10, 20};
    double q = d / 20, first = std::ceil(20 * a / d) * d / 20;
    for (int i = 0; i < 4; ++i) {
        const double k = divisors[i];
        const double step = d / k, at = std::ceil(k * a / d) * d / k;
        if (d / next_finer[i] < e || label_fits(a, c, at, step)) {
            q = step;
            first = at;
            break;
        }
    }
    if (q < e) {
        // Labels this close would overlap: show one at most.
        out->label_step = 10 * d;
        out->first_label = first <= c && c <= first + q ? first : first + q;
    } else {
        out->label_step = q;
        out->first_label = first;
    }
}

// The labels a step shows from its first label while below c.
double labels_shown(double a, double c, double step) {
    const double first = std::ceil(a / step) * step;
    return first < c ? std::floor((c - first) / step * (1 - 1e-12)) + 1 : 0;
}

// A step that shows a single label leaves the axis unreadable: the largest
// step of 1, 2 or 5 times a power of ten below it that shows two, when its
// labels keep at least half the smallest label distance apart.
void show_two_labels(double a, double c, double e, TickChoice* out) {
    if (labels_shown(a, c, out->label_step) >= 2) return;
    const double nice[3] = {5, 2, 1};
    double decade = power_of_ten_below(out->label_step);
    for (int i = 0; i < 12; ++i, decade /= 10) {
        for (double k : nice) {
            const double q = k * decade;
            if (!(q < out->label_step)) continue;
            if (q < e / 2) return;
            if (labels_shown(a, c, q) >= 2) {
                out->label_step = q;
                out->first_label = std::ceil(a / q) * q;
                return;
            }
        }
    }
}

} // namespace

double power_of_ten_below(double x) {
    if (!(x > 0) || !std::isfinite(x)) return x;
    int k = int(std::floor(std::log10(x)));
    for (int i = 0; i < 4 && power_of_ten(k) > x; ++i)
        --k;
    for (int i = 0; i < 4 && power_of_ten(k + 1) <= x; ++i)
        ++k;
    return power_of_ten(k);
}

int64_t tick_budget(double length) {
    double a = std::fabs(length);
    if (!(a < 1e6)) a = 1e6;
    return int64_t(a) + 2;
}

bool too_narrow(double lo, double hi) {
    const double d = std::fabs(hi - lo);
    return !(d > kNarrowestTickRange * std::fmax(std::fabs(lo), std::fabs(hi))) ||
           !(d >= kNarrowestTickSpan);
}

bool choose_ticks(double lo, double hi, double label_limit, double min_tick, double min_label,
                  bool labels, TickChoice* out) {
    const double d = hi - lo;
    if (std::isnan(d) || too_narrow(lo, hi) || std::fabs(d) > 1e18) {
        const double mid = std::isnan(d) ? 1 : (lo + hi) / 2;
        out->first_minor = out->first_major = mid;
        out->major_step = out->minor_step = 1;
        if (labels) {
            out->first_label = mid;
            out->label_step = 1;
        }
        return false;
    }
    const double a = lo < hi ? lo : hi, b = lo < hi ? hi : lo;
    const double s = min_tick;
    const double d0 = power_of_ten_below(b - a);
    const double f = ceil_to(a, d0);
    if (a <= f && f < b) {
        out->major_step = d0 < s ? 10 * d0 : d0;
        out->first_major = f;
    } else {
        out->major_step = d0 / 10;
        out->first_major = ceil_to(a, out->major_step);
    }
    const double big = out->major_step;
    const double divisors[5] = {50, 20, 10, 5, 2};
    out->minor_step = big;
    for (double k : divisors) {
        if (big > k * s) {
            out->minor_step = big / k;
            break;
        }
    }
    out->first_minor = ceil_to(a, out->minor_step);
    if (labels) {
        choose_labels(a, label_limit, min_label, d0, out);
        show_two_labels(a, label_limit, min_label, out);
    }
    return true;
}

bool choose_log_ticks(double lo, double hi, double r, double t, LogTicks* out) {
    out->minor = out->major = out->label = kLogTableDecade;
    const double low = lo < hi ? lo : hi;
    if (std::isnan(hi - lo)) {
        out->base = 1;
        return false;
    }
    if (too_narrow(lo, hi)) {
        out->base = lo;
        return false;
    }
    // A tick factor <= 0 gives values no power of ten lies below.
    if (!(low > 0) || !std::isfinite(low)) {
        out->base = low;
        return false;
    }
    out->base = power_of_ten_below(low);
    const SequenceChoice ticks = walk_sequence(kLogTickSequence, r);
    out->minor = ticks.finest;
    out->major = ticks.finest == kLogTickSequence[0] ? ticks.finest
                 : ticks.whole                       ? kLogTableDecade
                                                     : kLogTableWhole;
    out->label = walk_sequence(kLogLabelSequence, t).finest;
    return true;
}
