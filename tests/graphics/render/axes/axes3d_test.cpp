// The 3-D box, its back-face grids, tick marks and labels, drawn through
// the recording table on 3-D subplots laid out as a 640 x 480 figure (tick
// characters 9.6 wide, lines 19.2 high). Where a label or tick stands is
// checked against the projection of the box edge it belongs to.
#include "graphics/render/axes/axes3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/recording_ops.h"

namespace {

constexpr uint32_t kTickBits = 0x2 | 0x40 | 0x800;
constexpr uint32_t kGridBits = 0x4 | 0x80 | 0x1000;
constexpr uint32_t kLabelBits = 0x8 | 0x100 | 0x2000;
constexpr uint32_t kAxisBits[3] = {0x2 | 0x4 | 0x8, 0x40 | 0x80 | 0x100, 0x800 | 0x1000 | 0x2000};

// Transcript numbers are rounded to 0.01.
constexpr double kNear = 0.011;

SubplotRecord box3d(double x0, double x1, double y0, double y1, double z0, double z1,
                    bool y_down = true) {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    s.is_3d = 1;
    if (y_down)
        scale_set_rect(&s, 0, 640, 0, 480);
    else
        scale_set_rect(&s, 0, 640, 480, 0);
    subplot_set_text_metrics(&s, 9.6, 19.2, 9.6, 19.2, 19.2);
    subplot_set_margins(&s, 4, 1, 1.5, 1.5, 0, 0);
    scale_set_fixed_limits(&s, x0, x1, y0, y1, z0, z1);
    subplot_set_labels(&s, "xlab", -1, "ylab", -1, "zlab", -1);
    compute_subplot_scale(&s);
    return s;
}

struct Pt {
    double x, y;
};

Pt project(const SubplotRecord& s, const double p[3]) {
    Pt out{0, 0};
    transform_points(&s, &p[0], &p[1], &p[2], 1, &out.x, &out.y, nullptr);
    return out;
}

// The point with u on axis a, q on the axis after it, r on the next.
Pt project_on(const SubplotRecord& s, int a, double u, double q, double r) {
    double p[3];
    p[a] = u;
    p[(a + 1) % 3] = q;
    p[(a + 2) % 3] = r;
    return project(s, p);
}

Pt unit(Pt from, Pt to) {
    const double dx = to.x - from.x, dy = to.y - from.y, n = std::hypot(dx, dy);
    return Pt{dx / n, dy / n};
}

struct TextCall {
    double x, y;
    int align;
    std::string text;
};

std::vector<TextCall> texts(const std::string& transcript) {
    std::vector<TextCall> out;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 5, "text ") != 0) continue;
        TextCall t{};
        std::istringstream fields(line.substr(5));
        std::string colour;
        fields >> t.x >> t.y >> t.align >> colour;
        const size_t open = line.find('"'), close = line.rfind('"');
        t.text = line.substr(open + 1, close - open - 1);
        out.push_back(t);
    }
    return out;
}

std::vector<std::vector<Pt>> polylines(const std::string& transcript) {
    std::vector<std::vector<Pt>> out;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 9, "polyline ") != 0) continue;
        std::istringstream points(line.substr(line.find('}') + 1));
        std::vector<Pt> p;
        for (std::string xy; points >> xy;) {
            const size_t comma = xy.find(',');
            p.push_back(Pt{std::atof(xy.substr(0, comma).c_str()),
                           std::atof(xy.substr(comma + 1).c_str())});
        }
        out.push_back(p);
    }
    return out;
}

std::string draw_axes(const SubplotRecord& s) {
    DrawingRecorder r;
    const PlotStyle style{};
    draw_3d_axes(&s, style, style, style, &r.ops(), r.context());
    return r.transcript();
}

std::string draw_box(const SubplotRecord& s) {
    DrawingRecorder r;
    const PlotStyle style{};
    draw_3d_box(&s, style, nullptr, nullptr, &r.ops(), r.context());
    return r.transcript();
}

