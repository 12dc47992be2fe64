// plotroots and erlocus. A row's records and the root finder's scratch are
// checked together, so a full list gets 10001 with nothing of the row
// written; the roots are computed in place of the roots record's payload,
// from the coefficients already stored (or from a copy, when the finder
// overwrites its input).
#include "graphics/commands/lti/root_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/kernels/roots.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/model/scales.h"

namespace {

// The roots record after its header: a line of the d roots, their real
// parts as x and imaginary parts as y.
int64_t roots_payload(int64_t d) {
    // Grows by one fixed-size entry per root, so a polynomial of degree 0 still gets the fixed
    // part with a count of zero points.
    return dl::Polyline::fixed + dl::rest_per<kOpPolyline> * d;
}

// The polynomial's d + 1 coefficients, real (and imaginary) parts.
int64_t poly_payload(int64_t d, bool complex) {
    // A complex polynomial stores more per coefficient than a real one, so the same degree needs a
    // larger record when im is given.
    const int64_t per = complex ? dl::rest_per<kOpPolyComplex> : dl::rest_per<kOpPolyReal>;
    return dl::Poly::fixed + per * (d + 1);
}

// Leading coefficients that are 0 in both parts, keeping the last one.
int32_t leading_zeros(const double* re, const double* im, int32_t count) {
    // Stops one short of count, so an all-zero row keeps its last coefficient and becomes degree
    // 0; e.g. [0, 0, 1, 2] gives k = 2, leaving 1, 2 of degree 1.
    int32_t k = 0;
    while (k + 1 < count && re[k] == 0 && (im == nullptr || im[k] == 0))
        ++k;
    return k;
}

} // namespace

int64_t plotroots_room(int32_t d, bool complex) {
    // Degree 0 has no roots to find, so no finder scratch is reserved.
    const int64_t scratch = d < 1     ? 0
                            : complex ? kern::poly_roots_companion_complex_scratch(d)
                                      : kern::poly_roots_companion_scratch(d);
    // Two headers: the polynomial record and the roots record that follows it.
    return 2 * kRecordHeader + poly_payload(d, complex) + roots_payload(d) + scratch;
}

int plotroots_plot(const ListView& list, const double* re, const double* im, int32_t d,
                   const PlotStyle& style, SubplotRecord* subplot, double id, int32_t index) {
    const bool complex = im != nullptr;
    // Returning here leaves write_index untouched, so rows already plotted stay.
    if (!list_has_room(list, plotroots_room(d, complex))) return kPlotOverflow;
    const int32_t at = *list.write_index;
    double* r = list.data + at;
    const int64_t n = poly_payload(d, complex);
    // Header slots: opcode, id, index, payload length.
    r[0] = complex ? kOpPolyComplex : kOpPolyReal;
    r[1] = id;
    r[2] = index;
    r[3] = double(n);
    double* p = r + kRecordHeader;
    p[dl::Poly::degree] = d;
    double* coefficients = p + dl::Poly::fixed;
    // std::copy returns the end; stepping back d + 1 gives the stored copy, which the finder then
    // reads instead of the caller's row.
    const double* c_re = std::copy(re, re + d + 1, coefficients) - (d + 1);
    const double* c_im =
        complex ? std::copy(im, im + d + 1, coefficients + d + 1) - (d + 1) : nullptr;
    *list.write_index = int32_t(at + kRecordHeader + n);

    double* roots =
        begin_plot_record(list, kOpPolyline, id, index, int32_t(roots_payload(d)), style, false);
    roots[dl::Polyline::count] = d;
    double* root_re = roots + dl::Polyline::fixed;
    double* root_im = root_re + d;
    // Lies past the roots record's payload but inside the room checked above, so the finder's
    // scratch is never part of a record.
    double* scratch = root_im + d;
    bool found = true;
    // With d = 0, found stays true and an empty roots record is kept.
    if (d >= 1)
        found = complex ? kern::poly_roots_companion_complex({c_re, c_im}, d, {root_re, root_im},
                                                             scratch)
                        : kern::poly_roots_companion(c_re, d, {root_re, root_im}, scratch, nullptr);
    if (!found) {
        *list.write_index = at;
        return ST_NO_CONVERGENCE;
    }
    if (subplot) {
        scale_extend(subplot, root_re, root_im, nullptr, d);
        if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
    }
    return 0;
}

int plotroots_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                     const PlotStyle* default_style) {
    PlotStyle base;
    if (default_style)
        base = *default_style;
    else
        init_plot_style(&base);
    // Set before the arguments are read: by default the roots are drawn as x markers with no line.
    base.line_style = 0;
    base.marker = 'x';
    double id = -1;
    PlotStyles styles;
    if (int st = take_plot_args(ctx, &nin, &id, &styles, &base)) return st;
    if (nin > 3) return ST_TOO_MANY_INPUTS;
    if (nin < 1) return ST_TOO_FEW_INPUTS;
    // A third input is the id on top; popping it leaves an optional style on top for the next
    // step.
    if (nin == 3) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (nin == 2)
        if (int st = read_top_style(ctx, &styles)) return st;

    int32_t rows = 0, cols = 0;
    double *re = nullptr, *im = nullptr;
    if (int st = arg_get_matrix(ctx, nin - 1, &rows, &cols, &re, &im)) return st;
    // One column is a constant with no roots; no rows means nothing to draw. Either way the inputs
    // are just dropped.
    if (cols <= 1 || rows == 0) return stack_drop_below(ctx, 0, nin);

    for (int32_t i = 0; i < rows; ++i) {
        const double* row_re = re + int64_t(i) * cols;
        const double* row_im = im ? im + int64_t(i) * cols : nullptr;
        const int32_t k = leading_zeros(row_re, row_im, cols);
        const int32_t d = cols - 1 - k;
        // Only the first write of the list is opened here, sized for the first row; later rows are
        // checked by plotroots_plot.
        if (*list.write_index == 0) {
            bool fresh = false;
            if (int st = list_begin_write(list, plotroots_room(d, im != nullptr), &fresh))
                return st;
            if (fresh) scale_reset_limits(subplot, false);
        }
        // Rows are numbered from 1 in the records' index slot.
        if (int st = plotroots_plot(list, row_re + k, row_im ? row_im + k : nullptr, d,
                                    styles.of(i), subplot, id, i + 1))
            return st;
    }
    return stack_drop_below(ctx, 0, nin);
}

