// The subplot settings. Where a call replaces more than one argument in
// place (texts encoded for the record, styles read into scratch), the room
// of every replacement is asked for first: a growth status then leaves the
// arguments as they were, and the call runs again after the block grew.
// The records' room tests of altscale, ticks and tickformat keep a margin
// of a few doubles; the legend's is exact.
#include "graphics/commands/settings/subplot_settings.h"

#include <algorithm>
#include <cstring>

#include "formats/tex/tex.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

// Doubles holding L text bytes, 8 to a double.
int64_t text_doubles(int64_t length) {
    return (length + 7) / 8;
}

// Copies the text into the doubles from `out`, the last one's spare bytes
// zero.
void put_text(double* out, const char* text, int32_t length) {
    if (length <= 0) return;
    const int64_t n = text_doubles(length);
    out[n - 1] = 0;
    std::memcpy(out, text, size_t(length));
}

// Data units that encoding a text of n units may take as a uint8 row: at
// most four bytes a unit, and the row's header.
int64_t encoded_units(int64_t n) {
    return text_doubles(4 * n) + 4;
}

// The room the texts at the positions take once encoded, asked for before
// the first is replaced; 46 when one is not text.
int room_for_texts(EngineContext* ctx, const int* positions, int n, int64_t extra_units) {
    int64_t units = extra_units;
    for (int i = 0; i < n; ++i) {
        uint16_t* u = nullptr;
        int32_t count = 0;
        if (!value_is_char(ctx, positions[i])) return ST_WRONG_TYPE;
        if (int st = arg_get_string16(ctx, positions[i], &u, &count)) return st;
        units += encoded_units(count);
    }
    return stack_check_room(ctx, n + 1, units);
}

// The start record on an empty list, with the limits reset after it, and
// then room for `need` more doubles.
int begin_record(SubplotRecord* s, const ListView& list, int64_t need) {
    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(s, false);
    return 0;
}

// Room for the one value a call leaves, asked for before it changes
// anything, so that a growth status lets it run again from the start.
int room_for_result(EngineContext* ctx) {
    return stack_check_room(ctx, 1, 8);
}

// Removes the inputs of a call that gives nothing back; a displayed
// statement takes the no-value result in their place.
int leave_nothing(EngineContext* ctx, int nargin, int nargout) {
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return stack_drop_below(ctx, 0, nargin);
}

// Pushes the 1-by-3 row v.
int push_row3(EngineContext* ctx, const double* v) {
    double* re = nullptr;
    if (int st = push_matrix(ctx, 1, 3, &re, nullptr)) return st;
    std::copy(v, v + 3, re);
    return 0;
}

// The output of daspect and scalefactor: the row when asked for, or in a
// displayed statement without input.
int leave_row3(EngineContext* ctx, int nargin, int nargout, const double* v) {
    if (nargout > 0 || (nargout < 0 && nargin == 0)) {
        if (int st = push_row3(ctx, v)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return leave_nothing(ctx, nargin, nargout);
}

// --- scale -------------------------------------------------------------------

struct ScaleKind {
    const char* name;
    uint32_t flags;
    int32_t keep; // the flags a later call leaves as the user set them
};
constexpr ScaleKind kScaleKinds[] = {
    {"equal", 0x40, 0},   {"pixel", 0x200, 0},  {"linlin", 0, 0},      {"linlog", 0x2, 0x2},
    {"loglin", 0x1, 0x1}, {"loglog", 0x3, 0x3}, {"lindb", 0x10, 0x12}, {"logdb", 0x11, 0x13},
};

const ScaleKind* find_scale_kind(const uint16_t* u, int32_t n) {
    for (const ScaleKind& k : kScaleKinds)
        if (units_are(u, n, k.name)) return &k;
    return nullptr;
}

// Bits of the numeric kind and keep codes, and the scale flags they give.
struct CodeBit {
    uint64_t code;
    uint32_t flag;
};
constexpr CodeBit kKindCode[] = {
    {0x1, 0x1}, {0x40, 0x2}, {0x80, 0x10}, {0x1000, 0x40}, {0x400000, 0x200},
};
constexpr CodeBit kKeepCode[] = {{0x1, 0x1}, {0x40, 0x2}, {0x80, 0x10}};

template <size_t N> uint32_t flags_of_code(uint64_t code, const CodeBit (&table)[N]) {
    uint32_t flags = 0;
    for (const CodeBit& b : table)
        if (code & b.code) flags |= b.flag;
    return flags;
}

struct ScaleRequest {
    uint32_t flags = 0;
    int32_t keep = 0;
    bool kind = false; // a kind name or code was given
    bool lock = false;
    int32_t count = 0; // values of the limit vector; 0 without one
    double limits[6] = {};
};

// "lock", a kind name, "name/set" (keep nothing) or "name/lname" (the
// second name's keep).
int read_scale_text(EngineContext* ctx, int position, ScaleRequest* r) {
    uint16_t* u = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, position, &u, &n)) return st;
    if (units_are(u, n, "lock")) {
        r->lock = true;
        return 0;
    }
    int32_t slash = 0;
    while (slash < n && u[slash] != '/')
        ++slash;
    const ScaleKind* kind = find_scale_kind(u, slash);
    if (kind == nullptr) return ST_UNKNOWN_OPTION;
    r->kind = true;
    r->flags = kind->flags;
    r->keep = kind->keep;
    if (slash == n) return 0;
    const uint16_t* second = u + slash + 1;
    const int32_t m = n - slash - 1;
    if (units_are(second, m, "set")) {
        r->keep = 0;
        return 0;
    }
    const ScaleKind* other = m > 0 && second[0] == 'l' ? find_scale_kind(second, m) : nullptr;
    if (other == nullptr) return ST_UNKNOWN_OPTION;
    r->keep = other->keep;
    return 0;
}

