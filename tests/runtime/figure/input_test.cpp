// The mouse runners on compiled VK figures: handlers log their calls
// through note(), the display lists come from the graphics builtins, and
// the tests count undo levels and read the limit states.
#include "runtime/figure/input/mouse_runners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/render/drawing/recording_ops.h"
#include "runtime/block/record_kinds.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/figure_render.h"
#include "runtime/graphics_library.h"
#include "runtime/handlers/handler_runners.h"
#include "tests/runtime/handler_fixture.h"

namespace {

// Collects every status message the runtime sends, in order, so a test can compare the whole
// sequence. It is cleared in load and before each check.
std::vector<std::string> g_status;
void record_status(InstanceBlockHeader*, int32_t, const char* text, void*) {
    g_status.push_back(text);
}

// A clock whose origins hold the time they were restarted at.
double g_now = 1;
// Reads its slot as a double origin and returns g_now minus that origin, or g_now itself when the
// slot is null. A nonzero reset moves the origin to g_now. With the origin at 1 and g_now at 1.06,
// it returns 0.06 and, on reset, stores 1.06.
double test_clock(void* slot, int, int reset, uintptr_t) {
    double* origin = static_cast<double*>(slot);
    const double since = g_now - (origin != nullptr ? *origin : 0);
    if (reset && origin != nullptr) *origin = g_now;
    return since;
}

// Figure "A" shows the point (1, 1) of element 1 from px, py; "B" the
// point (3, 3) of element 7; "C" has no draw handler. `handlers` go after
// A's draw record, `b_handlers` after B's.
std::string app(const std::string& handlers, const std::string& b_handlers = "",
                const std::string& top = "") {
    // show logs 41 on each draw, so count(41) counts draws. moveto and stop each log 32. moveto
    // raises an error only when a > 3.5 and b < 1.5, which the failing-drag test hits with (3.8,
    // 1). hello gives the text used as a mouseover message.
    return "variable px, py, n\n"
           "init (px, py) = start()\n" +
           top +
           "figure \"A\"\n"
           "draw show(px, py)\n" +
           handlers +
           "figure \"B\"\n"
           "draw showb()\n" +
           b_handlers +
           "figure \"C\"\n"
           "functions {@\n"
           "function [x, y] = start()\n"
           "  x = 1; y = 1;\n"
           "function show(x, y)\n"
           "  note(41, 0);\n"
           "  plot(x, y, 'o', 1);\n"
           "  scale([0 4 0 4]);\n"
           "function showb()\n"
           "  plot(3, 3, 'o', 7);\n"
           "  scale([0 4 0 4]);\n"
           "function [x, y] = moveto(a, b)\n"
           "  note(32, 0);\n"
           "  if a > 3.5 && b < 1.5, error('too far'); end\n"
           "  x = a; y = b;\n"
           "function y = stop()\n"
           "  note(32, 0);\n"
           "  cancel;\n"
           "  y = 0;\n"
           "function t = hello()\n"
           "  t = 'over';\n"
           "@}\n";
}

// origins are the clock origin doubles handed to the runtime. entries holds the offsets of the
// three figure records from the instance header, which the tests use as A, B and C by index.
struct Mouse : Handlers {
    double origins[8] = {};
    int32_t entries[3] = {};

    // Compiles, initialises and shows the figure: subplot 0 shows "A" and,
    // with `two`, subplot 1 shows `second` ("B" or "C") beside it; then it
    // is painted once, as the window would, to lay the subplots out.
    void load(const std::string& text, bool two = false, int second = 1) {
        begin(4 << 20, kGraphicsLibraryTable);
        ASSERT_EQ(compile(text), 0) << errors;
        block->callbacks.status_message = record_status;
        block->callbacks.host_clock = test_clock;
        // The runtime gets the origins array as raw bytes, while test_clock reads each slot it is
        // given as a double.
        block->callbacks.clock_origins = reinterpret_cast<uint8_t*>(origins);
        block->callbacks.clock_offset = 0;
        g_status.clear();
        g_now = 1;
        int32_t header = -1, p = -1;
        ASSERT_EQ(find_instance_header(block, id, &header), 0);
        // p is carried from one call to the next, and the tests rely on the three calls yielding
        // A, B and C in that order. entries[second] then picks B for 1 and C for 2.
        for (int32_t& e : entries) {
            ASSERT_EQ(find_record(block, id, &p, kFigureKind), 0);
            e = p - header;
        }
        ASSERT_EQ(run_init_handlers(&block, id), 0) << errors;
        // A 1 x 2 grid with A in column 0 and the chosen figure in column 1.
        if (two) {
            ASSERT_EQ(set_subplot_grid(block, id, 1, 2), 0);
            ASSERT_EQ(set_subplot_figure(block, id, 0, 0, entries[0], true), 0);
            ASSERT_EQ(set_subplot_figure(block, id, 0, 1, entries[second], true), 0);
        }
        // The wider 800 extent for two subplots keeps each about as wide as the single subplot on
        // 400.
        run_resize_handler(&block, id, 0, two ? 800 : 400, 0, 300);
        ASSERT_EQ(run_draw_handlers(&block, id), 0) << errors;
        // The paint lays the subplots out, so plot_rect, scale and offset are set before at_x and
        // at_y are used. Clearing g_log afterwards makes counts start from zero after load's own
        // draw.
        paint();
        g_log.clear();
    }

