// The frame drawn around a subplot.
#include "runtime/figure/instance_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/block/app_status.h"
#include "runtime/figure/figure_entries.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// A drawing table that records its calls.
struct Recorder {
    // Each recorded call becomes one vector of doubles, so a whole call can be compared with a
    // single EXPECT_EQ.
    std::vector<std::vector<double>> calls;
    // Records the corners in the order they arrive; c is the Recorder passed as the drawing
    // context.
    static void rect(double x0, double y0, double x1, double y1, void* c) {
        static_cast<Recorder*>(c)->calls.push_back({x0, y0, x1, y1});
    }
    // Records the point count, then the style's line_style and line_color, then the points as
    // interleaved x, y pairs.
    static void line(const double* x, const double* y, int32_t n, const PlotStyle* s, void* c) {
        std::vector<double> v{double(n), double(s->line_style), double(s->line_color)};
        for (int32_t k = 0; k < n; ++k) {
            v.push_back(x[k]);
            v.push_back(y[k]);
        }
        static_cast<Recorder*>(c)->calls.push_back(v);
    }
};

TEST(Instances, FrameRectangleByTheSlotsPresent) {
    Recorder rec;
    // Neither the polyline slot nor the rectangle slot is set here, and draw_frame_rect records
    // nothing.
    DrawingOps ops = kNullDrawingOps;
    draw_frame_rect(&ops, 1, 2, 3, 4, &rec);
    EXPECT_TRUE(rec.calls.empty());
    ops.draw_polyline = Recorder::line;
    draw_frame_rect(&ops, 1, 2, 3, 4, &rec);
    ASSERT_EQ(rec.calls.size(), 1u);
    // The arguments are x0, x1, y0, y1: 1 .. 2 by 3 .. 4 becomes five points (1,3), (2,3), (2,4),
    // (1,4) and back to (1,3), closing the outline. The style '-' is compared through its
    // character code.
    const std::vector<double> outline = {5, '-', double(0xff000000u), 1, 3, 2, 3, 2, 4, 1, 4, 1, 3};
    EXPECT_EQ(rec.calls[0], outline);
    // Once the rectangle slot is set it is used instead of the polyline: exactly one more call is
    // recorded, with the corners reordered to x0, y0, x1, y1.
    ops.draw_rectangle = Recorder::rect;
    draw_frame_rect(&ops, 1, 2, 3, 4, &rec);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1], (std::vector<double>{1, 3, 2, 4}));
}

TEST(Instances, SelectionFrameWithHandlesInFreeLayout) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    InstanceBlockHeader* b = host.block;
    int32_t id;
    ASSERT_EQ(create_instance_record(b, &id), 0);
    reset_instance_view(b, id, true);
    // A figure of 1000 x 1000 units, its one subplot laid out over it.
    InstanceRecord* r = find_instance_record(b, id);
    r->figure_x1 = r->figure_y1 = 1000;
    layout_subplot_rects(r);
    Recorder rec;
    DrawingOps ops = kNullDrawingOps;
    ops.draw_rectangle = Recorder::rect;
    b->callbacks.drawing_ops = &ops;
    b->callbacks.drawing_context = &rec;
    // With the move shown, the frame of the 0 .. 1000 subplot is shifted by (10, 20), giving 10 ..
    // 1010 by 20 .. 1020.
    b->move_shown = 1;
    b->move_offset[0] = 10;
    b->move_offset[1] = 20;
    draw_selection_frame(b, id, 0);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], (std::vector<double>{10, 20, 1010, 1020}));
    // A free layout adds five more rectangles; the last is 6 units square and centred on the
    // shifted far corner (1010, 1020).
    find_instance_record(b, id)->free_layout = 1;
    draw_selection_frame(b, id, 0);
    ASSERT_EQ(rec.calls.size(), 6u);
    EXPECT_EQ(rec.calls[5], (std::vector<double>{1007, 1017, 1013, 1023}));
}

} // namespace
