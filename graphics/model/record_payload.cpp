// The check of a payload against its row of the table: the switch over the
// opcodes comes from the rows, the shapes of their own are written out
// below. Every sum is taken in 64 bits, so a huge count from a restored
// list cannot wrap past n.
#include "graphics/model/record_payload.h"

namespace {

// The fields of each layout cover its fixed part once, from position 0.
constexpr bool fields_tile(PayloadLayout layout) {
    uint64_t covered = 0;
    for (const PayloadField& f : kPayloadFields) {
        if (f.layout != layout) continue;
        for (int32_t k = f.at; k < f.at + payload_kind_width(f.kind); ++k) {
            if (k < 0 || k >= 64 || ((covered >> k) & 1)) return false;
            covered |= uint64_t(1) << k;
        }
    }
    return covered == (uint64_t(1) << payload_fixed_size(layout)) - 1;
}

#define DL_OPCODE(name, value, what, layout, rest, by, per)
#define DL_LAYOUT(layout)                                                                          \
    static_assert(fields_tile(PayloadLayout::layout), #layout ": fields with a gap or an "         \
                                                              "overlap");
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE

// `per` arrays of the count at `count_at` after the fixed part.
bool arrays_fit(const ListRecord& r, int32_t fixed, int32_t count_at, int64_t per) {
    int32_t count = 0;
    return r.n >= fixed && payload_count(r, count_at, &count) && per * count <= r.n - fixed;
}

// The bytes of the length at `length_at` after the fixed part.
bool text_fits(const ListRecord& r, int32_t fixed, int32_t length_at) {
    int32_t length = 0;
    return r.n >= fixed && payload_count(r, length_at, &length) &&
           length <= 8 * int64_t(r.n - fixed);
}

// `per` arrays of the count at `count_at`, then a text's length and bytes.
bool arrays_text_fit(const ListRecord& r, int32_t fixed, int32_t count_at, int64_t per) {
    int32_t count = 0, length = 0;
    if (r.n < fixed || !payload_count(r, count_at, &count)) return false;
    const int64_t at = fixed + per * count;
    return at < r.n && payload_text_length(r, int32_t(at), &length);
}

// A numerator and a denominator, each one more coefficient than its degree.
bool coefficients_fit(const ListRecord& r, int32_t fixed, int32_t num_at, int32_t den_at) {
    int32_t p = 0, q = 0;
    return r.n >= fixed && payload_count(r, num_at, &p) && payload_count(r, den_at, &q) &&
           int64_t(p) + q + 2 <= r.n - fixed;
}

// A, B, C and D of a state space; one input unless `inputs_at` gives them.
bool state_space_fits(const ListRecord& r, int32_t fixed, int32_t states_at, int32_t outputs_at,
                      int32_t inputs_at) {
    int32_t nx = 0, ny = 0, nu = 1;
    if (r.n < fixed || !payload_count(r, states_at, &nx) || !payload_count(r, outputs_at, &ny))
        return false;
    if (inputs_at >= 0 && !payload_count(r, inputs_at, &nu)) return false;
    // Four products of counts below 2^31 stay below 2^64.
    const uint64_t x = uint64_t(nx), y = uint64_t(ny), u = uint64_t(nu);
    return x * x + x * u + y * x + y * u <= uint64_t(r.n - fixed);
}

// A, C and x0 of an initial-condition response.
bool initial_fits(const ListRecord& r, int32_t fixed, int32_t states_at, int32_t outputs_at) {
    int32_t nx = 0, ny = 0;
    if (r.n < fixed || !payload_count(r, states_at, &nx) || !payload_count(r, outputs_at, &ny))
        return false;
    const int64_t x = nx, y = ny;
    return x * x + y * x + x <= r.n - fixed;
}

} // namespace

#define DL_FITS_Nothing(layout, by, per) r.n >= dl::layout::fixed
#define DL_FITS_Doubles(layout, by, per) r.n >= dl::layout::fixed
#define DL_FITS_Arrays(layout, by, per) arrays_fit(r, dl::layout::fixed, dl::layout::by, per)
#define DL_FITS_Text(layout, by, per) text_fits(r, dl::layout::fixed, dl::layout::by)
#define DL_FITS_ArraysText(layout, by, per)                                                        \
    arrays_text_fit(r, dl::layout::fixed, dl::layout::by, per)
#define DL_FITS_Checked(layout, by, per) dl::layout::fits(r)

bool payload_fits(const ListRecord& r) {
    switch (r.opcode) {
#define DL_OPCODE(name, value, what, layout, rest, by, per)                                        \
    case value:                                                                                    \
        return DL_FITS_##rest(layout, by, per);
#define DL_LAYOUT(layout)
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
    default:
        return true;
    }
}

int32_t first_unfit_record(const double* data, int32_t used, int32_t position) {
    ListReader reader(data, used, position);
    ListRecord r;
    while (reader.next(&r))
        if (!payload_fits(r)) return r.position;
    return reader.corrupt() ? reader.corrupt_at() : -1;
}

// The kind is one of 0 to 3; with intervals a third array, the bases.
bool dl::Bars::fits(const ListRecord& r) {
    if (r.n < fixed) return false;
    const double k = r.payload[kind];
    if (!(k == 0 || k == 1 || k == 2 || k == 3)) return false;
    return arrays_fit(r, fixed, count, (uint32_t(k) & intervals) ? 3 : 2);
}

int64_t dl::Image::sample_doubles(int64_t samples, bool rgb_planes, bool wide) {
    return (samples * (rgb_planes ? 3 : 1) * (wide ? 2 : 1) + 7) / 8;
}

int64_t dl::Image::mask_doubles(int64_t samples) {
    return (samples + 63) / 64;
}