    // The window's paint: the lines of its transcript that start with
    // `prefix`.
    std::vector<std::string> paint(const std::string& prefix = "-", bool rectangle = true) {
        DrawingRecorder recorder;
        // Removing the rectangle slot makes the zoom box fall back to a dashed polyline, as the
        // zoom-box test checks.
        if (!rectangle) recorder.ops().draw_rectangle = nullptr;
        block->callbacks.drawing_ops = &recorder.ops();
        block->callbacks.drawing_context = recorder.context();
        render_figure(&block, id, true);
        // The recorder is local and dies on return, so the block must not keep pointers to its ops
        // or context.
        block->callbacks.drawing_ops = nullptr;
        block->callbacks.drawing_context = nullptr;
        std::vector<std::string> lines;
        const std::string& t = recorder.transcript();
        for (size_t from = 0, end; from < t.size(); from = end + 1) {
            end = t.find('\n', from);
            // A line is kept only when it begins with prefix.
            if (t.compare(from, prefix.size(), prefix) == 0)
                lines.push_back(t.substr(from, end - from));
        }
        return lines;
    }

    InstanceRecord* rec() { return find_instance_record(block, id); }
    SubplotRecord& sub(int32_t k) { return rec()->subplots[k]; }
    // Drawing coordinates of a data point of subplot k.
    double at_x(int32_t k, double u) { return sub(k).offset_x + sub(k).scale_x * u; }
    double at_y(int32_t k, double v) { return sub(k).offset_y + sub(k).scale_y * v; }

    // Returns the current undo level of the instance read from region 4; the level count is
    // discarded.
    int32_t levels() {
        int32_t count = 0, current = -1;
        var_store_levels(block_region(block, 4), id, &count, &current);
        return current;
    }
    // True when any limit state of subplot k has bit 0x40 set, which the tests read as the mark of
    // a press in progress.
    bool press_bits(int32_t k) {
        return std::any_of(std::begin(sub(k).limit_state), std::end(sub(k).limit_state),
                           [](int32_t s) { return (s & 0x40) != 0; });
    }
    int count(int k) { return int(std::count(g_log.begin(), g_log.end(), k)); }

    int down(double x, double y, bool shift = false) {
        return on_mouse_down(&block, id, shift, x, y);
    }
    int drag(double x, double y, bool shift = false) {
        return on_mouse_drag(&block, id, shift, x, y);
    }
    int up() { return on_mouse_up(&block, id, false); }
};

// mousedrag moves px and py to the pointer's data coordinates through moveto, and mouseup logs 34
// once per release.
const char* const kDrag = "mousedrag (px, py) = moveto(_x1, _y1)\n"
                          "mouseup note(34, 0)\n";

TEST(MouseRunners, APointFollowsItsMousedragHandler) {
    Mouse m;
    m.load(app(kDrag));
    const int32_t before = m.levels();
    // A press on A's point at data (1, 1) starts a drag of kind 1 on subplot 0.
    ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0) << m.errors;
    EXPECT_EQ(m.block->drag_subplot, 0);
    EXPECT_EQ(m.block->drag_kind, 1);
    EXPECT_EQ(m.levels(), before + 1) << "one undo step a press";
    EXPECT_TRUE(m.press_bits(0));
    ASSERT_EQ(m.drag(m.at_x(0, 2), m.at_y(0, 3)), 0) << m.errors;
    EXPECT_EQ(m.value("px"), "2");
    EXPECT_EQ(m.value("py"), "3");
    EXPECT_EQ(m.up(), 0);
    EXPECT_EQ(m.count(34), 1);
    EXPECT_FALSE(m.press_bits(0));
    EXPECT_EQ(m.levels(), before + 1);
    EXPECT_EQ(m.block->drag_subplot, -1);
    EXPECT_EQ(m.block->drag_kind, 0);
    // Once the release has ended the press, a second release finds none and returns 10200.
    EXPECT_EQ(m.up(), 10200) << "no press in progress";
}

