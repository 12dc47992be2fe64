// Painting a figure: the subplots' bounding rectangle, the copy rectangle,
// the subplot walk and the scratch a paint lends the renderer.
#include "runtime/figure/figure_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/render/drawing/recording_ops.h"
#include "runtime/block/app_status.h"
#include "runtime/figure/figure_entries.h"
#include "tests/runtime/instance_fixture.h"

namespace {

struct PaintFixture : BlockHost {
    int32_t id = -1;

    void setup(size_t bytes) {
        ASSERT_EQ(start(bytes), 0);
        ASSERT_EQ(create_instance_record(block, &id), 0);
        reset_instance_view(block, id, true);
        InstanceRecord* r = find_instance_record(block, id);
        r->figure_x1 = 640;
        r->figure_y1 = 480;
        layout_subplot_rects(r);
    }
    InstanceRecord* record() { return find_instance_record(block, id); }

    // Stores the doubles as the instance's closed list.
    void put_list(const std::vector<double>& list) {
        uint8_t* heap = block_region(block, 1);
        int32_t position = 0, used = 0, capacity = 0;
        ASSERT_EQ(graphics_heap_open_list(heap, id, &position, &used, &capacity), 0);
        ASSERT_LE(int64_t(list.size()), capacity);
        std::copy(list.begin(), list.end(), graphics_heap_slots(heap, position));
        graphics_heap_close_list(heap, position, id, int32_t(list.size()));
    }

    int paint(DrawingRecorder& recorder, bool background) {
        block->callbacks.drawing_ops = &recorder.ops();
        block->callbacks.drawing_context = recorder.context();
        return render_figure(&block, id, background);
    }
};

size_t count_lines(const std::string& text, const std::string& start) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find('\n' + start, at)) != std::string::npos; ++at)
        ++n;
    return n + (text.compare(0, start.size(), start) == 0 ? 1 : 0);
}

TEST(FigurePaint, BoundingRectKeepsSubplotZerosDirections) {
    PaintFixture f;
    f.setup(1 << 20);
    InstanceRecord* r = f.record();
    r->grid_rows = 1;
    r->grid_columns = 2;
    struct Case {
        double first[4], second[4], expected[4];
    } cases[] = {
        {{0, 100, 0, 50}, {150, 300, 20, 90}, {0, 300, 0, 90}},
        // Reversed x in subplot 0: the low edge takes the maximum.
        {{100, 0, 0, 50}, {300, 150, -10, 40}, {300, 0, -10, 50}},
        // Reversed y in subplot 0 (y up).
        {{0, 100, 50, 0}, {120, 200, 90, 30}, {0, 200, 90, 0}},
    };
    for (const Case& c : cases) {
        std::copy(c.first, c.first + 4, r->subplots[0].outer_rect);
        std::copy(c.second, c.second + 4, r->subplots[1].outer_rect);
        double out[4] = {};
        subplots_bounding_rect(f.block, f.id, &out[0], &out[1], &out[2], &out[3]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out[k], c.expected[k]) << c.first[0] << " edge " << k;
    }
}

TEST(FigurePaint, CopyRectBySelection) {
    PaintFixture f;
    f.setup(1 << 20);
    InstanceRecord* r = f.record();
    r->grid_rows = 1;
    r->grid_columns = 2;
    layout_subplot_rects(r);
    double x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    // No single selection in a fixed layout: the figure extent.
    r->selection = 3;
    figure_copy_rect(f.block, f.id, &x0, &x1, &y0, &y1);
    EXPECT_EQ((std::vector<double>{x0, x1, y0, y1}), (std::vector<double>{0, 640, 0, 480}));
    // One selected subplot: its outer rectangle; null outputs are skipped.
    r->selection = 2;
    figure_copy_rect(f.block, f.id, &x0, nullptr, nullptr, &y1);
    EXPECT_EQ(x0, 320);
    EXPECT_EQ(y1, 480);
    // A free layout without a single selection: the subplots' bounds.
    r->selection = 3;
    r->free_layout = 1;
    r->subplots[1].outer_rect[1] = 900;
    figure_copy_rect(f.block, f.id, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x1, 900);
    // An unknown instance leaves the outputs.
    x0 = 7;
    figure_copy_rect(f.block, f.id + 100, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 7);
}

TEST(FigurePaint, SubplotWalkRefusesWhatIsNotASubplot) {
    PaintFixture f;
    f.setup(1 << 20);
    DrawingRecorder recorder;
    int st = -1;
    int32_t position = 0;
    // No list yet.
    EXPECT_FALSE(
        render_subplot(f.block, f.id, &position, &recorder.ops(), recorder.context(), &st));
    f.put_list({77, -1, -1, 1, 0, 58, -1, -1, 5, 0, 0, 0, 0, 0});
    struct Case {
        const char* what;
        int32_t id_offset;
        int32_t position;
        bool null_ops;
    } cases[] = {
        {"no table", 0, 0, true},
        {"unknown instance", 100, 0, false},
        {"not a start record", 0, 5, false},
        {"at the end", 0, 14, false},
        {"past the end", 0, 400, false},
        {"negative", 0, -5, false},
    };
    for (const Case& c : cases) {
        position = c.position;
        recorder.clear();
        EXPECT_FALSE(render_subplot(f.block, f.id + c.id_offset, &position,
                                    c.null_ops ? nullptr : &recorder.ops(), recorder.context(),
                                    &st))
            << c.what;
        EXPECT_EQ(recorder.transcript(), "") << c.what;
    }
}

TEST(FigurePaint, PaintClearsTheChangeFlags) {
    PaintFixture f;
    f.setup(1 << 20);
    f.put_list({77, -1, -1, 1, 0});
    f.record()->flags |= DISPLAY_CHANGED;
    f.block->zoom_box_shown = 1;
    DrawingRecorder recorder;
    EXPECT_EQ(f.paint(recorder, true), 0);
    EXPECT_EQ(f.record()->flags & DISPLAY_CHANGED, 0u);
    EXPECT_EQ(f.block->zoom_box_shown, 0);
    // The window background comes first: the subplots' bounds widened by
    // the extent, so that it covers the window whatever the subplots do.
    EXPECT_EQ(recorder.transcript().rfind("clip 0 1280 0 960\npolyline 5 ", 0), 0u)
        << recorder.transcript();
}

// Circles whose scratch the heap cannot lend: the block grows before the
// paint, and every circle is drawn once.
TEST(FigurePaint, ScratchBeyondTheHeapGrowsTheBlock) {
    PaintFixture f;
    f.setup(256 << 10);
    const int32_t capacity = graphics_heap_capacity(block_region(f.block, 1));
    const int32_t n = capacity / 4;
    std::vector<double> list = {77, -1, -1, 1, 0,        6, -1, -1, double(5 + 3 * n),
                                0,  0,  0,  0, double(n)};
    for (int part = 0; part < 3; ++part)
        for (int32_t k = 0; k < n; ++k)
            list.push_back(part == 2 ? 0.01 : k % 2);
    f.put_list(list);
    DrawingRecorder recorder;
    const int calls_before = f.calls;
    EXPECT_EQ(f.paint(recorder, false), 0);
    EXPECT_GT(f.calls, calls_before);
    EXPECT_EQ(count_lines(recorder.transcript(), "ellipse "), size_t(n));
    // A block that cannot grow reports the overflow.
    PaintFixture g;
    g.setup(256 << 10);
    g.block->callbacks.grow = nullptr;
    g.put_list(list);
    DrawingRecorder again;
    EXPECT_EQ(g.paint(again, false), kPlotOverflow);
}

} // namespace