// The samples of every plane, a byte each (two in ImageRgb records), and
// the mask's bits when the flags say there is one.
bool dl::Image::fits(const ListRecord& r) {
    int32_t bits = 0, r_rows = 0, r_columns = 0;
    if (r.n < fixed || !double_is_i32(r.payload[flags], &bits) ||
        !payload_count(r, rows, &r_rows) || !payload_count(r, columns, &r_columns))
        return false;
    const int64_t samples = int64_t(r_rows) * r_columns;
    const int64_t need = sample_doubles(samples, (bits & rgb) != 0, r.opcode == kOpImageRgb) +
                         ((bits & masked) ? mask_doubles(samples) : 0);
    return need <= int64_t(r.n) - fixed;
}

// x as the flags give it (none, a value a column, a value a corner), y
// likewise by rows, then a value a corner.
bool dl::Pcolor::fits(const ListRecord& r) {
    int32_t bits = 0, m = 0, k = 0;
    if (r.n < fixed || !double_is_i32(r.payload[flags], &bits) || !payload_count(r, rows, &m) ||
        !payload_count(r, columns, &k))
        return false;
    const int64_t corners = int64_t(m) * k;
    // Three such products could pass int64: the values alone must fit.
    if (corners > int64_t(r.n) - fixed) return false;
    const int64_t xs = (bits & x_matrix) ? corners : (bits & x_vector) ? k : 0;
    const int64_t ys = (bits & y_matrix) ? corners : (bits & y_vector) ? m : 0;
    return xs + ys + corners <= int64_t(r.n) - fixed;
}

// The coordinates, the colour data or the z range, the polygon count P,
// then the P x per vertex numbers, two a double, and a spare int when
// their count is even.
bool dl::Polygons3::fits(const ListRecord& r) {
    uint32_t bits = 0;
    int32_t p = 0, m = 0, count = 0;
    if (r.n < fixed || !double_is_u32(r.payload[flags], &bits) || !payload_count(r, per, &p) ||
        !payload_count(r, vertices, &m))
        return false;
    const int64_t per_vertex = (bits & rgb) ? 3 : (bits & values) ? 1 : 0;
    const int64_t colours = per_vertex * ((bits & one_colour) ? 1 : m);
    const int64_t at = fixed + 3 * int64_t(m) + colours + ((bits & height) ? 2 : 0);
    if (at >= r.n || !payload_count(r, int32_t(at), &count)) return false;
    return at + 1 + (int64_t(count) * p) / 2 + 1 <= r.n;
}

bool dl::Tf::fits(const ListRecord& r) {
    return coefficients_fit(r, fixed, num_degree, den_degree);
}

bool dl::TfSampled::fits(const ListRecord& r) {
    return coefficients_fit(r, fixed, num_degree, den_degree);
}

bool dl::Ss::fits(const ListRecord& r) {
    return state_space_fits(r, fixed, states, outputs, -1);
}

bool dl::SsSampled::fits(const ListRecord& r) {
    return state_space_fits(r, fixed, states, outputs, -1);
}

bool dl::SsInputs::fits(const ListRecord& r) {
    return state_space_fits(r, fixed, states, outputs, inputs);
}

bool dl::SsInputsSampled::fits(const ListRecord& r) {
    return state_space_fits(r, fixed, states, outputs, inputs);
}

bool dl::Initial::fits(const ListRecord& r) {
    return initial_fits(r, fixed, states, outputs);
}

bool dl::InitialSampled::fits(const ListRecord& r) {
    return initial_fits(r, fixed, states, outputs);
}

// degree + 1 coefficients, real (opcode 45) or complex.
bool dl::Poly::fits(const ListRecord& r) {
    int32_t d = 0;
    const int64_t per = r.opcode == kOpPolyComplex ? 2 : 1;
    return r.n >= fixed && payload_count(r, degree, &d) && per * (int64_t(d) + 1) <= r.n - fixed;
}

// p (m + 1), the covariance (m x m), d, the d levels and 3 d colour bytes,
// exactly n; m at least 1.
bool dl::Erlocus::fits(const ListRecord& r) {
    int32_t m = 0, d = 0;
    if (!payload_count(r, degree, &m) || m < 1) return false;
    const int64_t mm = m;
    const int64_t at_d = fixed + 1 + mm + mm * mm;
    if (at_d >= r.n || !payload_count(r, int32_t(at_d), &d)) return false;
    const int64_t colour_doubles = (3 * int64_t(d) + 7) / 8;
    return at_d + 1 + d + colour_doubles == r.n;
}

// The entries' long styles, then the text.
bool dl::Legend::fits(const ListRecord& r) {
    int32_t count = 0, bytes = 0;
    return r.n >= fixed && payload_count(r, entries, &count) && payload_count(r, length, &bytes) &&
           fixed + kLongStyleSize * int64_t(count) + (int64_t(bytes) + 7) / 8 <= r.n;
}

// c positions, d and d positions, the labels' length and bytes.
bool dl::Ticks::fits(const ListRecord& r) {
    int32_t c = 0, d = 0, bytes = 0;
    if (r.n < fixed || !payload_count(r, count, &c) || c > doubles_after(r, count)) return false;
    const int32_t at_second = fixed + c;
    if (!payload_count(r, at_second, &d) || d > doubles_after(r, at_second)) return false;
    return payload_text_length(r, at_second + 1 + d, &bytes);
}

// The label's bytes, then the items'.
bool dl::PopupMenu::fits(const ListRecord& r) {
    int32_t label = 0, items = 0;
    return r.n >= fixed && payload_count(r, label_length, &label) &&
           payload_count(r, items_length, &items) &&
           int64_t(label) + items <= 8 * int64_t(r.n - fixed);
}