TEST(MouseRunners, PressesThatDoNotStart) {
    struct Case {
        const char* what;
        int32_t mode;
        bool on_c; // subplot 1 shows "C", which has no draw handler
        double x, y;
        int32_t id_offset;
        int result;
    } const cases[] = {
        {"no draw handler", 1, true, 600, 150, 0, 10200},
        {"outside every subplot", 1, false, 1, 1, 0, 10200},
        {"no such instance", 1, false, 200, 150, 1, 10042},
        {"nothing picked, no handler for it", 1, false, 300, 100, 0, 10200},
    };
    for (const Case& c : cases) {
        Mouse m;
        // The drag handlers take element 1 only.
        m.load(app("mousedrag 1 (px, py) = moveto(_x1, _y1)\n"), true, c.on_c ? 2 : 1);
        m.block->mouse_action_mode = c.mode;
        const std::vector<int32_t> states(std::begin(m.sub(0).limit_state),
                                          std::end(m.sub(0).limit_state));
        // In every case the press returns the listed result and leaves no drag subplot, no drag
        // kind and unchanged limit states.
        EXPECT_EQ(on_mouse_down(&m.block, m.id + c.id_offset, false, c.x, c.y), c.result) << c.what;
        EXPECT_EQ(m.block->drag_subplot, -1) << c.what;
        EXPECT_EQ(m.block->drag_kind, 0) << c.what;
        EXPECT_EQ(states, std::vector<int32_t>(std::begin(m.sub(0).limit_state),
                                               std::end(m.sub(0).limit_state)))
            << c.what;
        // Since no press started, a drag also returns 10200.
        EXPECT_EQ(m.drag(200, 150), 10200) << c.what;
    }
}

TEST(MouseRunners, AFailingMousedragEndsThePressWithoutItsBit) {
    Mouse m;
    m.load(app(kDrag));
    const std::vector<int32_t> states(std::begin(m.sub(0).limit_state),
                                      std::end(m.sub(0).limit_state));
    const int32_t before = m.levels();
    ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0);
    // moveto raises its error for data (3.8, 1), so the drag handler fails.
    EXPECT_NE(m.drag(m.at_x(0, 3.8), m.at_y(0, 1)), 0) << "moveto refuses the corner";
    EXPECT_FALSE(m.press_bits(0));
    EXPECT_EQ(m.block->drag_subplot, -1);
    EXPECT_EQ(m.levels(), before) << "the press's step dropped";
    EXPECT_EQ(m.value("px"), "1");

    // Two whole presses leave the states as they were.
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0);
        ASSERT_EQ(m.drag(m.at_x(0, 1), m.at_y(0, 2)), 0);
        ASSERT_EQ(m.up(), 0);
        ASSERT_EQ(m.value("py"), "2");
        // Puts py back to 1 and redraws, so the next press at data (1, 1) lands on the point
        // again.
        m.set("py", 1);
        ASSERT_EQ(run_draw_handlers(&m.block, m.id), 0);
    }
    EXPECT_EQ(states, std::vector<int32_t>(std::begin(m.sub(0).limit_state),
                                           std::end(m.sub(0).limit_state)));
}

TEST(MouseRunners, ACancellingMousedragHandsOnToMousedragcont) {
    struct Case {
        const char* handlers;
        int result;
        int cont_calls;
        bool press_left;
        int levels_added;
    } const cases[] = {
        {"mousedrag n = stop()\nmousedragcont 1 note(33, 0)\n", 0, 1, true, 1},
        {"mousedrag n = stop()\n", 402, 0, false, 0},
    };
    for (const Case& c : cases) {
        Mouse m;
        m.load(app(c.handlers));
        const int32_t before = m.levels();
        EXPECT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), c.result) << c.handlers;
        EXPECT_EQ(m.count(32), 1) << c.handlers;
        EXPECT_EQ(m.count(33), c.cont_calls) << c.handlers;
        EXPECT_EQ(m.block->drag_subplot >= 0, c.press_left) << c.handlers;
        EXPECT_EQ(m.levels(), before + c.levels_added) << c.handlers;
        EXPECT_EQ(m.press_bits(0), c.press_left) << c.handlers;
    }
}