bool all_finite(const std::string& transcript) {
    return transcript.find("nan") == std::string::npos &&
           transcript.find("inf") == std::string::npos;
}

// The texts of one axis: its tick labels, ending with its axis label.
std::vector<TextCall> axis_texts(const std::vector<TextCall>& all, const std::string& name) {
    std::vector<TextCall> out;
    for (const TextCall& t : all) {
        out.push_back(t);
        if (t.text == name) return out;
        if (t.text == "xlab" || t.text == "ylab" || t.text == "zlab") out.clear();
    }
    return {};
}

// Where the labels of one axis stand: beside the edge (b = edge_b,
// c = edge_c), a tick character width outwards along b or c (the sign of
// the direction on each, one of them 0).
struct LabelEdge {
    int axis;
    const char* name;
    double edge_b, edge_c, out_b, out_c;
    int align;
};

// Each label of the edge's axis stands at its value over the tick factor,
// 9.6 drawing units from the edge in the drawing direction of the outward
// axis; the tick labels reach the axis' upper limit, and the axis label
// stands on the same line beyond them.
void expect_labels_on_edge(const SubplotRecord& s, const std::string& transcript,
                           const LabelEdge& e) {
    const int a = e.axis, b = (a + 1) % 3;
    const double f = s.tick_factor[a];
    const std::vector<TextCall> group = axis_texts(texts(transcript), e.name);
    ASSERT_GE(group.size(), 3u) << e.name;
    const auto beside = [&](double u) {
        double p[3], q[3];
        p[a] = q[a] = u;
        p[b] = e.edge_b;
        q[b] = e.edge_b + e.out_b;
        p[(a + 2) % 3] = e.edge_c;
        q[(a + 2) % 3] = e.edge_c + e.out_c;
        const Pt on_edge = project(s, p), dir = unit(on_edge, project(s, q));
        return Pt{on_edge.x + 9.6 * dir.x, on_edge.y + 9.6 * dir.y};
    };
    double last = s.limit_min[a];
    for (size_t i = 0; i + 1 < group.size(); ++i) {
        const TextCall& t = group[i];
        const double u = std::atof(t.text.c_str()) / f;
        EXPECT_GE(u, s.limit_min[a]) << e.name << " " << t.text;
        EXPECT_LE(u, s.limit_max[a]) << e.name << " " << t.text;
        const Pt at = beside(u);
        EXPECT_NEAR(t.x, at.x, kNear) << e.name << " " << t.text;
        EXPECT_NEAR(t.y, at.y, kNear) << e.name << " " << t.text;
        EXPECT_EQ(t.align, e.align) << e.name << " " << t.text;
        last = u;
    }
    EXPECT_DOUBLE_EQ(last, s.limit_max[a]) << e.name;
    const TextCall& name = group.back();
    const Pt from = beside(last), along = unit(beside(s.limit_min[a]), from);
    const double dx = name.x - from.x, dy = name.y - from.y;
    EXPECT_NEAR(along.x * dy - along.y * dx, 0, 0.02) << e.name; // on the line
    EXPECT_GT(along.x * dx + along.y * dy, 9.6) << e.name;       // beyond the last
    EXPECT_EQ(name.align, e.align) << e.name;
}

