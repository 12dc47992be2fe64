// The subplots' property and synchronisation builtins (see
// scale_builtins.h). Every index read from an argument is checked against
// the grid before a subplot record is touched: the records lie among the
// instance's other fields.
#include "runtime/scale_builtins.h"

#include <algorithm>
#include <cmath>

#include "engine/builtin.h"
#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/figure/layout_word.h"
#include "runtime/layout_builtins.h"

namespace {

constexpr int kPropColumns = 5;
constexpr int kPropOverviewColumns = 9;
constexpr uint32_t kScaleLogX = 0x1, kScaleLogY = 0x2, kScaleDbY = 0x10;
constexpr uint32_t kUserScaleFlags = kScaleLogX | kScaleLogY | kScaleDbY;
constexpr uint32_t kPropOptionMask = 0x2ff0084;
constexpr int32_t kSyncNone = 1, kSyncX = 2, kSyncY = 4, kSyncXY = 8;

BuiltinEnvironment* environment_of(uintptr_t selector) {
    return reinterpret_cast<BuiltinEnvironment*>(selector);
}

// With nargout < 0 a null is pushed and kept above the arguments that are dropped, so the caller
// still finds one value. Otherwise every argument is dropped and nothing is left.
int leave_nothing(EngineContext* ctx, int nargin, int nargout) {
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return stack_drop_below(ctx, 0, nargin);
}

// trunc(x) as a 32-bit word; false when x is not finite or trunc(x) lies
// outside 0 .. 2^32 - 1.
bool word_of(double x, uint32_t* out) {
    uint64_t u = 0;
    if (!double_to_u64(x, &u) || u > UINT32_MAX) return false;
    *out = uint32_t(u);
    return true;
}

// A real matrix argument; 47 for anything else.
int read_real_matrix(EngineContext* ctx, int position, int32_t* m, int32_t* n,
                     const double** values) {
    double* re = nullptr;
    double* im = nullptr;
    // Argument errors go back through as_overload. A complex matrix has an imaginary part and is
    // refused as ST_WRONG_ARG_TYPE.
    if (int st = arg_get_matrix(ctx, position, m, n, &re, &im)) return as_overload(st);
    if (im != nullptr) return ST_WRONG_ARG_TYPE;
    *values = re;
    return 0;
}

// A real array argument of any shape: its values and their count.
int read_real_values(EngineContext* ctx, int position, int64_t* count, const double** values) {
    int ndims = 0;
    int32_t dims[kMaxDims];
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_ndarray(ctx, position, &ndims, dims, count, &re, &im))
        return as_overload(st);
    if (im != nullptr) return ST_WRONG_ARG_TYPE;
    *values = re;
    return 0;
}

// --- Properties ------------------------------------------------------------

uint32_t properties_word(const SubplotRecord& s) {
    uint32_t t = 0;
    // Log Y wins over dB Y when both flags are set, both here and in set_properties, so the word
    // carries at most one of the two.
    if (s.scale_flags & kScaleLogX) t |= kPropLogX;
    if (s.scale_flags & kScaleLogY)
        t |= kPropLogY;
    else if (s.scale_flags & kScaleDbY)
        t |= kPropDbY;
    // What the user sees: no frame without a scale, no title row without a
    // title.
    constexpr uint32_t kNotProperties =
        kPropLogX | kPropLogY | kPropDbY | kPropEqualAspect | kPropOneToOne | kPropOverview;
    return t | (subplot_layout_word(s, false) & ~kNotProperties);
}

void set_properties(SubplotRecord* s, uint32_t t, const double* limits, const double* overview) {
    // scale_flags_set is cleared while the flags change and set once they are final. Flags outside
    // kUserScaleFlags are kept as they were.
    s->scale_flags_set = 0;
    uint32_t flags = s->scale_flags & ~kUserScaleFlags;
    if (t & kPropLogX) flags |= kScaleLogX;
    if (t & kPropLogY)
        flags |= kScaleLogY;
    else if (t & kPropDbY)
        flags |= kScaleDbY;
    s->scale_flags = flags;
    s->scale_flags_set = 1;

    // The margins lie outside the mask: the word only reports them.
    subplot_set_options(s, options_of_word(t), kPropOptionMask);
    s->options_explicit = 1;

    // limits holds x0 x1 y0 y1, columns 1 to 4 of the row. overview holds columns 5 to 8 and is
    // given only in the 9-column form.
    scale_set_limits(s, limits[0], limits[1], limits[2], limits[3]);
    if (overview != nullptr)
        scale_set_overview(s, overview[0], overview[1], overview[2], overview[3], true);
}