TEST(MouseRunners, DraggedOutAndIn) {
    struct Case {
        const char* dragin;
        int32_t drag_subplot;
        bool dragin_called;
    } const cases[] = {
        {"dragin note(390000 + _x0 * 100 + _id * 10 + _nb, 0)\n", 1, true},
        {"dragin note(390000 + undefined_thing, 0)\n", 0, false},
    };
    for (const Case& c : cases) {
        Mouse m;
        m.load(app("mousedrag (px, py) = moveto(_x1, _y1)\ndragout note(40, _id)\n", c.dragin),
               true);
        ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0) << m.errors;
        const CurrentEvent dragged = m.block->event;
        const int32_t before = m.levels();
        g_log.clear();
        // Onto B's own point (3, 3) of element 7.
        ASSERT_EQ(m.drag(m.at_x(1, 3), m.at_y(1, 3)), 0) << m.errors;
        EXPECT_EQ(m.count(40), 1) << c.dragin;
        // x0 1, id 1, nb 1: the dragged element's, not B's.
        EXPECT_EQ(m.count(390111), c.dragin_called ? 1 : 0) << c.dragin;
        EXPECT_EQ(m.block->drag_subplot, c.drag_subplot) << c.dragin;
        EXPECT_EQ(m.levels(), before) << "one step still";
        // Only the subplot that holds the drag carries the press bits.
        EXPECT_EQ(m.press_bits(c.drag_subplot), true) << c.dragin;
        EXPECT_EQ(m.press_bits(1 - c.drag_subplot), false) << c.dragin;
        if (!c.dragin_called) {
            EXPECT_EQ(m.block->event.element_id, dragged.element_id);
            EXPECT_EQ(m.block->event.x0, dragged.x0);
            EXPECT_EQ(m.block->event.event_subplot, 0);
        }
        EXPECT_EQ(m.up(), 0);
        EXPECT_FALSE(m.press_bits(0));
        EXPECT_FALSE(m.press_bits(1));
    }
}

TEST(MouseRunners, TheDraginEventKeepsTheDraggedElement) {
    Mouse m;
    m.load(
        app("mousedrag (px, py) = moveto(_x1, _y1)\ndragout note(40, 0)\n", "dragin note(39, 0)\n"),
        true);
    ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0);
    const CurrentEvent dragged = m.block->event;
    ASSERT_EQ(m.drag(m.at_x(1, 3), m.at_y(1, 3)), 0);
    const CurrentEvent& e = m.block->event;
    // The bits under this mask stay as the press set them, together with the element, number,
    // point index and x0, y0.
    EXPECT_EQ(e.valid & 0x381bu, dragged.valid & 0x381bu);
    EXPECT_EQ(e.element_id, 1);
    EXPECT_EQ(e.element_number, dragged.element_number);
    EXPECT_EQ(e.point_index, dragged.point_index);
    EXPECT_EQ(e.x0, 1);
    EXPECT_EQ(e.y0, 1);
    EXPECT_EQ(e.event_subplot, 1) << "the rest is B's";
}