TEST(Axes3D, DefaultCameraLooksAtTheFarCornerFromAbove) {
    const SubplotRecord s = box3d(-5, 5, 0, 20, 2, 3);
    double lo[3], hi[3], far[3], near[3], X[7], Y[7];
    box_outline(&s, lo, hi, far, near, X, Y);
    const double want_far[3] = {5, 20, 2}, want_near[3] = {-5, 0, 3};
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(lo[a], s.limit_min[a]);
        EXPECT_EQ(hi[a], s.limit_max[a]);
        EXPECT_EQ(far[a], want_far[a]) << a;
        EXPECT_EQ(near[a], want_near[a]) << a;
    }
    // (n, f, f), (n, n, f), (f, n, f), (f, n, n), (f, f, n), (n, f, n), closed.
    const double corners[7][3] = {{-5, 20, 2}, {-5, 0, 2},  {5, 0, 2},  {5, 0, 3},
                                  {5, 20, 3},  {-5, 20, 3}, {-5, 20, 2}};
    for (int i = 0; i < 7; ++i) {
        const Pt p = project(s, corners[i]);
        EXPECT_DOUBLE_EQ(X[i], p.x) << i;
        EXPECT_DOUBLE_EQ(Y[i], p.y) << i;
    }
}

TEST(Axes3D, LabelsStandOutsideTheSilhouetteEdges) {
    // The same alignments whichever way the drawing's y grows: the text
    // lies away from the box.
    for (bool y_down : {true, false}) {
        SCOPED_TRACE(y_down ? "y down" : "y up");
        const SubplotRecord s = box3d(-5, 5, 0, 20, 2, 3, y_down);
        const std::string out = draw_box(s);
        const LabelEdge edges[] = {
            {0, "xlab", 0, 2, -1, 0, 4},   // y = y min, z = z min, below
            {1, "ylab", 3, 5, +1, 0, 8},   // z = z max, x = x max, above
            {2, "zlab", -5, 20, -1, 0, 2}, // x = x min, y = y max, to the left
        };
        for (const LabelEdge& e : edges)
            expect_labels_on_edge(s, out, e);
    }
}

// From every side and whichever way y grows, a label's text lies on the
// side of the edge its anchor was moved to, and across the edge rather than
// along it.
TEST(Axes3D, AlignmentPutsTextAwayFromTheBox) {
    const double cameras[][3] = {{-3, -2, 1},  {3, -2, 1}, {3, 2, 1},  {-3, 2, 1},
                                 {-3, -2, -1}, {3, 2, -1}, {1, -3, 2}, {-2, 1, -3}};
    int seen[16] = {};
    for (bool y_down : {true, false})
        for (const auto& camera : cameras) {
            SubplotRecord s = box3d(-5, 5, 0, 20, 2, 3, y_down);
            s.camera_flags &= ~kCameraPositionAuto;
            for (int a = 0; a < 3; ++a)
                s.camera_position[a] = camera[a];
            compute_subplot_scale(&s);
            double lo[3], hi[3], far[3], near[3], X[7], Y[7];
            box_outline(&s, lo, hi, far, near, X, Y);
            const std::vector<TextCall> all = texts(draw_box(s));
            const char* names[3] = {"xlab", "ylab", "zlab"};
            const double down = y_down ? 1 : -1;
            for (int a = 0; a < 3; ++a) {
                const std::vector<TextCall> group = axis_texts(all, names[a]);
                ASSERT_GE(group.size(), 2u) << camera[0] << camera[1] << camera[2] << a;
                const int b = (a + 1) % 3, c = (a + 2) % 3;
                for (size_t i = 0; i < group.size(); ++i) {
                    const TextCall& t = group[i];
                    ++seen[t.align];
                    // Where the text lies from its anchor.
                    const Pt body = t.align == 1   ? Pt{1, 0}
                                    : t.align == 2 ? Pt{-1, 0}
                                    : t.align == 4 ? Pt{0, down}
                                                   : Pt{0, -down};
                    const double u = i + 1 == group.size() ? hi[a] : std::atof(t.text.c_str());
                    const Pt edge = project_on(s, a, u, near[b], far[c]);
                    const Pt along = unit(edge, project_on(s, a, u + 1, near[b], far[c]));
                    const double q_side = along.x * (t.y - edge.y) - along.y * (t.x - edge.x);
                    const double body_side = along.x * body.y - along.y * body.x;
                    EXPECT_GT(std::fabs(body_side), 0.5) << t.text;
                    EXPECT_GT(q_side * body_side, 0) << camera[0] << camera[1] << camera[2] << " "
                                                     << t.text << " align " << t.align;
                }
            }
        }
    EXPECT_TRUE(seen[1] && seen[2] && seen[4] && seen[8]);
}