// Reads every input before anything changes: texts, a kind code first, a
// keep code second, and a limit vector last.
int read_scale_inputs(EngineContext* ctx, int nargin, ScaleRequest* r) {
    for (int i = 0; i < nargin; ++i) {
        const int position = input_at(nargin, i);
        if (value_is_char(ctx, position)) {
            if (int st = read_scale_text(ctx, position, r)) return st;
            continue;
        }
        RealValues v;
        if (int st = get_real_values(ctx, position, &v)) return as_overload(st);
        if (v.count == 1) {
            int64_t code = 0;
            if (i > 1 || !double_to_i64(v.v[0], &code)) return ST_BAD_ARGUMENT;
            r->kind = true;
            if (i == 0)
                r->flags = flags_of_code(uint64_t(code), kKindCode);
            else
                r->keep = int32_t(flags_of_code(uint64_t(code), kKeepCode));
            continue;
        }
        if (i != nargin - 1 || (v.count != 2 && v.count != 4 && v.count != 6))
            return ST_BAD_ARGUMENT;
        r->count = int32_t(v.count);
        std::copy(v.v, v.v + v.count, r->limits);
    }
    return 0;
}

// The limits given with "lock" differ from those of axes the user fixed.
bool user_fixed_others(const SubplotRecord* s, const ScaleRequest& r) {
    const bool fixed = r.count == 2 ? s->limit_state[0] >= kLimitFixed : scale_both_fixed(s);
    if (!fixed) return false;
    const int y = r.count == 4 && s->alt_selected ? 3 : 1;
    const int axes[3] = {0, y, 2};
    for (int k = 0; k < r.count / 2; ++k)
        if (r.limits[2 * k] != s->limit_min[axes[k]] ||
            r.limits[2 * k + 1] != s->limit_max[axes[k]])
            return true;
    return false;
}

// A call that names no kind leaves the kind and its keep mask as they are.
void set_scale_kind(SubplotRecord* s, const ScaleRequest& r) {
    if (r.kind) scale_set_flags(s, r.flags, r.keep);
}