TEST(MouseRunners, CursorAndStatusByMode) {
    struct Case {
        int32_t mode;
        bool shift;
        int is_3d; // 0 flat, 1 perspective, 2 orthographic
        int cursor;
        const char* status;
    } const cases[] = {
        {2, true, 0, 3, "Zoom (hold down the Shift key to zoom out)"},
        {2, false, 0, 2, "Zoom (hold down the Shift key to zoom out)"},
        {6, false, 0, 3, "Zoom (hold down the Shift key to zoom out)"},
        {3, false, 0, 4, "Zoom along x axis (hold down the Shift key to zoom out)"},
        {7, false, 0, 5, "Zoom along x axis (hold down the Shift key to zoom out)"},
        {4, false, 0, 6, "Drag (hold down the Shift key to drag along x axis)"},
        {4, true, 0, 7, "Drag (hold down the Shift key to drag along x axis)"},
        {8, false, 0, 7, "Drag (hold down the Shift key to drag along x axis)"},
        {4, false, 1, 18, "Orbit around target"},
        {4, true, 1, 22, "Make camera dolly laterally"},
        {3, false, 1, 23, "Make camera dolly forward"},
        {3, true, 1, 23, "Make camera dolly forward (fixed target)"},
        {1, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Mouse m;
        m.load(app(""));
        m.block->mouse_action_mode = c.mode;
        // The 3D flags are set straight on the subplot, with no figure change.
        m.sub(0).is_3d = c.is_3d != 0;
        m.sub(0).orthographic = c.is_3d == 2;
        const double x = m.at_x(0, 2), y = m.at_y(0, 2);
        EXPECT_EQ(query_cursor_kind(&m.block, m.id, c.shift, x, y), c.cursor)
            << c.mode << c.shift << c.is_3d;
        g_status.clear();
        // Each case reports exactly one status message, and mouse mode 1 reports an empty one.
        EXPECT_EQ(on_mouse_over(&m.block, m.id, c.shift, x, y), 0);
        EXPECT_EQ(g_status, std::vector<std::string>{c.status}) << c.mode << c.shift << c.is_3d;
    }
}

TEST(MouseRunners, AMouseoverThatSetsOnlyTheMessageDrawsNothing) {
    struct Case {
        const char* handler;
        int draws;
        std::vector<std::string> status;
    } const cases[] = {
        {"mouseover _msg = hello()\n", 0, {"over"}},
        {"mouseover n = note(36, 1)\n", 1, {""}},
    };
    for (const Case& c : cases) {
        Mouse m;
        m.load(app(c.handler));
        g_status.clear();
        // A mouseover that assigns only _msg triggers no draw and reports the handler's text. One
        // that assigns n redraws once and reports an empty message.
        EXPECT_EQ(on_mouse_over(&m.block, m.id, false, m.at_x(0, 2), m.at_y(0, 2)), 0);
        EXPECT_EQ(m.count(41), c.draws) << c.handler;
        EXPECT_EQ(g_status, c.status) << c.handler;
        EXPECT_EQ(m.rec()->hover_subplot, 0);
    }
}

TEST(MouseRunners, AReleaseAfterAHoverFindsNoPress) {
    Mouse m;
    m.load(app(kDrag));
    // The hover names subplot 0 as drag_subplot, but it is no press, so the release returns 10200.
    ASSERT_EQ(on_mouse_over(&m.block, m.id, false, m.at_x(0, 2), m.at_y(0, 2)), 0);
    EXPECT_EQ(m.block->drag_subplot, 0) << "the hover names the subplot under the mouse";
    EXPECT_EQ(m.up(), 10200);
    EXPECT_EQ(m.count(34), 0) << "no mouseup handler without a press";
}

TEST(MouseRunners, MovesCloserThanTheMouseIntervalAreLeftOut) {
    Mouse m;
    m.load(app("mouseover n = note(36, 1)\n" + std::string(kDrag)));
    m.block->mouse_interval = 0.05;
    const double x = m.at_x(0, 2), y = m.at_y(0, 2);
    EXPECT_EQ(on_mouse_over(&m.block, m.id, false, x, y), 0);
    g_now += 0.01;
    g_log.clear();
    // Set to -1 so that any change made by the early mouseover would show.
    m.rec()->hover_subplot = -1;
    // Only 0.01 has passed against an interval of 0.05, so the runner returns 10202 and runs
    // nothing.
    EXPECT_EQ(on_mouse_over(&m.block, m.id, false, x, y), 10202);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(m.rec()->hover_subplot, -1) << "nothing changed";
    g_now += 0.05;
    // By now 0.06 has passed since the last accepted mouseover.
    EXPECT_EQ(on_mouse_over(&m.block, m.id, false, x, y), 0);
    EXPECT_EQ(m.count(36), 1);

    // A drag too early keeps its press.
    g_now += 1;
    ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0);
    ASSERT_EQ(m.drag(m.at_x(0, 2), m.at_y(0, 2)), 0);
    g_now += 0.01;
    // A drag only 0.01 after the previous one is skipped with 10202. The press stays on subplot 0,
    // and px keeps the 2 from the accepted drag.
    EXPECT_EQ(m.drag(m.at_x(0, 3), m.at_y(0, 3)), 10202);
    EXPECT_EQ(m.block->drag_subplot, 0);
    EXPECT_EQ(m.value("px"), "2");
}

TEST(MouseRunners, AFailingIdleHandlerEndsThePress) {
    Mouse m;
    m.load(app(kDrag, "", "idle n = note(46, undefined_thing)\n"));
    ASSERT_EQ(m.down(m.at_x(0, 1), m.at_y(0, 1)), 0);
    EXPECT_TRUE(m.press_bits(0));
    // The drag itself is refused because the idle handler fails on an undefined name.
    EXPECT_NE(m.drag(m.at_x(0, 2), m.at_y(0, 2)), 0);
    EXPECT_NE(m.errors.find("in idle handler"), std::string::npos) << m.errors;
    EXPECT_FALSE(m.press_bits(0));
    EXPECT_EQ(m.block->drag_subplot, -1);
    EXPECT_EQ(m.count(32), 1) << "mousedrag ran at the press only";
}

