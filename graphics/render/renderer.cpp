// The display-list renderer. Every count read from inside a payload is
// checked against the record's own n before use: lists come back from saved
// states, so a record may promise more than it holds.
#include "graphics/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "graphics/render/axes/axes.h"
#include "graphics/render/axes/axes3d.h"
#include "graphics/render/axes/design_grid_painters.h"
#include "graphics/render/axes/grids.h"
#include "graphics/render/axes/label_room.h"
#include "graphics/render/axes/legend.h"
#include "graphics/render/controls/control_rows.h"
#include "graphics/render/drawing/image_painters.h"
#include "graphics/render/drawing/markers.h"
#include "graphics/render/erlocus_painter.h"
#include "graphics/render/line_records.h"
#include "graphics/render/scene/scene3d.h"
#include "graphics/render/scene/scene_painters.h"
#include "graphics/render/text/math_text.h"
#include "graphics/render/text/text_draw.h"

namespace {

constexpr uint32_t kLayoutTitleTooTall = 1;
constexpr uint32_t kLayoutNoPlotRoom = 2;
constexpr uint32_t kLogAxes = 3;             // scale_flags: logarithmic x or y
constexpr uint8_t kFontStyleNoColour = 0x40; // FontSpec style: no colour of its own
constexpr ColorWord kOpaqueBlack = 0xff000000u;
constexpr uint32_t kCustomTicks = 0x4210; // options: custom ticks on x, y or z
constexpr int kSceneFull = 2;
// A scene's header and each primitive's slot, in doubles.
constexpr int64_t kSceneHeaderDoubles = sizeof(Scene3D) / sizeof(double);
constexpr int64_t kSceneSlotDoubles = kScene3DSlotBytes / sizeof(double);

// The margins, in character units, of a subplot laid out without settings.
constexpr double kDefaultMargins[6] = {4.0, 1.0, 1.5, 1.5, 0.0, 0.0};
// Text metrics without measure_text.
constexpr double kFallbackCharWidth = 10.0;
constexpr double kFallbackLineHeight = 12.0;

// What one call keeps while it draws.
struct Pass {
    const RenderInput* in;
    const DrawingOps* ops;
    void* context;
    SubplotRecord* s;
    const FigureSettings* settings;
    bool title_only;
    bool framed;
    bool is_3d;
    ColorWord background;
    ControlRows rows; // the stack of text boxes and controls
    int32_t colormap_count;
    const double* colormap; // the colours after the count
    bool has_light;
    ListRecord light; // the last light record
    TickFormats formats;
    int32_t font_style;
    ColorWord font_colour;
    RecordPainter painter; // for lines, infinite lines and bars
    Scene3D* scene;        // 3-D: in the scratch's second half; null without room
    int32_t material;      // list position of the material in force, or -1
    int status;
    bool layout_only; // measures and writes geometry back, draws nothing
};

// The records of one subplot's section: its start record, then everything
// up to the next start record or the list's end. A corrupt record ends the
// section at the list's end, so that nothing after it is drawn.
class SectionWalk {
public:
    SectionWalk(const double* list, int32_t length, int32_t start)
        : reader_(list, length, start), length_(length), start_(start), end_(length) {}
    bool next(ListRecord* r) {
        if (!reader_.next(r)) {
            end_ = reader_.corrupt() ? length_ : reader_.position();
            return false;
        }
        if (r->opcode == kOpSubplotStart && r->position != start_) {
            end_ = r->position;
            return false;
        }
        return true;
    }
    int32_t end() const { return end_; }

private:
    ListReader reader_;
    int32_t length_;
    int32_t start_;
    int32_t end_;
};

bool finite2(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

void clip_to(const Pass& p, const double* rect) {
    if (p.ops->clip) p.ops->clip(rect[0], rect[1], rect[2], rect[3], p.context);
}

void unclip(const Pass& p) {
    if (p.ops->unclip) p.ops->unclip(p.context);
}

bool title_shown(const Pass& p) {
    const uint32_t both = kOptionMargins | kOptionTitleRow;
    return (p.s->options & both) == both && p.s->title[0] != 0 && p.ops->draw_text != nullptr;
}

void draw_title_with(const Pass& p) {
    draw_title(p.s, p.settings, p.in->scratch, p.in->scratch_length, p.ops, p.context);
}

const PlotStyle& frame_style(const Pass& p) {
    return p.settings->styles[p.in->highlight ? kHilightStyle : kFrameStyle];
}

void read_tick_format(Pass& p, const ListRecord& r) {
    int32_t axis = 0;
    if (!payload_fits(r) || !payload_count(r, dl::TickFormat::axis, &axis) || axis > 2) return;
    p.formats.text[axis] = payload_text(r, dl::TickFormat::fixed);
    p.formats.length[axis] = payload_i32(r.payload[dl::TickFormat::length]);
}

// Layout records read before the loop: the colour map, the light, the
// tick formats (the labels are measured before anything is drawn), and the
// size and orientation of the control stack.
void prescan(Pass& p, int32_t start) {
    SectionWalk walk(p.in->list, p.in->length, start);
    ListRecord r;
    while (walk.next(&r)) {
        switch (r.opcode) {
        case kOpColormap:
            if (!p.title_only && payload_fits(r)) {
                p.colormap_count = payload_i32(r.payload[dl::Colormap::count]);
                p.colormap = r.payload + dl::Colormap::fixed;
            }
            break;
        case kOpLight:
            p.light = r;
            p.has_light = true;
            break;
        case kOpTickFormat:
            read_tick_format(p, r);
            break;
        default:
            control_rows_prescan(&p.rows, r);
            break;
        }
    }
    control_rows_end_prescan(&p.rows);
}

// Under the mathematical-text option the title, the labels, the tick
// labels, the legend and the text boxes are typeset with the scratch as
// work area, and their painters draw nothing without room: the paint then
// answers 10001, so that the scratch grows and every text is drawn.
// start -1: every section of the list.
int64_t math_text_need(const double* list, int32_t length, int32_t start) {
    int64_t longest = sizeof(SubplotRecord::title);
    ListReader reader(list, length, std::max(start, 0));
    ListRecord r;
    while (reader.next(&r) && (start < 0 || r.opcode != kOpSubplotStart || r.position == start))
        if (r.opcode == kOpTextBox || r.opcode == kOpLegend)
            longest = std::max<int64_t>(longest, 8 * int64_t(r.n));
    return math_scratch_need(int32_t(std::min<int64_t>(longest, INT32_MAX)));
}

void check_math_room(Pass& p, int32_t start) {
    if (p.in->scratch_length < math_text_need(p.in->list, p.in->length, start))
        p.status = kPlotOverflow;
}

// The closed rectangle through its corners from (x0, y0) towards (x1, y0).
void fill_rect(const Pass& p, double x0, double x1, double y0, double y1, const PlotStyle& style) {
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    p.ops->draw_polyline(x, y, 5, &style, p.context);
}

// Under the data: the plot background when framed, else the band of the
// control stack.
void draw_background(const Pass& p) {
    if (p.ops->draw_polyline == nullptr) return;
    const double* r = p.s->plot_rect;
    if (p.framed && !p.is_3d) {
        fill_rect(p, r[0], r[1], r[2], r[3], p.settings->styles[kPlotbgStyle]);
        return;
    }
    const double h = p.rows.height;
    if (h == 0) return;
    const PlotStyle& band = p.settings->styles[kControlbgStyle];
    const double y0 = r[2], y1 = r[3];
    if (std::fabs(y0 - y1) <= h) {
        fill_rect(p, r[0], r[1], y0, y1, band);
    } else if (fixed_control_position(*p.settings)) {
        fill_rect(p, r[0], r[1], y0, y1 < y0 ? y0 - h : y0 + h, band);
    } else {
        const double mid = (y0 + y1) / 2, half = y1 < y0 ? -h / 2 : h / 2;
        fill_rect(p, r[0], r[1], mid - half, mid + half, band);
    }
}

void read_alt_scale(Pass& p, const ListRecord& r) {
    if (payload_fits(r)) p.s->alt_current = r.payload[dl::AltScale::on] != 0;
}

// The positions and labels of a ticks record: axis, c, c positions, d, d
// positions, the text length, the text; false when a count runs past the
// record.
struct TicksRecord {
    int32_t axis;
    int32_t first_count;
    const double* first;
    int32_t second_count;
    const double* second;
    int32_t text_length;
    const char* text;
};

bool read_ticks_record(const ListRecord& r, TicksRecord* t) {
    namespace ticks = dl::Ticks;
    if (!ticks::fits(r) || !payload_count(r, ticks::axis, &t->axis) || t->axis > 1) return false;
    t->first_count = payload_i32(r.payload[ticks::count]);
    t->first = r.payload + ticks::fixed;
    const int32_t at_second = ticks::fixed + t->first_count;
    t->second_count = payload_i32(r.payload[at_second]);
    t->second = r.payload + at_second + 1;
    const int32_t at_text = at_second + 1 + t->second_count;
    t->text_length = payload_i32(r.payload[at_text]);
    t->text = payload_text(r, at_text + 1);
    return true;
}

// What lies under the data of a framed 2-D subplot: the grid, the polar
// frame, the grid lines of custom ticks on the scale their altscale
// records select, and the scale overview.
void draw_axes_under_data(Pass& p, int32_t start) {
    const PlotStyle& grid = p.settings->styles[kXygridStyle];
    draw_grid(p.s, grid, p.ops, p.context);
    draw_polar_frame(p.s, grid, p.ops, p.context);
    if (p.s->options & kCustomTicks) {
        SectionWalk walk(p.in->list, p.in->length, start);
        ListRecord r;
        TicksRecord t;
        while (walk.next(&r)) {
            if (r.opcode == kOpTicks && read_ticks_record(r, &t))
                draw_custom_tick_grid(p.s, grid, t.axis, t.first_count, t.first, p.ops, p.context);
            else if (r.opcode == kOpAltScale)
                read_alt_scale(p, r);
        }
        p.s->alt_current = 0;
    }
    draw_scale_overview(p.s, p.settings->styles[kScaleOverviewStyle], p.ops, p.context);
}

// Circles: centres x[m], y[m] and radii r[m]; each radius becomes a
// length along x and along y.
void draw_circles(Pass& p, const ListRecord& r) {
    if ((p.s->scale_flags & kLogAxes) || p.ops->draw_ellipse == nullptr) return;
    if (!payload_fits(r)) return;
    const int32_t m = payload_i32(r.payload[dl::Circles::count]);
    if (4 * int64_t(m) > p.in->scratch_length) {
        p.status = kPlotOverflow;
        return;
    }
    PlotStyle style;
    plot_style_unpack(nullptr, r.payload + dl::Circles::style, true, &style);
    const double* x = r.payload + dl::Circles::fixed;
    const double* y = x + m;
    const double* radius = y + m;
    double* cx = p.in->scratch;
    double* cy = cx + m;
    double* rx = cy + m;
    double* ry = rx + m;
    transform_points(p.s, x, y, nullptr, m, cx, cy, nullptr);
    transform_lengths(p.s, m, radius, radius, rx, ry);
    for (int32_t i = 0; i < m; ++i) {
        if (paint_halted(p.in->halt, 1)) return;
        if (finite2(cx[i], cy[i]) && finite2(rx[i], ry[i]))
            p.ops->draw_ellipse(cx[i], cy[i], std::fabs(rx[i]), std::fabs(ry[i]), &style,
                                p.context);
    }
}

// Branches [m][x m][y m] after the short style, up to a count below 0 or
// the record's end; each a plain polyline.
void draw_branches(Pass& p, const ListRecord& r) {
    if (p.ops->draw_polyline == nullptr || !payload_fits(r)) return;
    PlotStyle style;
    plot_style_unpack(nullptr, r.payload + dl::Branches::style, true, &style);
    int32_t at = dl::Branches::fixed;
    int32_t m = 0;
    while (payload_count(r, at, &m) && 2 * int64_t(m) <= doubles_after(r, at)) {
        if (2 * int64_t(m) > p.in->scratch_length) {
            p.status = kPlotOverflow;
            return;
        }
        if (paint_halted(p.in->halt, m)) return;
        const double* x = r.payload + at + 1;
        double* X = p.in->scratch;
        transform_points(p.s, x, x + m, nullptr, m, X, X + m, nullptr);
        if (m > 0) p.ops->draw_polyline(X, X + m, m, &style, p.context);
        at += 1 + 2 * m;
    }
}

// A scene add that found the scene full: the paint asks for more room.
void note_scene(Pass& p, int added) {
    if (added == kSceneFull) p.status = kPlotOverflow;
}

// Text at a point: x, y, z, alignment, length, then the bytes; formulas
// have size, colour, debug flag and length after the alignment. In 3-D
// the anchor joins the scene, which paints the text in depth order.
void draw_anchored_record(Pass& p, const ListRecord& r) {
    static_assert(dl::Math::x == dl::Text::x && dl::Math::y == dl::Text::y &&
                  dl::Math::z == dl::Text::z);
    const bool formula = r.opcode == kOpMath || r.opcode == kOpMath3;
    const bool with_z = r.opcode == kOpText3 || r.opcode == kOpMath3;
    if (!payload_fits(r)) return;
    if (!formula && p.ops->draw_text == nullptr) return;
    if (!formula || p.is_3d) {
        if (p.in->scratch_length < 3) {
            p.status = kPlotOverflow;
            return;
        }
    }
    double a[3] = {0, 0, 0};
    const double* q = r.payload;
    transform_points(p.s, &q[dl::Text::x], &q[dl::Text::y], with_z ? &q[dl::Text::z] : nullptr, 1,
                     &a[0], &a[1], &a[2]);
    if (p.is_3d) {
        const int32_t tags[3] = {r.position, p.material, 0};
        note_scene(p, scene3d_add_point(p.scene, tags, float(a[0]), float(a[1]), float(a[2])));
        return;
    }
    if (!formula) {
        draw_record_text_at(r, a[0], a[1], nullptr, p.ops, p.context);
        return;
    }
    const int st = draw_record_formula_at(r, a[0], a[1], p.in->scratch, p.in->scratch_length, p.ops,
                                          p.context);
    if (st != 0) p.status = st;
}

// A FontSpec's name as a terminated string in `buffer`; null when empty.
const char* font_spec_name(const FontSpec& font, char (&buffer)[sizeof FontSpec::name + 1]) {
    std::memcpy(buffer, font.name, sizeof font.name);
    buffer[sizeof font.name] = 0;
    return buffer[0] == 0 ? nullptr : buffer;
}

// Font record: size, style, colour, then the name up to its NUL; the
// figure font stands in for a size of 0 and an empty name, and for the
// colour when the style asks for none.
void read_font(Pass& p, const ListRecord& r) {
    namespace font = dl::Font;
    if (!payload_fits(r)) return;
    const FontSpec& fig = p.settings->fonts[kFigFont];
    double size = r.payload[font::size];
    if (size == 0 || !std::isfinite(size)) size = fig.size;
    int32_t style = 0;
    if (!double_is_i32(r.payload[font::style], &style)) style = 0;
    style &= 0xff;
    uint32_t colour = kOpaqueBlack;
    if (!double_is_u32(r.payload[font::colour], &colour)) colour = kOpaqueBlack;
    const ColorWord* colour_given = &colour;
    if (style & kFontStyleNoColour)
        colour_given = (fig.style & kFontStyleNoColour) ? nullptr : &fig.color;
    p.font_style = style;
    p.font_colour = colour_given ? *colour_given : kOpaqueBlack;
    if (p.title_only || p.ops->select_font == nullptr) return;

    // The name is used in place when it ends inside the record; a name
    // that runs to the record's end is copied and cut.
    const char* name = payload_text(r, font::fixed);
    const size_t room = size_t(8) * size_t(r.n - font::fixed);
    const void* nul = std::memchr(name, 0, room);
    char copy[256];
    if (nul == nullptr) {
        const size_t n = std::min(room, sizeof copy - 1);
        std::memcpy(copy, name, n);
        copy[n] = 0;
        name = copy;
    }
    char fig_name[sizeof FontSpec::name + 1];
    if (name[0] == 0) name = font_spec_name(fig, fig_name);
    p.ops->select_font(name, size, style, colour_given, p.context);
}

void read_font_end(Pass& p) {
    p.font_style = 0;
    p.font_colour = kOpaqueBlack;
    if (!p.title_only) select_figure_font(p.ops, p.settings->fonts[kFigFont], p.context);
}

// Entries, text length, the box the painter writes, the entries' styles
// and the text. A record whose styles or text run past its end draws no
// legend.
void draw_legend_record(const Pass& p, const ListRecord& r) {
    namespace legend = dl::Legend;
    if (r.n < legend::fixed) return;
    double* payload = p.in->list + r.position + kRecordHeader;
    int32_t entries = 0, length = 0;
    if (legend::fits(r)) {
        entries = payload_i32(r.payload[legend::entries]);
        length = payload_i32(r.payload[legend::length]);
    }
    draw_legend(p.s, payload, entries, payload_text(r, legend::fixed + kLongStyleSize * entries),
                length, p.framed, p.settings, p.in->scratch, p.in->scratch_length, p.ops,
                p.context);
}

// The records of a 3-D subplot go into its scene, which is drawn as a
// whole after the loop; 2-D-only records are skipped there.
void draw_record(Pass& p, const ListRecord& r) {
    const bool drawing = !p.title_only && !p.is_3d && !p.layout_only;
    const bool scene = !p.title_only && p.is_3d && !p.layout_only;
    int status = 0;
    switch (r.opcode) {
    case kOpPolyline:
    case kOpPolylineQ:
    case kOpArea:
    case kOpPolyline3:
        if (drawing) status = render_line_record(p.painter, r);
        if (scene) status = render_line_record_3d(p.painter, p.scene, p.material, r);
        break;
    case kOpInfiniteLine3:
        if (drawing) status = render_infinite_line_3d(p.painter, nullptr, p.material, r);
        if (scene && p.scene != nullptr)
            status = render_infinite_line_3d(p.painter, p.scene, p.material, r);
        break;
    case kOpPolygons3:
        if (scene) status = render_polygon_set(p.painter, p.scene, p.material, r);
        break;
    case kOpMaterial:
        // The ambient and diffuse factors lead the payload, and are all a
        // painter reads of it.
        p.material = r.n > dl::Material::diffuse ? r.position + kRecordHeader : -1;
        break;
    case kOpInfiniteLine:
        if (drawing) status = render_infinite_line(p.painter, r);
        break;
    case kOpBars:
        if (drawing) status = render_bars(p.painter, r);
        break;
    case kOpCircles:
        if (drawing) draw_circles(p, r);
        break;
    case kOpBranches:
        if (drawing) draw_branches(p, r);
        break;
    case kOpErlocus:
        if (drawing)
            status = painter_erlocus(r, p.s, p.in->scratch, p.in->scratch_length, p.ops, p.context);
        break;
    case kOpText:
    case kOpText3:
    case kOpMath:
    case kOpMath3:
        if (!p.title_only && !p.layout_only) draw_anchored_record(p, r);
        break;
    case kOpImage:
    case kOpImageRgb:
        if (drawing)
            status = draw_image_record(r, p.colormap, p.colormap_count, p.in->scratch,
                                       p.in->scratch_length, p.s, p.ops, p.context, p.in->halt);
        break;
    case kOpPcolor:
        if (drawing)
            status = draw_color_cells(r, p.colormap, p.colormap_count, p.in->scratch,
                                      p.in->scratch_length, p.s, p.ops, p.context, p.in->halt);
        break;
    case kOpLegend:
        if (!p.title_only && (p.s->options & kOptionLegend)) draw_legend_record(p, r);
        break;
    case kOpZgrid:
    case kOpSgrid:
    case kOpHgrid:
    case kOpNgrid:
    case kOpZgridLines:
    case kOpZgridLines2:
    case kOpSgridLines:
    case kOpSgridLines2:
        if (drawing)
            draw_design_grid_record(p.s, r, p.settings->styles[kGridStyle], p.ops, p.context);
        break;
    case kOpTextBox:
        if (!p.title_only) draw_text_box(&p.rows, r, p.font_style, p.font_colour);
        break;
    case kOpTabs:
        read_tab_stops(&p.rows, r, p.in->list + r.position + kRecordHeader);
        break;
    case kOpSlider:
    case kOpLogSlider:
        status = draw_slider_row(&p.rows, r, p.in->list + r.position + kRecordHeader, !p.title_only,
                                 p.font_style, p.font_colour);
        break;
    case kOpPushButton:
    case kOpCheckBox:
    case kOpRadioButton:
        if (!p.title_only)
            status = draw_button_row(&p.rows, r, p.in->list + r.position + kRecordHeader,
                                     p.font_style, p.font_colour);
        break;
    case kOpPopupMenu:
        if (!p.title_only)
            status = draw_popup_row(&p.rows, r, p.in->list + r.position + kRecordHeader,
                                    p.font_style, p.font_colour);
        break;
    case kOpTextField:
        if (!p.title_only)
            status = draw_text_field_row(&p.rows, r, p.in->list + r.position + kRecordHeader,
                                         p.font_style, p.font_colour);
        break;
    case kOpTickFormat:
        read_tick_format(p, r);
        break;
    case kOpAltScale:
        read_alt_scale(p, r);
        break;
    case kOpFont:
        read_font(p, r);
        break;
    case kOpFontEnd:
        read_font_end(p);
        break;
    default:
        break;
    }
    if (status != 0) p.status = status;
}

void draw_ticks_record(const Pass& p, const ListRecord& r, AxisInk* ink) {
    TicksRecord t;
    if (!read_ticks_record(r, &t)) return;
    draw_custom_ticks(p.s, p.settings->styles[kHilightStyle], &p.settings->fonts[kTickFont],
                      &p.settings->fonts[kLabelFont], t.axis, t.first_count, t.first,
                      t.second_count, t.second, t.text_length, t.text, p.in->scratch,
                      p.in->scratch_length, p.ops, p.context, ink);
}

// Over the data: the frame, the automatic ticks and labels, then the ticks
// of every ticks record with the scale its altscale records select. With
// ink, only their labels are measured.
void draw_axes_over_data(Pass& p, int32_t start, AxisInk* ink = nullptr) {
    const FigureSettings& fs = *p.settings;
    draw_axes(p.s, frame_style(p), &fs.fonts[kTickFont], &fs.fonts[kLabelFont], p.formats,
              p.in->scratch, p.in->scratch_length, p.ops, p.context, ink);
    SectionWalk walk(p.in->list, p.in->length, start);
    ListRecord r;
    while (walk.next(&r)) {
        if (r.opcode == kOpTicks)
            draw_ticks_record(p, r, ink);
        else if (r.opcode == kOpAltScale)
            read_alt_scale(p, r);
    }
    p.s->alt_current = 0;
}

// "..." above and below a control stack that scrolls.
void draw_overflow_marks(const Pass& p) {
    const SubplotRecord* s = p.s;
    if (p.rows.height == 0 || s->scale_valid != 0 || s->limit_state[1] == 0 ||
        p.ops->draw_text == nullptr)
        return;
    const double* r = s->plot_rect;
    if (s->offset_y > 0)
        p.ops->draw_text(r[1], (r[2] + s->outer_rect[2]) / 2, "...", 3, kAlignEnd, nullptr,
                         p.context);
    if (s->limit_max[1] > s->offset_y)
        p.ops->draw_text(r[1], r[3], "...", 3, kAlignEnd | kAlignTop, nullptr, p.context);
}

// The scene in the scratch's second half, its front faces wound as the
// plot rectangle's y axis runs; null when not even its header fits.
Scene3D* start_scene(const Pass& p, const RenderInput& given) {
    const int32_t half = given.scratch_length / 2;
    const double* r = p.s->plot_rect;
    return scene3d_init(given.scratch + half, size_t(half) * sizeof(double), r[2] < r[3] ? 1 : 0, 1,
                        float(std::fmin(r[0], r[1])), float(std::fmax(r[0], r[1])),
                        float(std::fmin(r[2], r[3])), float(std::fmax(r[2], r[3])));
}

// Back to front through the painters, with the colour map, the lights and
// the records' half of the scratch.
void paint_scene(Pass& p) {
    if (p.scene == nullptr) return;
    ScenePaintContext c{};
    c.ops = p.ops;
    c.context = p.context;
    c.colormap = p.colormap;
    c.colormap_count = p.colormap_count;
    if (p.has_light) {
        c.lights = p.light.payload + dl::Light::fixed;
        c.light_count = p.light.n / dl::rest_per<kOpLight>;
    }
    c.scratch = p.in->scratch;
    c.scratch_length = p.in->scratch_length;
    c.list = p.in->list;
    c.length = p.in->length;
    Scene3DPainters painters = scene_painters(&c);
    painters.halt = p.in->halt;
    painters.work = c.scratch;
    painters.work_bytes = size_t(c.scratch_length) * sizeof(double);
    scene3d_render(p.scene, painters);
    if (c.status != 0) p.status = c.status;
}

// The 3-D box with its tick labels in the tick font and axis labels in the
// label font; with ink, the labels measured only.
void draw_box_labels(const Pass& p, AxisInk* ink = nullptr) {
    const FigureSettings& fs = *p.settings;
    draw_3d_box(p.s, frame_style(p), &fs.fonts[kTickFont], &fs.fonts[kLabelFont], p.ops, p.context,
                ink);
}

struct LabelPass {
    Pass* p;
    int32_t start;
};

void measure_labels(void* data, AxisInk* ink) {
    const LabelPass& l = *static_cast<LabelPass*>(data);
    if (l.p->is_3d) {
        draw_box_labels(*l.p, ink);
        return;
    }
    draw_axes_over_data(*l.p, l.start, ink);
    if (title_shown(*l.p))
        draw_title(l.p->s, l.p->settings, l.p->in->scratch, l.p->in->scratch_length, l.p->ops,
                   l.p->context, ink);
}

// Margins as wide as the labels of a framed subplot need (label_room.h).
void fit_margins(Pass& p, int32_t start) {
    if (!p.framed || p.title_only || p.ops->draw_text == nullptr || p.ops->draw_polyline == nullptr)
        return;
    LabelPass l{&p, start};
    fit_label_room(p.s, p.settings->plot_margins, measure_labels, &l);
}

// The pass over the section from `start`, or false when there is none. A
// 3-D subplot's records work in the scratch's first half; its scene lives
// in the second.
bool start_pass(const RenderInput& given, int32_t start, RenderInput* in, Pass* p) {
    if (given.subplot == nullptr || given.list == nullptr || start < 0 || start >= given.length)
        return false;
    *in = given;
    const bool is_3d = given.subplot->is_3d != 0;
    if (is_3d) in->scratch_length = given.scratch_length / 2;
    *p = Pass{};
    p->in = in;
    p->ops = in->ops != nullptr ? in->ops : &kNullDrawingOps;
    p->context = in->context;
    p->s = in->subplot;
    p->settings = in->settings != nullptr ? in->settings : &kDefaultFigureSettings;
    p->framed = p->s->scale_valid != 0 && (p->s->options & kOptionFrame) != 0;
    p->is_3d = is_3d;
    p->font_colour = kOpaqueBlack;
    p->material = -1;
    return true;
}

// A paint the break stopped: the plot's clip undone, nothing more drawn.
bool halted(const Pass& p, int32_t* position, int* status) {
    if (!p.title_only) unclip(p);
    *position = p.in->length;
    *status = kPaintHalted;
    return false;
}

} // namespace

namespace {

// One pass over the subplot: a paint, or with layout_only the layout alone
// (the rows, the legend and the open pop-up measured and their geometry
// written back through a table that draws nothing; the data, axes and
// title left out).
bool run_pass(const RenderInput& given, int32_t* position, int* status, bool layout_only) {
    *status = 0;
    const int32_t start = *position;
    RenderInput in;
    Pass p;
    DrawingOps quiet;
    RenderInput measured = given;
    if (layout_only && given.ops != nullptr) {
        quiet = measuring_only(*given.ops);
        measured.ops = &quiet;
    }
    if (!start_pass(measured, start, &in, &p)) return false;
    p.layout_only = layout_only;

    // Laid out with the metrics of this table first: a layout made for
    // another surface (a printed page's larger text) may have left no room.
    if (p.s->relayout) relayout_subplot(p.s, p.settings, p.ops, p.context);
    // A subplot with no room for its plot rectangle shows only its title.
    const uint32_t layout = p.s->layout_flags;
    if ((layout & kLayoutNoPlotRoom) && !(layout & kLayoutTitleTooTall) && title_shown(p)) {
        clip_to(p, p.s->outer_rect);
        if (!layout_only) draw_title_with(p);
        unclip(p);
        p.title_only = true;
    }
    control_rows_begin(&p.rows, p.ops, p.context, p.s, p.settings, in.scratch, in.scratch_length);
    p.background = p.settings->styles[p.framed ? kPlotbgStyle : kControlbgStyle].fill_color;
    p.rows.background = p.background;
    if (in.edit.active >= 0) {
        p.rows.edit_record = in.edit.position;
        p.rows.caret = in.edit.caret;
        p.rows.selection_end = in.edit.selection_end;
    }
    prescan(p, start);
    if (p.s->options & kOptionMathText) check_math_room(p, start);
    if (!in.labels_fitted) fit_margins(p, start);
    const double* pr = p.s->plot_rect;
    const double pull_in = 100.0 * (std::fabs(pr[1] - pr[0]) + std::fabs(pr[3] - pr[2]));
    p.painter = {p.ops, p.context, p.s, in.scratch, in.scratch_length, pull_in, in.halt};

    if (!p.title_only && !layout_only) {
        clip_to(p, p.s->plot_rect);
        draw_background(p);
        if (p.framed && !p.is_3d) draw_axes_under_data(p, start);
        if (p.framed && p.is_3d) {
            draw_3d_axes(p.s, p.settings->styles[kXygridStyle], frame_style(p),
                         p.settings->styles[kPlotbgStyle], p.ops, p.context);
            if (!p.s->orthographic && p.ops->draw_polyline) draw_box_labels(p);
        }
    }
    if (p.is_3d && !layout_only) p.scene = start_scene(p, given);
    if (layout_only && !p.title_only) clip_to(p, p.s->plot_rect);
    SectionWalk walk(in.list, in.length, start);
    ListRecord r;
    while (!paint_halted(in.halt, 1) && walk.next(&r))
        draw_record(p, r);
    p.s->alt_current = 0;
    if (in.halt != nullptr && in.halt->stopped) return halted(p, position, status);
    if (!p.title_only) {
        const int popup = draw_open_popup(&p.rows);
        if (popup != 0) p.status = popup;
    }
    if (p.is_3d && !layout_only) paint_scene(p);
    if (in.halt != nullptr && in.halt->stopped) return halted(p, position, status);
    if (!p.title_only) {
        if (p.framed && p.is_3d && p.s->orthographic && p.ops->draw_polyline && !layout_only)
            draw_box_labels(p);
        unclip(p);
    }
    *position = walk.end();
    *status = p.status;
    const bool more = walk.end() < in.length;
    if (p.title_only || layout_only) return more;

    clip_to(p, p.s->outer_rect);
    if (p.framed && !p.is_3d) draw_axes_over_data(p, start);
    if (!(layout & kLayoutTitleTooTall) && title_shown(p)) draw_title_with(p);
    draw_overflow_marks(p);
    unclip(p);
    return more;
}

} // namespace

bool render_display_list(const RenderInput& given, int32_t* position, int* status) {
    return run_pass(given, position, status, false);
}

bool lay_out_display_list(const RenderInput& given, int32_t* position, int* status) {
    return run_pass(given, position, status, true);
}

bool fit_display_list(const RenderInput& given, int32_t* position) {
    const int32_t start = *position;
    RenderInput in;
    Pass p;
    if (!start_pass(given, start, &in, &p)) return false;
    const uint32_t layout = p.s->layout_flags;
    p.title_only =
        (layout & kLayoutNoPlotRoom) && !(layout & kLayoutTitleTooTall) && title_shown(p);
    if (!p.title_only && p.s->relayout) relayout_subplot(p.s, p.settings, p.ops, p.context);
    SectionWalk walk(in.list, in.length, start);
    ListRecord r;
    while (walk.next(&r))
        if (r.opcode == kOpTickFormat) read_tick_format(p, r);
    fit_margins(p, start);
    *position = walk.end();
    return walk.end() < in.length;
}

void relayout_subplot(SubplotRecord* s, const FigureSettings* settings, const DrawingOps* ops,
                      void* context) {
    double tick_w = kFallbackCharWidth, label_w = kFallbackCharWidth;
    double tick_h = kFallbackLineHeight, label_h = kFallbackLineHeight,
           title_h = kFallbackLineHeight;
    if (ops != nullptr && ops->measure_text != nullptr) {
        const auto measure = [&](double* w, double* h) {
            ops->measure_text("0", 1, w, h, nullptr, nullptr, context);
        };
        if (ops->select_font != nullptr && settings != nullptr) {
            double unused = 0.0;
            select_font_spec(ops, settings->fonts[kTitleFont], context);
            measure(&unused, &title_h);
            select_font_spec(ops, settings->fonts[kTickFont], context);
            measure(&tick_w, &tick_h);
            select_font_spec(ops, settings->fonts[kLabelFont], context);
            measure(&label_w, &label_h);
        } else {
            measure(&tick_w, &tick_h);
            label_w = tick_w;
            label_h = title_h = tick_h;
        }
    }
    subplot_set_text_metrics(s, tick_w, tick_h, label_w, label_h, title_h);
    const double* m = settings != nullptr ? settings->plot_margins : kDefaultMargins;
    subplot_set_margins(s, m[0], m[1], m[2], m[3], m[4], m[5]);
}

void draw_rect_outline(double x0, double x1, double y0, double y1, const DrawingOps* ops,
                       const PlotStyle& style, void* context) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    if (ops->clip) ops->clip(x0, x1, y0, y1, context);
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    ops->draw_polyline(x, y, 5, &style, context);
    if (ops->unclip) ops->unclip(context);
}