// The first matrix of subplotprops: 5 or 9 columns, a row per subplot (21
// otherwise), or empty (*rows 0).
int read_properties(EngineContext* ctx, int position, const InstanceRecord* r, int32_t* rows,
                    int32_t* columns, const double** values) {
    int32_t m = 0, n = 0;
    if (int st = read_real_matrix(ctx, position, &m, &n, values)) return st;
    *rows = 0;
    // The size product is taken in 64 bits so that a huge m * n cannot overflow. An empty P sets
    // nothing.
    if (int64_t(m) * n == 0) return 0;
    // Here the row count must equal the grid count exactly, so a P with too few rows fails as
    // ST_BAD_SIZE before any subplot changes.
    if ((n != kPropColumns && n != kPropOverviewColumns) || m != subplot_grid_count(r))
        return ST_BAD_SIZE;
    *rows = m;
    *columns = n;
    return 0;
}

// One camera row into the subplot it names: 29 for one outside the grid,
// 104 for flags or bytes that are no 32-bit words; nothing changes then.
int apply_camera_row(InstanceRecord* r, const double* v) {
    auto at = [&](int c) { return v[c]; };
    // The index here is 0-based, unlike scalesync's. Because the test is written as a negation, a
    // NaN index fails it too.
    const double index = std::trunc(at(0));
    if (!(index >= 0 && index < subplot_grid_count(r))) return ST_INDEX_OUT_OF_RANGE;
    uint32_t flags = 0, orthographic = 0, aspect_auto = 0;
    // Columns 1 to 3 are only checked to be 32-bit words. The whole row then goes to
    // set_subplot_camera unchanged.
    if (!word_of(at(1), &flags) || !word_of(at(2), &orthographic) || !word_of(at(3), &aspect_auto))
        return ST_OUT_OF_RANGE;
    set_subplot_camera(&r->subplots[int32_t(index)], v);
    return 0;
}

int apply_cameras(EngineContext* ctx, InstanceRecord* r) {
    int32_t m = 0, n = 0;
    const double* v = nullptr;
    if (int st = read_real_matrix(ctx, 0, &m, &n, &v)) return st;
    if (int64_t(m) * n == 0) return 0;
    if (n != kCameraColumns) return ST_BAD_SIZE;
    // Rows apply in order, so a bad row stops the loop with the rows before it already set.
    for (int32_t row = 0; row < m; ++row)
        if (int st = apply_camera_row(r, v + int64_t(row) * kCameraColumns)) return st;
    return 0;
}

int set_subplotprops(EngineContext* ctx, int nargin, InstanceBlockHeader* block,
                     InstanceRecord* r) {
    int32_t rows = 0, columns = 0;
    const double* p = nullptr;
    // Positions count back from the last argument: P is at nargin - 1, and with two arguments C is
    // at position 0.
    if (int st = read_properties(ctx, nargin - 1, r, &rows, &columns, &p)) return st;
    // An empty P returns before C is read and before the layout variables are stored or a redraw
    // is flagged.
    if (rows == 0) return 0;
    for (int32_t k = 0; k < rows; ++k) {
        const double* row = p + int64_t(k) * columns;
        uint32_t t = 0;
        // A flag word that is not a 32-bit integer stops here, leaving the earlier rows applied.
        if (!word_of(row[0], &t)) return ST_OUT_OF_RANGE;
        set_properties(&r->subplots[k], t, row + 1,
                       columns == kPropOverviewColumns ? row + 5 : nullptr);
    }
    if (nargin == 2)
        if (int st = apply_cameras(ctx, r)) return st;
    const int32_t id = r->id;
    store_layout_variables_in_place(block, id);
    // The record is looked up again by id after the layout variables are stored, rather than
    // written through r.
    find_instance_record(block, id)->flags |= REDRAW;
    return 0;
}

int push_properties(EngineContext* ctx, const InstanceRecord* r) {
    const int32_t n = subplot_grid_count(r);
    int columns = kPropColumns;
    // The 9-column form is used as soon as any subplot has its overview on. Rows whose overview is
    // off then keep zeros in columns 5 to 8.
    for (int32_t k = 0; k < n; ++k)
        if (r->subplots[k].overview_on) columns = kPropOverviewColumns;
    double* out = nullptr;
    if (int st = push_matrix(ctx, n, columns, &out, nullptr)) return st;
    for (int32_t k = 0; k < n; ++k) {
        const SubplotRecord& s = r->subplots[k];
        // v starts with the word and zeros. Each limit pair is filled only when its state is
        // kLimitFixed, so an automatic range reads as 0 0.
        double v[kPropOverviewColumns] = {double(properties_word(s))};
        if (s.limit_state[0] == kLimitFixed) scale_visible_x(&s, &v[1], &v[2]);
        // The y limit state is taken from slot 3 when alt_selected is set, and from slot 1
        // otherwise.
        if (s.limit_state[s.alt_selected ? 3 : 1] == kLimitFixed) scale_visible_y(&s, &v[3], &v[4]);
        if (s.overview_on) {
            v[5] = s.overview_x[0];
            v[6] = s.overview_x[1];
            v[7] = s.overview_y[0];
            v[8] = s.overview_y[1];
        }
        std::copy(v, v + columns, out + int64_t(k) * columns);
    }
    return 0;
}