void apply_scale_limits(SubplotRecord* s, const ScaleRequest& r) {
    const double* v = r.limits;
    const double y0 = r.count >= 4 ? v[2] : 0, y1 = r.count >= 4 ? v[3] : 0;
    if (r.lock) {
        if (user_fixed_others(s, r)) return;
        scale_lock_all(s);
        if (r.count == 6) {
            s->is_3d = 1;
            scale_set_fixed_limits(s, v[0], v[1], v[2], v[3], v[4], v[5]);
        } else {
            scale_set_limits(s, v[0], v[1], y0, y1);
        }
        return;
    }
    if (r.count == 6) {
        set_scale_kind(s, r);
        s->is_3d = 1;
        scale_set_auto_limits(s, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (s->is_3d) {
        scale_set_limits(s, v[0], v[1], y0, y1);
    } else {
        set_scale_kind(s, r);
        scale_set_auto_limits(s, v[0], v[1], y0, y1, 0, 0);
    }
}

// "db", "log" or "lin" for x, then for y.
int push_scale_kind(EngineContext* ctx, const SubplotRecord* s) {
    const uint32_t f = s->scale_flags;
    const char* x = (f & 0x8) ? "db" : (f & 0x1) ? "log" : "lin";
    const char* y = (f & 0x10) ? "db" : (f & 0x2) ? "log" : "lin";
    char text[6];
    const size_t nx = std::strlen(x), ny = std::strlen(y);
    std::memcpy(text, x, nx);
    std::memcpy(text + nx, y, ny);
    return push_string_bytes(ctx, int32_t(nx + ny), text);
}

// The 3-D limits, or the visible ranges of the axes whose limits were
// given (0, 2 or 4 values).
int push_scale_limits(EngineContext* ctx, const SubplotRecord* s) {
    double v[6];
    int32_t n = 0;
    if (s->is_3d) {
        scale_get_limits(s, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        n = 6;
    } else {
        if (s->limit_state[0] >= kLimitExplicit) {
            scale_visible_x(s, &v[0], &v[1]);
            n = 2;
        }
        if (s->limit_state[s->alt_selected ? 3 : 1] >= kLimitExplicit) {
            scale_visible_y(s, &v[n], &v[n + 1]);
            n += 2;
        }
    }
    if (n == 0) return push_empty(ctx);
    double* re = nullptr;
    if (int st = push_matrix(ctx, 1, n, &re, nullptr)) return st;
    std::copy(v, v + n, re);
    return 0;
}

// --- plotoption --------------------------------------------------------------

enum class OptionEffect { Bits, Fill3d, Grid, FullGrid };

struct PlotOption {
    const char* name;
    OptionEffect effect;
    uint32_t bits;
};
constexpr PlotOption kPlotOptions[] = {
    {"frame", OptionEffect::Bits, 0x80000},  {"margin", OptionEffect::Bits, 0x1000000},
    {"label", OptionEffect::Bits, 0x100000}, {"legend", OptionEffect::Bits, 0x200000},
    {"math", OptionEffect::Bits, 0x2000000}, {"fill3d", OptionEffect::Fill3d, 0x10},
    {"xgrid", OptionEffect::Bits, 0x4},      {"ygrid", OptionEffect::Bits, 0x80},
    {"xygrid", OptionEffect::Bits, 0x84},    {"xticks", OptionEffect::Bits, 0x2},
    {"yticks", OptionEffect::Bits, 0x40},    {"xyticks", OptionEffect::Bits, 0x42},
    {"grid", OptionEffect::Grid, 0},         {"fullgrid", OptionEffect::FullGrid, 0},
};

constexpr uint32_t kGridLevels = 0x70000;
constexpr uint32_t kLegendLeft = 0x400000;
constexpr uint32_t kLegendBottom = 0x800000;

// The corners of "trlegend" and the others: the legend's half-plane bits.
struct LegendCorner {
    const char* prefix;
    uint32_t bits;
};
constexpr LegendCorner kLegendCorners[] = {
    {"tr", 0}, {"tl", kLegendLeft}, {"br", kLegendBottom}, {"bl", kLegendLeft | kLegendBottom}};

int apply_plot_option(SubplotRecord* s, const uint16_t* u, int32_t n) {
    const bool negated = n > 1 && u[0] == 'n' && u[1] == 'o';
    if (negated) {
        u += 2;
        n -= 2;
    } else if (n == 8 && units_are(u + 2, 6, "legend")) {
        for (const LegendCorner& c : kLegendCorners) {
            if (!units_are(u, 2, c.prefix)) continue;
            subplot_set_options(s, c.bits, kLegendLeft | kLegendBottom);
            return 0;
        }
        return ST_UNKNOWN_OPTION;
    }
    for (const PlotOption& o : kPlotOptions) {
        if (!units_are(u, n, o.name)) continue;
        switch (o.effect) {
        case OptionEffect::Bits:
            subplot_set_options(s, negated ? 0 : o.bits, o.bits);
            break;
        case OptionEffect::Fill3d:
            s->camera_flags = negated ? s->camera_flags & ~o.bits : s->camera_flags | o.bits;
            break;
        case OptionEffect::Grid:
            subplot_set_options(s, negated ? 0x10000 : 0x20000, kGridLevels);
            s->options_explicit = 1;
            break;
        case OptionEffect::FullGrid:
            if (negated) return ST_UNKNOWN_OPTION;
            subplot_set_options(s, 0x40000, kGridLevels);
            s->options_explicit = 1;
            break;
        }
        return 0;
    }
    return ST_UNKNOWN_OPTION;
}

// --- ticks and tickformat ----------------------------------------------------

// "x" or "y" in either case, or 1 or 2: axis 0 or 1.
int read_axis(EngineContext* ctx, int position, int32_t* axis) {
    if (value_is_char(ctx, position)) {
        uint16_t* u = nullptr;
        int32_t n = 0;
        if (arg_get_string16(ctx, position, &u, &n) != 0 || n != 1) return ST_BAD_ARGUMENT;
        const uint16_t c = u[0] | 0x20;
        if (c != 'x' && c != 'y') return ST_BAD_ARGUMENT;
        *axis = c == 'x' ? 0 : 1;
        return 0;
    }
    double x = 0;
    if (arg_get_real_scalar(ctx, position, &x) != 0 || (x != 1 && x != 2)) return ST_BAD_ARGUMENT;
    *axis = x == 1 ? 0 : 1;
    return 0;
}

// The entries of a legend text: one a line, a last line feed ending the
// last entry.
int64_t legend_entries(const char* text, int32_t length) {
    int64_t k = 1 + std::count(text, text + length, '\n');
    if (text[length - 1] == '\n') --k;
    return k;
}

// Under the mathematical-text option a title, label or legend line that
// begins with '$' is TeX; one the converter refuses is drawn as the plain
// text it is. This tells so on the error stream, with the converter's
// reason: "Cannot convert from TeX to MathML (REASON); drawn as text: TEXT".
// Nothing for other texts. 0, or the stream's error.
int report_refused_tex(EngineContext* ctx, const char* text, int32_t length) {
    if (length < 1 || text[0] != '$') return 0;
    int64_t bytes = 0;
    void* start = nullptr;
    data_free_space(ctx, &bytes, &start);
    const int64_t units = std::min<int64_t>(bytes / 4, kTexMaxUnits);
    if (units < kTexMinUnits) return 0;
    TexConverter conv{};
    const int st =
        tex_to_mathml(&conv, static_cast<int32_t*>(start), text, length, utf8_next_codepoint,
                      tex_emit_mathml, nullptr, kTexDisplayFlags, int32_t(units));
    // Only the TeX itself is reported: a work area too small here may
    // still do in the figure's.
    if (st == 0 || st == TEX_INIT || st == TEX_STACK_OVERFLOW || st == TEX_WRITE_OVERFLOW) return 0;
    return report_drawn_as_text(ctx, kTexRefused, tex_error_text(st), text, length);
}

// A legend given no styles shows the series plotted before it in its
// subplot: entry i takes the style of the i-th line, curve, area or bar
// record after the subplot's start record (bars keep no marker). Entries
// beyond them keep the style they have.
void take_series_styles(const ListView& list, int32_t legend_at, int64_t entries, double* styles) {
    int32_t section = 0;
    ListRecord r;
    for (ListReader walk(list.data, legend_at); walk.next(&r);)
        if (r.opcode == kOpSubplotStart) section = r.position;
    int64_t i = 0;
    for (ListReader walk(list.data, legend_at, section); i < entries && walk.next(&r);) {
        const bool long_form = r.opcode == kOpPolyline || r.opcode == kOpPolylineQ ||
                               r.opcode == kOpArea || r.opcode == kOpPolyline3;
        const int32_t size = long_form ? kLongStyleSize : kShortStyleSize;
        if ((!long_form && r.opcode != kOpBars) || r.n < size) continue;
        double* out = styles + kLongStyleSize * i++;
        std::fill(out, out + kLongStyleSize, 0.0);
        const double* style = r.payload + (long_form ? dl::Polyline::style : dl::Bars::style);
        std::copy(style, style + size, out);
    }
}

// Under the math option: the title and the labels the converter refuses,
// told on the error stream (they are drawn as text).
int report_refused_texts(EngineContext* ctx, const SubplotRecord* s, bool title, bool labels) {
    if (!(s->options & kOptionMathText)) return 0;
    if (title) {
        const void* end = std::memchr(s->title, 0, sizeof s->title);
        const int32_t n =
            end ? int32_t(static_cast<const char*>(end) - s->title) : int32_t(sizeof s->title);
        if (int st = report_refused_tex(ctx, s->title, n)) return st;
    }
    if (!labels) return 0;
    const SubplotLabels l = subplot_get_labels(s);
    for (int i = 0; i < 3; ++i)
        if (int st = report_refused_tex(ctx, l.text[i], l.length[i])) return st;
    return 0;
}

// Option bits the menus offer once a legend is shown.
uint32_t legend_applicable(const SubplotRecord* s) {
    uint32_t bits = 0x1200000;
    if (s->title[0] != 0 && (s->options & kOptionMargins)) bits |= kOptionTitleRow;
    if (s->scale_valid) bits |= s->is_3d ? 0x81084 : 0x80084;
    return bits | (s->applicable_options & 0xc70000);
}

} // namespace

int scale_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s,
                 const ListView& list) {
    if (nargin == 0) {
        if (nargout == 0) return 0;
        if (nargout >= 2)
            if (int st = push_scale_kind(ctx, s)) return st;
        return push_scale_limits(ctx, s);
    }
    if (nargout > 0) return ST_TOO_MANY_INPUTS;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    ScaleRequest r;
    if (int st = read_scale_inputs(ctx, nargin, &r)) return st;
    if (int st = room_for_result(ctx)) return st;
    if (int st = begin_record(s, list, 0)) return st;
    if (r.count > 0) {
        apply_scale_limits(s, r);
    } else {
        set_scale_kind(s, r);
        if (r.lock && nargin == 1 && !s->drawn && s->scale_valid)
            std::fill(s->limit_state, s->limit_state + 4, int32_t(kLimitFixed));
    }
    return leave_nothing(ctx, nargin, nargout);
}

int altscale_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list) {
    bool on = false;
    if (int st = arg_get_bool(ctx, 0, &on)) return as_overload(st);
    s->alt_selected = on ? 1 : 0;
    if (on && s->alt_axis_shown != 1) {
        s->alt_axis_shown = 1;
        s->relayout = 1;
    }
    // One double more than the record: the room test keeps a margin.
    // While `on` is 1 the following records use the alternate y scale.
    if (int st = begin_record(s, list, kRecordHeader + dl::AltScale::fixed + 1)) return st;
    append_header(list, kOpAltScale, dl::AltScale::fixed)[dl::AltScale::on] = on ? 1 : 0;
    return stack_drop_below(ctx, 0, nargin);
}