void draw_zoom_box(double x0, double y0, double x1, double y1, const DrawingOps* ops,
                   void* context) {
    if (ops == nullptr) return;
    if (ops->draw_rectangle != nullptr) {
        ops->draw_rectangle(x0, y0, x1, y1, context);
        return;
    }
    if (ops->draw_polyline == nullptr) return;
    PlotStyle dashed;
    init_plot_style(&dashed);
    dashed.line_style = '-';
    dashed.flags = 0;
    dashed.line_color = 0xff000000;
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    ops->draw_polyline(x, y, 5, &dashed, context);
}

int64_t math_option_scratch_need(const double* list, int32_t length) {
    // The whole list's longest text bounds every section's.
    return list == nullptr ? 0 : math_text_need(list, length, -1);
}

namespace {

// The scratch, in doubles, one record needs.
int64_t record_scratch_need(const ListRecord& r) {
    int32_t m = 0;
    int64_t need = 0;
    switch (r.opcode) {
    case kOpPolyline:
    case kOpPolylineQ:
    case kOpArea:
    case kOpPolyline3:
        return line_record_scratch_need(r);
    case kOpPolygons3:
        return polygon_set_scratch_need(r);
    case kOpCircles:
        return payload_fits(r) ? 4 * int64_t(payload_i32(r.payload[dl::Circles::count])) : 0;
    case kOpBranches:
        for (int32_t at = dl::Branches::fixed;
             payload_count(r, at, &m) && 2 * int64_t(m) <= doubles_after(r, at); at += 1 + 2 * m)
            need = std::max(need, 2 * int64_t(m));
        return need;
    case kOpText:
    case kOpText3:
        return 3;
    case kOpMath:
    case kOpMath3:
        // A restored length beyond the record's text asks for nothing.
        return payload_fits(r) ? std::max<int64_t>(
                                     3, math_scratch_need(payload_i32(r.payload[dl::Math::length])))
                               : 0;
    case kOpImage:
    case kOpImageRgb:
        return image_record_scratch_need(r);
    case kOpPcolor:
        return color_cells_scratch_need(r);
    default:
        return 0;
    }
}

} // namespace

int64_t display_list_scratch_need(const double* list, int32_t length) {
    if (list == nullptr) return 0;
    ListReader reader(list, length);
    ListRecord r;
    int64_t need = 0;
    while (reader.next(&r))
        need = std::max(need, record_scratch_need(r));
    return need;
}

int64_t scene_scratch_need(const double* list, int32_t length, int32_t start, bool math_text) {
    if (list == nullptr || start < 0 || start >= length) return 0;
    SectionWalk walk(list, length, start);
    ListRecord r;
    int64_t records = math_text ? math_text_need(list, length, start) : 0;
    int64_t primitives = 0;
    while (walk.next(&r)) {
        records = std::max(records, record_scratch_need(r));
        primitives += scene_primitives_of(r);
    }
    const int64_t scene = primitives > 0 ? kSceneHeaderDoubles + kSceneSlotDoubles * primitives : 0;
    return 2 * std::max(records, scene);
}