TEST(Axes3D, TickFactorScalesLabelsNotPositions) {
    SubplotRecord s = box3d(0, 0.01, 0, 20, 2, 3);
    s.tick_factor[0] = 1000;
    s.options |= kGridBits;
    const std::string box = draw_box(s);
    expect_labels_on_edge(s, box, LabelEdge{0, "xlab", 0, 2, -1, 0, 4});
    bool zero = false, five = false;
    for (const TextCall& t : axis_texts(texts(box), "xlab")) {
        zero = zero || t.text == "0";
        five = five || t.text == "5";
    }
    EXPECT_TRUE(zero && five) << box;
    // Every grid line and tick mark inside the silhouette's bounds.
    const std::string axes = draw_axes(s);
    const std::vector<std::vector<Pt>> lines = polylines(axes);
    ASSERT_GT(lines.size(), 4u);
    Pt low = lines[0][0], high = low;
    for (const Pt& p : lines[0]) {
        low = Pt{std::fmin(low.x, p.x), std::fmin(low.y, p.y)};
        high = Pt{std::fmax(high.x, p.x), std::fmax(high.y, p.y)};
    }
    for (const auto& line : lines)
        for (const Pt& p : line) {
            EXPECT_TRUE(low.x - kNear <= p.x && p.x <= high.x + kNear) << p.x;
            EXPECT_TRUE(low.y - kNear <= p.y && p.y <= high.y + kNear) << p.y;
        }
}

TEST(Axes3D, EqualZLimitsLeaveZWithoutTicksGridOrLabels) {
    // As the data of a flat surface leave them.
    SubplotRecord s = box3d(0, 10, 0, 20, 0, 1);
    s.limit_min[2] = s.limit_max[2] = 1;
    compute_subplot_scale(&s);
    s.options |= kTickBits | kGridBits | kLabelBits;
    SubplotRecord without_z = s;
    without_z.options &= ~kAxisBits[2];
    const std::string axes = draw_axes(s), box = draw_box(s);
    EXPECT_EQ(axes, draw_axes(without_z));
    EXPECT_EQ(box, draw_box(without_z));
    EXPECT_TRUE(all_finite(axes + box)) << axes << box;
    // The y labels, which would stand off the edge along z, move out
    // across it along x.
    expect_labels_on_edge(s, box, LabelEdge{0, "xlab", 0, 1, -1, 0, 4});
    expect_labels_on_edge(s, box, LabelEdge{1, "ylab", 1, 10, 0, +1, 8});
    EXPECT_TRUE(axis_texts(texts(box), "zlab").empty()) << box;
    // x ticks into the floor, y ticks into the back wall.
    EXPECT_GT(polylines(axes).size(), 20u);
}