int daspect_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s) {
    if (int st = room_for_result(ctx)) return st;
    if (nargin > 0) {
        RealValues v;
        if (int st = get_real_values(ctx, 0, &v)) return as_overload(st);
        if (v.count == 0) {
            subplot_set_daspect(s, nullptr);
        } else if (v.count == 3) {
            double aspect[3];
            std::copy(v.v, v.v + 3, aspect);
            subplot_set_daspect(s, aspect);
        } else {
            return ST_BAD_SIZE;
        }
    }
    return leave_row3(ctx, nargin, nargout, s->data_aspect);
}

int scalefactor_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s) {
    if (int st = room_for_result(ctx)) return st;
    if (nargin > 0) {
        RealValues v;
        if (int st = get_real_values(ctx, 0, &v)) return as_overload(st);
        if (v.count < 1 || v.count > 3) return ST_BAD_SIZE;
        double* f = s->tick_factor;
        f[0] = v.v[0];
        f[1] = v.count >= 2 ? v.v[1] : v.v[0];
        f[2] = v.count == 3 ? v.v[2] : v.count == 2 ? 1 : v.v[0];
    }
    return leave_row3(ctx, nargin, nargout, s->tick_factor);
}

int plotoption_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "[S+")) return st;
    // What the application set at its first drawing yields to the user's
    // choices after it.
    if (s->drawn) return stack_drop_below(ctx, 0, nargin);
    const bool math = (s->options & kOptionMathText) != 0;
    for (int i = 0; i < nargin; ++i) {
        uint16_t* u = nullptr;
        int32_t n = 0;
        if (int st = arg_get_string16(ctx, input_at(nargin, i), &u, &n)) return st;
        if (int st = apply_plot_option(s, u, n)) return st;
    }
    if (int st = stack_drop_below(ctx, 0, nargin)) return st;
    // Texts set before the option are typeset from now on.
    return math ? 0 : report_refused_texts(ctx, s, true, true);
}