int push_cameras(EngineContext* ctx, const InstanceRecord* r) {
    const int32_t n = subplot_grid_count(r);
    int32_t rows = 0;
    for (int32_t k = 0; k < n; ++k)
        if (r->subplots[k].is_3d) ++rows;
    double* out = nullptr;
    // With no 3-D subplot the result is a 0-by-0 matrix. Otherwise there is one row per 3-D
    // subplot, in grid order, and each row is built with that subplot's grid index k.
    if (int st = push_matrix(ctx, rows, rows > 0 ? kCameraColumns : 0, &out, nullptr)) return st;
    int32_t row = 0;
    for (int32_t k = 0; k < n; ++k) {
        const SubplotRecord& s = r->subplots[k];
        if (!s.is_3d) continue;
        double v[kCameraColumns];
        subplot_camera_row(s, k, v);
        std::copy(v, v + kCameraColumns, out + int64_t(row) * kCameraColumns);
        ++row;
    }
    return 0;
}

// --- Synchronisation -------------------------------------------------------

int set_subplotsync(EngineContext* ctx, InstanceBlockHeader* block, InstanceRecord* r) {
    int32_t rows = 0;
    const double* v = nullptr;
    if (int st = read_subplot_rows(ctx, r, kSyncColumns, &rows, &v)) return st;
    const int32_t id = r->id;
    if (rows == 0) {
        // An empty S takes every subplot of the grid out of sync, with group 0.
        for (int32_t k = 0; k < subplot_grid_count(r); ++k)
            set_subplot_sync(block, id, k, 0, kSyncNone);
    }
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t mode = sync_mode_of_code(v[kSyncColumns * k]);
        const double group = v[kSyncColumns * k + 1];
        // The group is converted with double_to_int_wrap when it is stored. The comparison with
        // earlier rows uses the raw double.
        set_subplot_sync(block, id, k, double_to_int_wrap<int32_t>(group), mode);
        if (mode == kSyncNone) continue;
        // Each synchronised row is matched with the first earlier row that has the same mode and
        // group. For example, rows 0 and 2 both {x, 5} join row 2's scales to row 0's.
        for (int32_t j = 0; j < k; ++j) {
            if (sync_mode_of_code(v[kSyncColumns * j]) == mode &&
                v[kSyncColumns * j + 1] == group) {
                sync_subplot_scales(block, id, j, k, mode);
                break;
            }
        }
    }
    store_layout_variables_in_place(block, id);
    find_instance_record(block, id)->flags |= REDRAW;
    return 0;
}

int push_sync(EngineContext* ctx, const InstanceRecord* r) {
    const int32_t n = subplot_grid_count(r);
    bool any = false;
    for (int32_t k = 0; k < n; ++k)
        if (r->subplots[k].sync_mode != kSyncNone) any = true;
    // An empty array means no subplot is synchronised. Otherwise every subplot gets a row, its
    // code first and then its group.
    if (!any) return push_empty(ctx);
    double* out = nullptr;
    if (int st = push_matrix(ctx, n, kSyncColumns, &out, nullptr)) return st;
    for (int32_t k = 0; k < n; ++k) {
        out[kSyncColumns * k] = sync_code_of_mode(r->subplots[k].sync_mode);
        out[kSyncColumns * k + 1] = r->subplots[k].sync_group;
    }
    return 0;
}

// The kind of scalesync and scaleoverview: 'x', 'y' or 'xy' (the default).
int read_sync_kind(EngineContext* ctx, int nargin, int32_t* mode) {
    *mode = kSyncXY;
    // With one argument there is no kind, and the values sit at position 0. With two, the kind is
    // the last argument (position 0).
    if (nargin < 2) return 0;
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    uint16_t* u = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, 0, &u, &n)) return st;
    // The match is exact and case-sensitive, so 'X' or 'yx' is refused as ST_UNKNOWN_OPTION.
    if (n == 1 && u[0] == 'x')
        *mode = kSyncX;
    else if (n == 1 && u[0] == 'y')
        *mode = kSyncY;
    else if (!(n == 2 && u[0] == 'x' && u[1] == 'y'))
        return ST_UNKNOWN_OPTION;
    return 0;
}

} // namespace