TEST(Axes3D, EyeInsideTheBoxRepairsTheSilhouetteAndDropsHiddenEdges) {
    SubplotRecord s = box3d(0, 1, 0, 1, 0, 1);
    s.orthographic = 0;
    s.camera_flags &= ~(kCameraTargetAuto | kCameraPositionAuto);
    const double eye[3] = {0.9, 0.5, 0.5}, target[3] = {2, 0.5, 0.5};
    for (int a = 0; a < 3; ++a) {
        s.camera_position[a] = eye[a];
        s.camera_target[a] = target[a];
    }
    compute_subplot_scale(&s);
    s.options |= kTickBits | kGridBits | kLabelBits;

    double lo[3], hi[3], far[3], near[3], X[7], Y[7];
    box_outline(&s, lo, hi, far, near, X, Y);
    const double want_far[3] = {1, 0, 0};
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(far[a], want_far[a]) << a;
    // Corners 0, 1 and 5 lie behind the eye: 0 takes the origin (5 is lost
    // too), 1 takes 0, 5 and the closing point take 4.
    const double corners[3][3] = {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}};
    const Pt want[7] = {{0, 0},
                        {0, 0},
                        project(s, corners[0]),
                        project(s, corners[1]),
                        project(s, corners[2]),
                        project(s, corners[2]),
                        project(s, corners[2])};
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(X[i], want[i].x) << i;
        EXPECT_DOUBLE_EQ(Y[i], want[i].y) << i;
    }

    const std::string axes = draw_axes(s), box = draw_box(s);
    EXPECT_TRUE(all_finite(axes + box)) << axes << box;
    // The x back edge reaches behind the eye; the y and z ones follow the
    // silhouette at once.
    const std::vector<std::vector<Pt>> lines = polylines(axes);
    ASSERT_GE(lines.size(), 3u);
    const Pt y_edge[2] = {project_on(s, 1, 0, 0, 1), project_on(s, 1, 1, 0, 1)};
    const Pt z_edge[2] = {project_on(s, 2, 0, 1, 0), project_on(s, 2, 1, 1, 0)};
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(lines[1][k].x, y_edge[k].x, kNear) << k;
        EXPECT_NEAR(lines[1][k].y, y_edge[k].y, kNear) << k;
        EXPECT_NEAR(lines[2][k].x, z_edge[k].x, kNear) << k;
        EXPECT_NEAR(lines[2][k].y, z_edge[k].y, kNear) << k;
    }
}

// Straight down an axis, from a side or from above, that axis has no
// extent on the drawing: it gets no ticks or labels, and the ticks and
// labels of the others that would be measured along it stay finite.
TEST(Axes3D, EndOnViewsHandOnlyFinitePoints) {
    const double cameras[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {1e-9, -1e-9, 1}};
    for (const auto& camera : cameras) {
        for (bool perspective : {false, true}) {
            SubplotRecord s = box3d(-5, 5, 0, 20, 2, 3);
            s.camera_flags &= ~kCameraPositionAuto;
            s.orthographic = perspective ? 0 : 1;
            for (int a = 0; a < 3; ++a)
                s.camera_position[a] =
                    perspective ? s.camera_target[a] + 50 * camera[a] : camera[a];
            compute_subplot_scale(&s);
            s.options |= kTickBits | kGridBits | kLabelBits;
            const std::string out = draw_axes(s) + draw_box(s);
            EXPECT_TRUE(all_finite(out)) << camera[0] << camera[1] << camera[2] << out;
            EXPECT_FALSE(texts(out).empty()) << camera[0] << camera[1] << camera[2];
        }
    }
}