uint8_t erlocus_colour_byte(double c) {
    const double v = 255 * c;
    // Written as !(v > 0) so NaN as well as negatives gives 0; e.g. 0.5 gives 127.5, truncated to
    // 127.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);
}

namespace {

int get_real_matrix(EngineContext* ctx, int position, int32_t* rows, int32_t* cols, double** re) {
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, position, rows, cols, re, &im)) return st;
    // The matrix is read first, then a complex one is refused.
    return im != nullptr ? ST_WRONG_TYPE : 0;
}

} // namespace

int erlocus_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (nin != 2 && nin != 4) return ST_TOO_MANY_INPUTS;
    int64_t d = 0;
    double* levels = nullptr;
    double* colours = nullptr;
    // The colours are d rows of three components; the levels must be a vector of the same d
    // entries.
    if (nin == 4) {
        int32_t rows = 0, cols = 0;
        if (int st = get_real_matrix(ctx, 0, &rows, &cols, &colours)) return st;
        if (cols != 3 || rows < 1) return ST_BAD_SIZE;
        d = rows;
        if (int st = get_real_matrix(ctx, 1, &rows, &cols, &levels)) return st;
        if (rows != 1 && cols != 1) return ST_NON_VECTOR;
        if (int64_t(rows) * cols != d) return ST_INCOMPATIBLE_SIZE;
    }
    int32_t m = 0, cols = 0, p_rows = 0, p_cols = 0;
    double *cov = nullptr, *p = nullptr;
    if (int st = get_real_matrix(ctx, nin - 2, &m, &cols, &cov)) return st;
    // An empty covariance is accepted only with a p of at most one column, in which case nothing
    // is drawn.
    if (m == 0) {
        if (int st = get_real_matrix(ctx, nin - 1, &p_rows, &p_cols, &p)) return st;
        if (p_cols < 2) return stack_drop_below(ctx, 0, nin);
        return ST_INCOMPATIBLE_SIZE;
    }
    if (cols != m) return ST_INCOMPATIBLE_SIZE;
    if (int st = get_real_matrix(ctx, nin - 1, &p_rows, &p_cols, &p)) return st;
    // p holds m + 1 coefficients, one more than the covariance's side.
    if (p_rows != 1) return ST_NON_ROW_VECTOR;
    if (p_cols != m + 1) return ST_INCOMPATIBLE_SIZE;

    // The record, then a copy of p and its roots.
    const int64_t h = (3 * d + 7) / 8;
    // Held as int64_t so mm * mm is not computed in 32 bits.
    const int64_t mm = m;
    // p, the covariance, d, the levels, the colour bytes.
    const int64_t n = dl::Erlocus::fixed + (mm + 1) + mm * mm + 1 + d + h;
    // Beyond the record, room for a copy of p and its m real and m imaginary roots.
    const int64_t need = kRecordHeader + n + (mm + 1) + 2 * mm;
    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);

    double* q = append_header(list, kOpErlocus, n);
    q[2 - kRecordHeader] = 1; // the index; the id stays -1
    q[dl::Erlocus::degree] = m;
    q = std::copy(p, p + m + 1, q + dl::Erlocus::fixed);
    q = std::copy(cov, cov + mm * mm, q);
    *q++ = double(d);
    for (int64_t i = 0; i < d; ++i)
        *q++ = levels[i] * levels[i];
    // Zeroed first so the padding bytes after the 3d colours are 0.
    std::fill(q, q + h, 0.0);
    auto* bytes = reinterpret_cast<uint8_t*>(q);
    for (int64_t k = 0; k < 3 * d; ++k) {
        const uint8_t b = erlocus_colour_byte(colours[k]);
        std::memcpy(bytes + k, &b, 1);
    }

    // The copy and roots sit after the record's end, inside need but outside n, so they are not
    // kept in the list.
    double* copy = q + h;
    double* root_re = copy + m + 1;
    double* root_im = root_re + m;
    std::copy(p, p + m + 1, copy);
    const int32_t lead = leading_zeros(copy, nullptr, m + 1);
    const int32_t degree = m - lead;
    // Without a subplot no roots are computed; if the iteration fails the axes are not extended,
    // but the record stays.
    if (subplot && kern::poly_roots_iter(copy + lead, degree, {root_re, root_im}, nullptr))
        scale_extend(subplot, root_re, root_im, nullptr, degree);
    return stack_drop_below(ctx, 0, nin);
}