int builtin_subplotprops(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = ensured_record(selector, &block, &r)) return st;
    const int32_t id = r->id;
    if (nargin > 0) {
        if (int st = set_subplotprops(ctx, nargin, block, r)) return st;
        r = find_instance_record(block, id);
    }
    // A call that set something and has nargout < 0 pushes no results; leave_nothing leaves the
    // null instead.
    if (nargout == 0 || (nargout < 0 && nargin > 0)) return leave_nothing(ctx, nargin, nargout);
    int results = 1;
    if (nargout >= 2) {
        // The first output goes on top.
        results = 2;
        if (int st = push_cameras(ctx, r)) return st;
    }
    if (int st = push_properties(ctx, r)) return st;
    return stack_drop_below(ctx, results, nargin);
}

int builtin_subplotsync(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = ensured_record(selector, &block, &r)) return st;
    const int32_t id = r->id;
    if (nargin > 0) {
        if (int st = set_subplotsync(ctx, block, r)) return st;
        r = find_instance_record(block, id);
    }
    if (nargout == 0 || (nargout < 0 && nargin > 0)) return leave_nothing(ctx, nargin, nargout);
    if (int st = push_sync(ctx, r)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_scalesync(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    // The environment comes straight from the selector. A missing environment or block, an
    // instance_id of -1, or an id without a record each gives ST_BAD_CONTEXT.
    if (block == nullptr || env->instance_id == -1) return ST_BAD_CONTEXT;
    const int32_t id = env->instance_id;
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_BAD_CONTEXT;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    int32_t mode = kSyncXY;
    if (int st = read_sync_kind(ctx, nargin, &mode)) return st;
    // Integer and logical indices are read as doubles.
    bool changed = false;
    if (int st = convert_to_float_class(ctx, nargin - 1, false, &changed)) return as_overload(st);
    int64_t count = 0;
    const double* re = nullptr;
    if (int st = read_real_values(ctx, nargin - 1, &count, &re)) return st;
    // Every index is checked before any subplot leaves its group.
    const int32_t n = subplot_grid_count(r);
    // The check uses trunc, as does the later int32_t conversion. With a grid of 4, 2.7 passes as
    // 2 and names the subplot at 0-based index 1, while 0.5 and 4.5 fail.
    for (int64_t i = 0; i < count; ++i)
        if (!(std::trunc(re[i]) >= 1 && std::trunc(re[i]) <= n)) return ST_INDEX_OUT_OF_RANGE;
    // All listed subplots leave their groups first. next_sync_group is then called, and every
    // listed subplot joins that one new group with the chosen mode.
    for (int64_t i = 0; i < count; ++i)
        set_subplot_sync(block, id, int32_t(re[i]) - 1, 0, kSyncNone);
    const int32_t group = next_sync_group(block, id);
    for (int64_t i = 0; i < count; ++i)
        set_subplot_sync(block, id, int32_t(re[i]) - 1, group, mode);
    return leave_nothing(ctx, nargin, nargout);
}

int builtin_scaleoverview(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = ensured_record(selector, &block, &r)) return st;
    const int32_t k = block->current_subplot;
    // The current subplot must lie inside the record's array and be 2-D.
    if (k < 0 || k >= kSubplotCount || r->subplots[k].is_3d) return ST_BAD_CONTEXT;
    int32_t mode = kSyncXY;
    if (int st = read_sync_kind(ctx, nargin, &mode)) return st;
    int64_t count = 0;
    const double* re = nullptr;
    if (int st = read_real_values(ctx, nargin - 1, &count, &re)) return st;
    // 'xy' needs 4 values and 'x' or 'y' needs 2. With 'y' the pair goes into v[2] and v[3], so
    // ([a b], 'y') passes 0 0 a b.
    if (count != (mode == kSyncXY ? 4 : 2)) return ST_BAD_SIZE;
    double v[4] = {};
    const int at = mode == kSyncY ? 2 : 0;
    for (int64_t i = 0; i < count; ++i)
        v[at + i] = re[i];
    scale_set_overview(&r->subplots[k], v[0], v[1], v[2], v[3], false);
    // Only DISPLAY_CHANGED is flagged. Unlike subplotprops, no layout variables are stored and no
    // redraw is set.
    r->flags |= DISPLAY_CHANGED;
    return leave_nothing(ctx, nargin, nargout);
}