// The zoom box the runner state describes, over the drag subplot and the
// subplots that follow it.
TEST(MouseRunners, TheZoomBoxIsPainted) {
    Mouse m;
    m.load(app(""), true);
    // transcript_number formats a double as the recorder writes it, so expected lines match
    // exactly.
    const auto n = [](double v) { return transcript_number(v); };
    // With mask 0x2 the box is repeated in subplot 1, shifted along x by the distance between the
    // two plot rectangles.
    const double shift = m.sub(1).plot_rect[0] - m.sub(0).plot_rect[0];
    const double top = m.sub(0).plot_rect[2], bottom = m.sub(0).plot_rect[3];
    struct Case {
        // When y0 and y1 are both 0, the box spans the full height of subplot 0's plot rectangle,
        // from its top to its bottom edge.
        double y0, y1; // both 0: along x alone
        uint32_t mask;
        std::vector<std::string> rects;
    } const cases[] = {
        {100, 120, 0, {"rect 100 100 150 120"}},
        {100,
         120,
         0x2,
         {"rect 100 100 150 120", "rect " + n(100 + shift) + " 100 " + n(150 + shift) + " 120"}},
        {0, 0, 0, {"rect 100 " + n(top) + " 150 " + n(bottom)}},
    };
    for (const Case& c : cases) {
        m.block->drag_subplot = 0;
        m.block->zoom_mask = c.mask;
        m.block->drag_start[0] = 100;
        m.block->drag_start[1] = c.y0;
        m.block->drag_current[0] = 150;
        m.block->drag_current[1] = c.y1;
        m.block->zoom_box_shown = 1;
        EXPECT_EQ(m.paint("rect"), c.rects);
        // The paint clears zoom_box_shown, so a second paint draws no box.
        EXPECT_EQ(m.block->zoom_box_shown, 0);
        EXPECT_TRUE(m.paint("rect").empty()) << "shown once";
    }
    // Without the rectangle slot: a dashed outline.
    m.block->zoom_mask = 0;
    m.block->drag_start[1] = 100;
    m.block->drag_current[1] = 120;
    m.block->zoom_box_shown = 1;
    const std::vector<std::string> lines = m.paint("polyline 5", false);
    const std::string dashed = "polyline 5 {0 - 0 00 00 #000000ff #000000ff #000000ff #ffffffff} "
                               "100,100 150,100 150,120 100,120 100,100";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), dashed), 1);
}

TEST(MouseRunners, TheContextMenuKeepsTheMode) {
    Mouse m;
    m.load(app(kDrag), true);
    for (int32_t mode : {1, 2, 4}) {
        m.block->mouse_action_mode = mode;
        // A context-menu selection over subplot 1 changes neither the mode nor the drag state.
        select_for_context_menu(m.at_x(1, 2), m.at_y(1, 2), &m.block, m.id);
        EXPECT_EQ(m.block->mouse_action_mode, mode);
        EXPECT_EQ(m.block->drag_subplot, -1);
    }
}

TEST(MouseRunners, MouseoutRunsWhenTheMouseLeaves) {
    Mouse m;
    m.load(app("mouseover note(36, 0)\nmouseout note(37, 0)\n"), true);
    ASSERT_EQ(on_mouse_over(&m.block, m.id, false, m.at_x(0, 2), m.at_y(0, 2)), 0);
    EXPECT_EQ(m.rec()->hover_subplot, 0);
    // Moving from A to B runs A's mouseout once and makes B the hover subplot.
    ASSERT_EQ(on_mouse_over(&m.block, m.id, false, m.at_x(1, 2), m.at_y(1, 2)), 0);
    EXPECT_EQ(m.count(37), 1);
    EXPECT_EQ(m.rec()->hover_subplot, 1);
    // Data point (1, 1) in drawing units lies outside both subplots, so nothing is hovered
    // afterwards.
    ASSERT_EQ(on_mouse_over(&m.block, m.id, false, 1, 1), 0);
    EXPECT_EQ(m.count(37), 1) << "B has no mouseout";
    EXPECT_EQ(m.rec()->hover_subplot, -1);
}

} // namespace