int title_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "S")) return st;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string_encoded(ctx, 0, false, &bytes, &n)) return st;
    subplot_set_title(s, reinterpret_cast<const char*>(bytes), n);
    if (int st = stack_drop_below(ctx, 0, nargin)) return st;
    return report_refused_texts(ctx, s, true, false);
}

int label_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "S[SS")) return st;
    int positions[3];
    for (int i = 0; i < nargin; ++i)
        positions[i] = input_at(nargin, i);
    if (int st = room_for_texts(ctx, positions, nargin, 0)) return st;
    for (int i = 0; i < nargin; ++i)
        if (int st = arg_get_string_encoded(ctx, positions[i], false, nullptr, nullptr)) return st;
    EncodedBytes t[3];
    for (int i = 0; i < nargin; ++i)
        t[i] = encoded_at(ctx, positions[i]);
    subplot_set_labels(s, t[0].data, t[0].length, t[1].data, t[1].length, t[2].data, t[2].length);
    if (int st = stack_drop_below(ctx, 0, nargin)) return st;
    return report_refused_texts(ctx, s, false, true);
}

int ticks_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int32_t axis = 0;
    if (int st = read_axis(ctx, input_at(nargin, 0), &axis)) return st;
    // The labels: a text third and last, or fourth after the unlabelled
    // positions.
    int text_at = -1;
    if (nargin >= 3 && value_is_char(ctx, input_at(nargin, 2))) {
        if (nargin == 4) return ST_WRONG_TYPE;
        text_at = input_at(nargin, 2);
    } else if (nargin == 4) {
        if (!value_is_char(ctx, 0)) return ST_WRONG_TYPE;
        text_at = 0;
    }
    const bool has_unlabelled = nargin == 4 || (nargin == 3 && text_at < 0);
    // Checked before the text is encoded, which changes the stack.
    RealValues labelled, unlabelled;
    if (int st = get_real_values(ctx, input_at(nargin, 1), &labelled)) return as_overload(st);
    if (has_unlabelled)
        if (int st = get_real_values(ctx, input_at(nargin, 2), &unlabelled)) return as_overload(st);
    EncodedBytes text;
    if (text_at >= 0) {
        if (int st = arg_get_string_encoded(ctx, text_at, false, nullptr, nullptr)) return st;
        text = encoded_at(ctx, text_at);
        get_real_values(ctx, input_at(nargin, 1), &labelled);
        if (has_unlabelled) get_real_values(ctx, input_at(nargin, 2), &unlabelled);
    }
    const int64_t c = labelled.count, d = unlabelled.count, length = text.length;
    if (int st = begin_record(s, list, length + d + c + 9)) return st;
    // The labelled positions; d and the unlabelled ones; the labels.
    double* p =
        append_header(list, kOpTicks, dl::Ticks::fixed + c + 1 + d + 1 + text_doubles(length));
    p[dl::Ticks::axis] = axis;
    p[dl::Ticks::count] = double(c);
    double* rest = p + dl::Ticks::fixed;
    std::copy(labelled.v, labelled.v + c, rest);
    rest[c] = double(d);
    std::copy(unlabelled.v, unlabelled.v + d, rest + c + 1);
    rest[c + 1 + d] = double(length);
    put_text(rest + c + 1 + d + 1, text.data, text.length);
    subplot_set_options(s, axis == 0 ? 0x10 : 0x200, axis == 0 ? 0x10 : 0x200);
    return stack_drop_below(ctx, 0, nargin);
}