// Tick marks stand on the two silhouette edges of their axis and point
// into the back faces, a tick length long; grid lines run from the same
// edges to the axis' back edge.
TEST(Axes3D, TicksAndGridLinesCrossTheBackFaces) {
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        SubplotRecord s = box3d(-5, 5, 0, 20, 2, 3);
        double lo[3], hi[3], far[3], near[3], X[7], Y[7];
        box_outline(&s, lo, hi, far, near, X, Y);
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        // Values of the two silhouette edges on axes b and c, and the
        // drawing direction into their back face.
        const double edge[2][2] = {{near[b], far[c]}, {far[b], near[c]}};
        const Pt into[2] = {
            unit(project_on(s, a, 0, near[b], far[c]), project_on(s, a, 0, far[b], far[c])),
            unit(project_on(s, a, 0, far[b], near[c]), project_on(s, a, 0, far[b], far[c]))};

        s.options = (s.options & ~(kTickBits | kGridBits)) | (kAxisBits[a] & kTickBits);
        std::vector<std::vector<Pt>> lines = polylines(draw_axes(s));
        ASSERT_GT(lines.size(), 4u);
        bool minor = false, major = false;
        for (size_t i = 4; i < lines.size(); ++i) {
            const int k = int(i % 2);
            const Pt p = lines[i][0], q = lines[i][1];
            // The point of the edge with the tick's own coordinate on a.
            const Pt start = project_on(s, a, 0, edge[k][0], edge[k][1]);
            const Pt end = project_on(s, a, 1, edge[k][0], edge[k][1]);
            const Pt along = unit(start, end);
            EXPECT_NEAR((p.x - start.x) * along.y - (p.y - start.y) * along.x, 0, 0.02) << i;
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            minor = minor || std::fabs(length - s.minor_tick_length) < 0.02;
            major = major || std::fabs(length - s.major_tick_length) < 0.02;
            EXPECT_NEAR((q.x - p.x) / length, into[k].x, 0.02) << i;
            EXPECT_NEAR((q.y - p.y) / length, into[k].y, 0.02) << i;
        }
        EXPECT_TRUE(minor && major);

        s.options = (s.options & ~(kTickBits | kGridBits)) | (kAxisBits[a] & kGridBits);
        lines = polylines(draw_axes(s));
        ASSERT_GT(lines.size(), 5u);
        for (size_t i = 4; i + 1 < lines.size(); i += 2) {
            EXPECT_NEAR(lines[i][1].x, lines[i + 1][1].x, kNear) << i;
            EXPECT_NEAR(lines[i][1].y, lines[i + 1][1].y, kNear) << i;
            for (int k = 0; k < 2; ++k) {
                const Pt d = unit(lines[i + k][0], lines[i + k][1]);
                EXPECT_NEAR(d.x, into[k].x, 0.02) << i;
                EXPECT_NEAR(d.y, into[k].y, 0.02) << i;
            }
        }
    }
}

double g_char_width = 0;

void fixed_measure(const char*, int32_t length, double* width, double* height, double*, double*,
                   void*) {
    *width = length * g_char_width;
    *height = 19.2;
}

// Without measure_text a label is its length in tick characters wide: the
// same labels as a table that measures characters so, and other ones than
// a table whose characters are half as wide again.
TEST(Axes3D, WithoutMeasureTextALabelIsItsCharactersWide) {
    for (double char_width : {7.0, 9.6}) {
        SubplotRecord s = box3d(0, 10, 0, 5, 0, 1);
        subplot_set_labels(&s, "abcde", -1, "fghij", -1, "klmno", -1);
        s.tick_char_width = char_width;
        s.tick_line_height = 19.2;
        const auto drawn = [&](double measured_width) {
            DrawingRecorder r;
            const PlotStyle style{};
            if (measured_width == 0) {
                r.ops().measure_text = nullptr;
            } else {
                r.ops().measure_text = fixed_measure;
                g_char_width = measured_width;
            }
            draw_3d_box(&s, style, nullptr, nullptr, &r.ops(), r.context());
            return r.transcript();
        };
        const std::string unmeasured = drawn(0);
        EXPECT_EQ(unmeasured, drawn(char_width)) << char_width;
        EXPECT_NE(unmeasured, drawn(1.5 * char_width)) << char_width;
    }
}

TEST(Axes3D, MissingOperationsSilenceWhatNeedsThem) {
    SubplotRecord s = box3d(0, 10, 0, 20, 0, 1);
    s.options |= kGridBits;
    DrawingRecorder r;
    const PlotStyle style{};
    r.ops().draw_polyline = nullptr;
    draw_3d_axes(&s, style, style, style, &r.ops(), r.context());
    EXPECT_EQ(r.transcript(), "");
    DrawingRecorder no_text;
    no_text.ops().draw_text = nullptr;
    draw_3d_box(&s, style, nullptr, nullptr, &no_text.ops(), no_text.context());
    EXPECT_EQ(polylines(no_text.transcript()).size(), 1u);
    EXPECT_EQ(no_text.transcript().find("measure"), std::string::npos);
    EXPECT_TRUE(texts(no_text.transcript()).empty());
}

} // namespace
