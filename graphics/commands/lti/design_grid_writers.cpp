// zgrid, sgrid, hgrid and ngrid. The worker reads everything first (the
// style, the value arrays and their counts), then checks the room of every
// record at once, so the list, the limits and the options change only
// together.
#include "graphics/commands/lti/design_grid_writers.h"

#include <cmath>

#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

constexpr int32_t kGridRecordSize = kRecordHeader + dl::Grid::fixed;
constexpr int32_t kLineRecordSize = kRecordHeader + dl::GridLine::fixed;
constexpr uint32_t kGridLevels = 0x70000;
constexpr uint32_t kGridBasic = 0x20000;

// Light grey solid lines in the default colour.
PlotStyle builtin_grid_style() {
    PlotStyle s{};
    s.line_style = '_';
    s.flags = kStyleDefaultColor;
    s.line_color = 0xffc0c0c0u;
    s.fill_color = 0xff000000u;
    s.marker_edge_color = 0xff000000u;
    s.marker_face_color = 0xffffffffu;
    return s;
}

// The style the records carry: the last input when it is a string or a
// structure (removed from the stack), else the start style.
int take_grid_style(EngineContext* ctx, int* nin, const PlotStyle* default_style,
                    PlotStyle* style) {
    *style = default_style != nullptr ? *default_style : builtin_grid_style();
    if (*nin == 0 || !(value_is_char(ctx, 0) || value_is_struct(ctx, 0))) return 0;
    PlotStyle* read = nullptr;
    int32_t count = 0;
    const PlotStyle start = *style;
    if (int st = read_line_options(ctx, 0, &start, &read, &count)) return st;
    if (count > 0) *style = read[0];
    pop_top(ctx);
    --*nin;
    return 0;
}

// A subplot without a scale, or whose limits nothing has grown since the
// runtime reset them for this draw: scale_valid stays set from the paint
// before, so it alone would leave a redrawn grid without a view.
bool shows_nothing(const SubplotRecord* s) {
    const bool empty =
        !(s->limit_min[0] <= s->limit_max[0]) || !(s->limit_min[1] <= s->limit_max[1]);
    return !s->scale_valid || empty;
}

// Points that give the grid a view in a subplot that shows nothing yet.
void seed_limits(SubplotRecord* s, int32_t grid) {
    constexpr double kTwoPi = 2 * M_PI;
    double x[2] = {-1.1, 1.1}, y[2] = {-1.1, 1.1};
    if (grid == kOpSgrid) {
        x[0] = y[0] = -0.001;
        x[1] = y[1] = 0.001;
    } else if (grid == kOpNgrid) {
        x[0] = -kTwoPi, x[1] = 0;
        y[0] = 0.1, y[1] = 2;
    }
    scale_extend(s, x, y, nullptr, 2);
}

} // namespace

int grid_plot_worker(EngineContext* ctx, const GridOpcodes& opcodes, int nin,
                     SubplotRecord* subplot, const ListView& list, const PlotStyle* default_style) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    if (int st = parse_style_argument(ctx, &nin)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    PlotStyle style;
    if (int st = take_grid_style(ctx, &nin, default_style, &style)) return st;
    const int most = opcodes.first < 0 ? 0 : 2;
    if (nin > most) return ST_TOO_MANY_INPUTS;

    // Input k (from the first) at stack position nin - 1 - k.
    const double* values[2] = {nullptr, nullptr};
    int64_t counts[2] = {0, 0};
    for (int k = 0; k < nin; ++k) {
        const int position = nin - 1 - k;
        if (!desc_is_plain(value_descriptor(ctx, position))) return ST_WRONG_TYPE;
        int ndims = 0;
        int32_t dims[kMaxDims];
        double* re = nullptr;
        double* im = nullptr; // of complex values only the real parts count
        if (int st = arg_get_ndarray(ctx, position, &ndims, dims, &counts[k], &re, &im)) return st;
        values[k] = re;
    }
    const int64_t need = nin == 0 ? kGridRecordSize : kLineRecordSize * (counts[0] + counts[1]);

    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    if (shows_nothing(subplot)) seed_limits(subplot, opcodes.grid);

    if (nin == 0) {
        begin_plot_record(list, opcodes.grid, -1, -1, dl::Grid::fixed, style, true);
    } else {
        const int32_t opcode[2] = {opcodes.first, opcodes.second};
        for (int k = nin - 1; k >= 0; --k)
            for (int64_t i = 0; i < counts[k]; ++i) {
                double* p =
                    begin_plot_record(list, opcode[k], -1, -1, dl::GridLine::fixed, style, true);
                p[dl::GridLine::value] = values[k][i];
            }
    }

    subplot->applicable_options = kGridLevels;
    // A grid level the application chose, or an earlier grid applied, stays.
    if (!subplot->options_explicit) {
        subplot_set_options(subplot, kGridBasic, kGridLevels);
        subplot->options_explicit = 1;
    }
    return stack_drop_below(ctx, 0, nin);
}