int tickformat_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list) {
    int32_t axis = 0;
    if (int st = read_axis(ctx, 1, &axis)) return st;
    if (!value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    if (int st = arg_get_string_encoded(ctx, 0, false, nullptr, nullptr)) return st;
    const EncodedBytes format = encoded_at(ctx, 0);
    if (int st = begin_record(s, list, int64_t(format.length) + 7)) return st;
    double* p =
        append_header(list, kOpTickFormat, dl::TickFormat::fixed + text_doubles(format.length));
    p[dl::TickFormat::axis] = axis;
    p[dl::TickFormat::length] = format.length;
    put_text(p + dl::TickFormat::fixed, format.data, format.length);
    return stack_drop_below(ctx, 0, nargin);
}

int legend_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list,
                  const PlotStyle* base) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    const int text_at = input_at(nargin, 0);
    // The styles' scratch: at most one style an element of a style text
    // (one more than its separators), or one an element of the structures.
    int64_t style_units = 0;
    if (nargin == 2) {
        int ndims = 0;
        int32_t dims[kMaxDims];
        int64_t count = 0;
        if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return st;
        int32_t record_units = 0;
        if (value_record_size(ctx, 0, &record_units) != 0) record_units = 0;
        style_units = text_doubles(int64_t(sizeof(PlotStyle)) * (count + 1)) + record_units + 8;
    }
    if (int st = room_for_texts(ctx, &text_at, 1, style_units)) return st;
    PlotStyle fallback;
    if (base == nullptr) {
        init_plot_style(&fallback);
        base = &fallback;
    }
    PlotStyle* styles = nullptr;
    int32_t k = 0;
    if (nargin == 2)
        if (int st = read_line_options(ctx, 0, base, &styles, &k)) return st;
    if (int st = arg_get_string_encoded(ctx, text_at, false, nullptr, nullptr)) return st;
    const EncodedBytes text = encoded_at(ctx, text_at);
    if (nargin == 2) {
        // The encoded text moved the scratch above it.
        styles = reinterpret_cast<PlotStyle*>(value_payload(ctx, 0));
    }
    if (text.length == 0) return stack_drop_below(ctx, 0, nargin);

    const int64_t entries = legend_entries(text.data, text.length);
    // The entries' styles after the fixed fields, then the text.
    const int64_t styles_at = dl::Legend::fixed;
    const int64_t payload = styles_at + kLongStyleSize * entries + text_doubles(text.length);
    if (int st = begin_record(s, list, kRecordHeader + payload)) return st;
    const int32_t at = *list.write_index;
    double* p = append_header(list, kOpLegend, payload);
    p[dl::Legend::entries] = double(entries);
    p[dl::Legend::length] = text.length;
    // The box, which the painter fills in, and the styles start as zeros.
    std::fill(p + dl::Legend::centre_x, p + styles_at + kLongStyleSize * entries, 0.0);
    for (int64_t i = 0; i < entries; ++i) {
        const PlotStyle& style = k > 0 ? styles[i % k] : *base;
        // Packed as the style of a record whose payload starts at style i.
        pack_plot_style(style, at + int32_t(styles_at + kLongStyleSize * i), list.data, false);
    }
    if (k == 0) take_series_styles(list, at, entries, p + styles_at);
    put_text(p + styles_at + kLongStyleSize * entries, text.data, text.length);
    s->applicable_options = legend_applicable(s);
    if (s->options & kOptionMathText) {
        // The lines as the list keeps them: the text on the stack goes.
        const char* line = reinterpret_cast<const char*>(p + styles_at + kLongStyleSize * entries);
        const char* end = line + text.length;
        while (line < end) {
            const char* stop =
                static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
            if (stop == nullptr) stop = end;
            if (int st = report_refused_tex(ctx, line, int32_t(stop - line))) return st;
            line = stop + 1;
        }
    }
    return stack_drop_below(ctx, 0, nargin);
}

int report_drawn_as_text(EngineContext* ctx, const char* head, const char* why, const char* text,
                         int32_t length) {
    static const char kTail[] = "); drawn as text: ";
    if (int w = io_write(ctx, 2, head, int(std::strlen(head)))) return w;
    if (int w = io_write(ctx, 2, " (", 2)) return w;
    if (int w = io_write(ctx, 2, why, int(std::strlen(why)))) return w;
    if (int w = io_write(ctx, 2, kTail, int(sizeof kTail - 1))) return w;
    if (int w = io_write(ctx, 2, text, length)) return w;
    return io_write_newline(ctx, 2);
}
