// The figure view on a recording port: what each mouse, wheel and key event
// asks of the runtime, the drag state that follows the answers, the idle
// tick, the cursors, and that nothing enters engine code while it is busy.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "graphics/qt/qt_drawing.h"
#include "shell/view.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/view_events.h"

namespace {

// Each test gets a shown 200 by 150 view on its own FakePort, with counters hooked to the view's
// set_modified and redraw_status callbacks.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view keeps using the port it is built on, which is why port is declared first:
        // members are destroyed in reverse order, so the port outlives the view.
        view = std::make_unique<VKView>(port);
        view->resize(200, 150);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The callbacks are hooked only after the window is exposed, so the first show and paint
        // add to neither counter.
        view->set_modified = [this] { ++modified; };
        view->redraw_status = [this] { ++status_redraws; };
        // Showing the window already calls into the port. Clearing the calls and the entry count
        // here leaves each test with only what it triggers itself.
        port.calls.clear();
        port.engine_entries = 0;
    }

    // The calls whose lines start with one of the prefixes.
    std::vector<std::string> calls_of(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        // This keeps the port's order. rfind from position 0 matches only at the start of a line,
        // so "mouse" picks up "mouse down ..." and "mouse context ..." alike. A line that starts
        // with two of the given prefixes is added once per prefix.
        for (const std::string& line : port.calls)
            for (const char* p : prefixes)
                if (line.rfind(p, 0) == 0) out.push_back(line);
        return out;
    }

    FakePort port;
    // Declared after port, so it is destroyed before it; its destructor can still reach the port,
    // which TheScreensMeasuringTableStaysUntilTheViewGoes checks.
    std::unique_ptr<VKView> view;
    // The number of set_modified calls since it was last reset.
    int modified = 0;
    // The number of redraw_status calls since it was last reset.
    int status_redraws = 0;
};

// "press L 10 20", "move M 30 40", "move - 5 5", "release L 1 1", "double L 2 2";
// a button letter L, M or R, "-" for none; a trailing "shift" holds Shift.
void play(QWidget* view, const std::string& step) {
    // Fields missing from a step leave the later strings empty, so a step without "shift" holds no
    // modifier.
    std::istringstream in(step);
    std::string what, b, extra;
    double x, y;
    in >> what >> b >> x >> y >> extra;
    // Any letter other than L, M or R, such as "-", gives NoButton.
    const Qt::MouseButton button = b == "L"   ? Qt::LeftButton
                                   : b == "M" ? Qt::MiddleButton
                                   : b == "R" ? Qt::RightButton
                                              : Qt::NoButton;
    const Qt::KeyboardModifiers mods = extra == "shift" ? Qt::ShiftModifier : Qt::NoModifier;
    // A press names its button both as the one that changed and as the one held.
    if (what == "press") send_mouse(view, QEvent::MouseButtonPress, {x, y}, button, button, mods);
    // A move changes no button. The letter only says what is held, so "move - 5 5" is a hover and
    // "move L 5 5" a step of a drag.
    if (what == "move") send_mouse(view, QEvent::MouseMove, {x, y}, Qt::NoButton, button, mods);
    // A release changes the named button and leaves none held.
    if (what == "release")
        send_mouse(view, QEvent::MouseButtonRelease, {x, y}, button, Qt::NoButton, mods);
    // A double click is built like a press, with the button both changed and held.
    if (what == "double")
        send_mouse(view, QEvent::MouseButtonDblClick, {x, y}, button, button, mods);
}

// One row of DragCaseTest: steps played in turn, the port's scripted answers, and what the view
// must have called and kept afterwards.
struct DragCase {
    const char* name;
    std::vector<std::string> steps;
    // Loaded into the port's mouse_results before the steps, and taken one per mouse call.
    std::vector<int> answers;          // the runtime's answers to the mouse calls, in turn
    // Compared with only those recorded calls that start with "mouse" or "paint".
    std::vector<std::string> expected; // mouse calls and repaints
    // The expected value of view->drag_active() once the steps are played.
    bool drag_after;
    int modified;
    int status_redraws;
};

// Traced on the first case: the press and the first move are answered 0. The second move's 10202
// keeps the drag going without a paint. The third move's 7 brings a paint and ends the drag, so
// the fifth move goes out as a hover.
TEST_F(ViewTest, DragFollowsTheRuntimesAnswers) {
    // Beside the answers, the cases pin the Shift flag. Shift held on a press or move gives a
    // trailing 1. A middle-button press and move also go out with 1, while a release after a Shift
    // drag, sent without the modifier, gives 0.
    const DragCase cases[] = {
        {"accepted press, a drag, one too early, a refused one ends it",
         {"press L 10 20", "move L 20 30", "move L 30 40", "move L 40 50", "move L 50 60"},
         {0, 0, 10202, 7},
         {"mouse down 10 20 0", "mouse move 20 30 0", "mouse move 30 40 0", "mouse move 40 50 0",
          "paint", "mouse hover 50 60 0"},
         false,
         0,
         1},
        {"refused press repaints and starts no drag",
         {"press L 10 20", "move L 20 30", "release L 20 30"},
         {10200},
         {"mouse down 10 20 0", "paint", "mouse hover 20 30 0"},
         false,
         0,
         0},
        {"release ends the drag and marks the document",
         {"press L 10 20 shift", "move L 20 30 shift", "release L 20 30"},
         {0, 0, 0},
         {"mouse down 10 20 1", "mouse move 20 30 1", "mouse up 20 30 0"},
         false,
         1,
         1},
        {"a refused release repaints",
         {"press L 10 20", "release L 10 20"},
         {0, 5},
         {"mouse down 10 20 0", "mouse up 10 20 0", "paint"},
         false,
         1,
         0},
        {"middle button is the left with Shift; its release is not passed on",
         {"press M 10 20", "move M 20 30", "release M 20 30", "move - 30 40"},
         {0, 0},
         {"mouse down 10 20 1", "mouse move 20 30 1", "mouse hover 30 40 0"},
         false,
         0,
         1},
        {"a drag goes on until the release",
         {"press L 10 20", "move L 20 30"},
         {0, 0},
         {"mouse down 10 20 0", "mouse move 20 30 0"},
         true,
         0,
         1},
        {"double click ends a drag and marks the document",
         {"press L 10 20", "double L 10 20", "move L 20 30"},
         {0, 0},
         {"mouse down 10 20 0", "mouse double 10 20 0", "mouse hover 20 30 0"},
         false,
         1,
         0},
        {"right button and a release without a drag pass nothing",
         {"press R 10 20", "release L 10 20", "release R 10 20"},
         {},
         {},
         false,
         0,
         0},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A buttonless move opens every case. Its calls are cleared just below, so a drag left by
        // the previous case cannot show in this case's expectations.
        play(view.get(), "move - 1 1");
        port.calls.clear();
        port.mouse_results = c.answers;
        // Each case counts its own set_modified and redraw_status calls.
        modified = status_redraws = 0;
        for (const std::string& step : c.steps)
            play(view.get(), step);
        // Only mouse and paint calls are compared, so other port calls made along the way, such as
        // cursor or changed queries, do not matter.
        EXPECT_EQ(calls_of({"mouse", "paint"}), c.expected);
        EXPECT_EQ(view->drag_active(), c.drag_after);
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(status_redraws, c.status_redraws);
    }
}

TEST_F(ViewTest, WithoutABlockTheMouseReachesNothing) {
    // With the port's block flag off, none of these steps reaches the port's mouse method, and no
    // drag starts.
    port.block = false;
    for (const char* step : {"press L 10 20", "move L 20 30", "release L 20 30", "double L 5 5"})
        play(view.get(), step);
    EXPECT_TRUE(calls_of({"mouse"}).empty());
    EXPECT_FALSE(view->drag_active());
}

// The screen's measuring table stays with the runtime between runner
// calls, so that a redraw from a key, the idle handler or a command lays the
// figure out as the paint does; the view takes it back when it goes.
TEST_F(ViewTest, TheScreensMeasuringTableStaysUntilTheViewGoes) {
    // The press and the release each go through the runner. Afterwards the port must still hold
    // the Qt drawing ops as its measuring table.
    play(view.get(), "press L 10 20");
    play(view.get(), "release L 10 20");
    EXPECT_EQ(port.measure, &qt_drawing_ops());
    // The table is cleared by hand, so the next check shows that a repaint alone installs it
    // again.
    port.measure = nullptr;
    view->repaint();
    EXPECT_EQ(port.measure, &qt_drawing_ops()) << "a paint installs it too";
    // Destroying the view must hand the table back. The port, a fixture member, is still alive to
    // show nullptr.
    view.reset();
    EXPECT_EQ(port.measure, nullptr);
}

// The expected codes show that a key with text sends each UTF-16 unit of that text. Return and
// Enter both send 13 from their "\r". A key without text sends its code. Shift alone sends
// nothing.
TEST_F(ViewTest, KeysGoAsCodesOrEachUtf16Unit) {
    struct Case {
        int key;
        QString text;
        std::vector<std::string> expected;
    } const cases[] = {
        {Qt::Key_Left, "", {"key 63234"}},
        {Qt::Key_Up, "", {"key 63232"}},
        {Qt::Key_Down, "", {"key 63233"}},
        {Qt::Key_Right, "", {"key 63235"}},
        {Qt::Key_A, "a", {"key 97"}},
        {Qt::Key_Eacute, QString::fromUtf8("é"), {"key 233"}},
        {0, QString::fromUtf8("\xF0\x9F\x98\x80"), {"key 55357", "key 56832"}},
        {Qt::Key_Backspace, "\b", {"key 8"}},
        {Qt::Key_Tab, "\t", {"key 9"}},
        {Qt::Key_Return, "\r", {"key 13"}},
        {Qt::Key_Enter, "\r", {"key 13"}},
        {Qt::Key_Escape, "\x1b", {"key 27"}},
        {Qt::Key_Shift, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.key));
        port.calls.clear();
        send_key(view.get(), c.key, c.text);
        EXPECT_EQ(calls_of({"key"}), c.expected);
    }
}

TEST_F(ViewTest, AKeyNotTakenIsLeftToTheWindowAndRefreshesNothing) {
    struct Case {
        bool taken;
        int result;
        bool accepted;
    } const cases[] = {{true, 0, true}, {false, 0, false}, {true, 7, false}};
    // The event is accepted only when the port takes the key and answers 0. In that case alone the
    // view asks once whether the display changed.
    for (const Case& c : cases) {
        port.calls.clear();
        port.key_taken = c.taken;
        port.result = c.result;
        EXPECT_EQ(send_key(view.get(), Qt::Key_A, "a"), c.accepted);
        EXPECT_EQ(calls_of({"changed"}).size(), c.accepted ? 1u : 0u);
    }
}

TEST_F(ViewTest, WheelTurnsNotchesAwayFromTheUser) {
    struct Case {
        int delta;
        Qt::KeyboardModifiers mods;
        int result;
        std::string expected;
        bool accepted;
    } const cases[] = {
        {120, {}, 0, "wheel 50 40 1 0", true},
        {-240, {}, 0, "wheel 50 40 -2 0", true},
        {60, Qt::ShiftModifier, 0, "wheel 50 40 0.5 1", true},
        {120, {}, 10200, "wheel 50 40 1 0", false},
    };
    // One 120-unit notch is 1: -240 gives -2, and 60 with Shift gives 0.5 with the shift flag set.
    // A nonzero answer such as 10200 still sends the wheel call but leaves the event unaccepted.
    for (const Case& c : cases) {
        port.calls.clear();
        port.result = c.result;
        EXPECT_EQ(send_wheel(view.get(), {50, 40}, c.delta, c.mods), c.accepted);
        EXPECT_EQ(calls_of({"wheel"}), std::vector<std::string>{c.expected});
    }
}

TEST_F(ViewTest, ContextMenuShowsAfterTheRuntimeSelected) {
    QMenu menu;
    menu.addMenu("&Plots");
    std::vector<std::string> seen;
    // The callback copies the port's calls at the moment the view asks for the menu. This proves
    // that the runtime's "mouse context" call came first.
    view->context_menu = [&] {
        seen = port.calls;
        return &menu;
    };
    QWidget* shown = nullptr;
    // A zero timer fires only once an event loop runs. The expectations below therefore hold only
    // if the view shows the menu in a loop of its own while sendEvent is still inside it. Closing
    // the popup lets that loop end.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activePopupWidget();
        if (shown) shown->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 40),
                            view->mapToGlobal(QPoint(30, 40)));
    QApplication::sendEvent(view.get(), &event);
    EXPECT_EQ(seen, std::vector<std::string>{"mouse context 30 40 0"});
    EXPECT_EQ(shown, &menu);
    EXPECT_EQ(menu.actions().front()->text(), "&Plots");

    port.calls.clear();
    // A null menu from the callback shows no popup.
    view->context_menu = [] { return nullptr; };
    QApplication::sendEvent(view.get(), &event);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ViewTest, ContextMenuAskedOnlyWithFigureOptionsOrPlots) {
    struct Case {
        int32_t options;
        bool asked;
    } const cases[] = {{0, true},     {0x1, true},   {0x10, true},
                       {0x11, false}, {0x31, false}, {-1, false}};
    // Traced over the cases, the menu is asked for unless both the 0x1 and the 0x10 bits are set.
    // With 0x11, 0x31 or -1 (all bits set) the view also sends the runtime no context call.
    for (const Case& c : cases) {
        port.calls.clear();
        port.options = c.options;
        bool asked = false;
        view->context_menu = [&] {
            asked = true;
            return nullptr;
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 4),
                                view->mapToGlobal(QPoint(3, 4)));
        QApplication::sendEvent(view.get(), &event);
        EXPECT_EQ(asked, c.asked) << c.options;
        EXPECT_EQ(calls_of({"mouse context"}).size(), c.asked ? 1u : 0u) << c.options;
    }
}

TEST_F(ViewTest, CursorKindsGiveShapesAndOurPictures) {
    const Qt::CursorShape expected[] = {
        Qt::ArrowCursor,     Qt::PointingHandCursor, Qt::BitmapCursor,    Qt::BitmapCursor,
        Qt::BitmapCursor,    Qt::BitmapCursor,       Qt::SizeAllCursor,   Qt::SizeHorCursor,
        Qt::SizeVerCursor,   Qt::ArrowCursor,        Qt::SizeVerCursor,   Qt::SizeVerCursor,
        Qt::SizeHorCursor,   Qt::SizeHorCursor,      Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
        Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,    Qt::BitmapCursor,    Qt::BitmapCursor,
        Qt::BitmapCursor,    Qt::BitmapCursor,       Qt::BitmapCursor,    Qt::BitmapCursor};
    // Bitmap cursors are told apart by their pixmap's cache key. The table has ten bitmap kinds
    // but expects nine keys, so two of those kinds share one picture.
    QSet<qint64> pictures;
    for (int kind = 0; kind < 24; ++kind) {
        QCursor cursor;
        ASSERT_TRUE(cursor_for_kind(kind, &cursor)) << kind;
        EXPECT_EQ(cursor.shape(), expected[kind]) << kind;
        if (cursor.shape() == Qt::BitmapCursor) pictures.insert(cursor.pixmap().cacheKey());
    }
    // Zoom in and out, along x too, orbit, roll, pan, and the two dollies.
    EXPECT_EQ(pictures.size(), 9);
    // Kinds outside 0 to 23 give no cursor.
    for (int kind : {-1, 24, 25}) {
        QCursor cursor;
        EXPECT_FALSE(cursor_for_kind(kind, &cursor)) << kind;
    }

    // Code 6 is SizeAllCursor in the table above, and a hover applies it to the view.
    port.cursor_code = 6;
    play(view.get(), "move - 10 10");
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
    // Code 24 has no cursor, so the view keeps the shape it had.
    port.cursor_code = 24; // no display list: the cursor stays
    play(view.get(), "move - 12 12");
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
}

// Our pictures: 32 pixels square, taken at the centre, black on a white
// outline over a clear ground, each with the marks that tell it apart.
TEST(CursorPictures, MarksAndHotspots) {
    // Each sampled pixel falls into one of four classes. No case expects blend, so a
    // half-transparent edge at a sampled spot fails the check.
    enum Ink { clear, white, black, blend };
    const struct {
        int kind, x, y;
        Ink ink;
    } cases[] = {
        {2, 0, 0, clear},                         // zoom in: the corner
        {2, 4, 11, black},                        // the lens
        {2, 10, 7, white},                        // the outline of the plus's upright
        {3, 10, 7, clear},                        // zoom out: no upright
        {2, 4, 25, clear},                        // no arrow along x
        {4, 4, 25, black},                        // zoom in along x: its arrow
        {5, 4, 25, black},                        // zoom out along x
        {18, 16, 16, black},                      // orbit: the dot at the centre
        {19, 16, 16, black}, {20, 16, 16, clear}, // roll: an open ring
        {20, 5, 15, black},  {21, 15, 15, black}, // pan and tilt: the crossing arrows
        {22, 3, 21, black},                       // dolly sideways: the arrow's head
        {22, 16, 10, clear},                      // inside the camera
        {23, 16, 16, black},                      // dolly forward: the arrow below the camera
    };
    for (const auto& c : cases) {
        QCursor cursor;
        ASSERT_TRUE(cursor_for_kind(c.kind, &cursor)) << c.kind;
        // Every picture has its hot spot at 16,16, the centre of the 32-pixel square.
        EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16)) << c.kind;
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32)) << c.kind;
        const QColor pixel = image.pixelColor(c.x, c.y);
        // Fully transparent counts as clear. Opaque with a value above 200 counts as white, and
        // opaque below 64 as black. Anything else, including opaque mid-greys, is blend.
        const Ink ink = pixel.alpha() == 0                            ? clear
                        : pixel.alpha() == 255 && pixel.value() > 200 ? white
                        : pixel.alpha() == 255 && pixel.value() < 64  ? black
                                                                      : blend;
        EXPECT_EQ(ink, c.ink) << "kind " << c.kind << " at " << c.x << "," << c.y << " "
                              << pixel.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(ViewTest, IdleTickRunsTheRunnerThenRepaintsChangedDisplays) {
    // With changed answering true, the tick's query leads to a repaint, which the wait below
    // watches for.
    port.changed = true;
    view->start_idle_timer();
    EXPECT_TRUE(wait_until([&] { return !calls_of({"paint"}).empty(); }));
    // The tick runs the runner first and asks about changes after it. Paints may come from other
    // sources too, so only their presence is checked.
    const auto seen = calls_of({"idle", "changed", "paint"});
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "idle");
    EXPECT_EQ(seen[1], "changed");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "paint"), seen.end());

    port.calls.clear();
    // With the block flag off, the timer stops and neither the runner nor the change query is
    // called again.
    port.block = false;
    EXPECT_TRUE(wait_until([&] { return !view->idle_timer_running(); }));
    EXPECT_TRUE(calls_of({"idle", "changed"}).empty());
}

// A move the drag runner answered 0 changed the display: it shows without
// waiting for the idle tick, which does not run here.
TEST_F(ViewTest, ADragFrameShowsOnTheRunnersAnswer) {
    port.changed = true;
    play(view.get(), "press L 10 20");
    // Processing events lets any work queued by the press run before the calls are cleared.
    QCoreApplication::processEvents();
    port.calls.clear();
    // The move's 0 together with changed true must give a paint right after the move.
    port.mouse_results = {0};
    play(view.get(), "move L 20 30");
    QCoreApplication::processEvents();
    EXPECT_EQ(calls_of({"mouse", "paint"}),
              (std::vector<std::string>{"mouse move 20 30 0", "paint"}));
}

// The tick rests once nothing is pending and starts again when woken with
// work.
TEST_F(ViewTest, IdleTickRestsWithNothingPending) {
    port.pending = false;
    view->start_idle_timer();
    EXPECT_TRUE(wait_until([&] { return !view->idle_timer_running(); }));
    port.calls.clear();
    // Over three intervals a resting timer must make no idle call.
    QTest::qWait(3 * VKView::kIdleInterval);
    EXPECT_TRUE(calls_of({"idle"}).empty());
    // Waking with nothing pending leaves the timer off. Only the second wake, with work pending,
    // starts it.
    view->wake();
    EXPECT_FALSE(view->idle_timer_running()) << "nothing to do yet";
    port.pending = true;
    view->wake();
    EXPECT_TRUE(view->idle_timer_running());
}

// While engine code runs, ticks, paints, the mouse, the wheel, keys and the
// view's commands enter none; a paint shows the last image.
TEST_F(ViewTest, BusyEntersNoEngineCode) {
    // Painting before the busy flag is set leaves last_image holding a picture the view can show
    // while busy.
    view->repaint();
    const QImage before = view->last_image();
    ASSERT_FALSE(before.isNull());
    port.calls.clear();
    port.engine_entries = 0;
    port.is_busy = true;
    view->start_idle_timer();
    // The busy checks keep growing with each tick. That shows the timer still runs while it enters
    // nothing.
    const int checks = port.busy_checks;
    EXPECT_TRUE(wait_until([&] { return port.busy_checks >= checks + 5; })) << "ticks while busy";
    view->repaint();
    for (const char* step : {"press L 10 20", "move L 20 30", "release L 20 30", "double L 5 5",
                             "press M 1 1", "move - 3 3"})
        play(view.get(), step);
    EXPECT_FALSE(send_key(view.get(), Qt::Key_A, "a"));
    EXPECT_FALSE(send_wheel(view.get(), {5, 5}, 120));
    view->select_all();
    view->undo();
    view->redo();
    // While busy, can_undo answers false without asking the engine.
    EXPECT_FALSE(view->can_undo());
    EXPECT_EQ(port.engine_entries, 0);
    // The pixel at the centre of the 200 by 150 view still matches the image from before the busy
    // spell.
    EXPECT_EQ(view->grab().toImage().pixel(100, 75), before.pixel(100, 75));

    port.is_busy = false;
    // Once the flag drops, the still-running ticks enter the engine again.
    EXPECT_TRUE(wait_until([&] { return port.engine_entries > 0; }));
}

TEST_F(ViewTest, CommandsAndMouseRate) {
    view->select_all();
    view->undo();
    view->redo();
    EXPECT_TRUE(view->can_select_all());
    // Each command becomes one port call, in the order given.
    EXPECT_EQ(calls_of({"gui", "undo", "redo", "can"}),
              (std::vector<std::string>{"gui edit/select-all", "undo", "redo", "can select all"}));
    port.enabled = false;
    // The port's enabled flag decides can_redo.
    EXPECT_FALSE(view->can_redo());

    view->limit_mouse_rate(true);
    // Limiting the rate gives the port an interval of 1/60 s; removing the limit sets it back to
    // 0.
    EXPECT_DOUBLE_EQ(port.mouse_interval, 1.0 / 60);
    view->limit_mouse_rate(false);
    EXPECT_EQ(port.mouse_interval, 0.0);
}

TEST_F(ViewTest, FigureFontFromTheSettings) {
    struct Case {
        QString name;
        int height;
        QString family;
        double points;
    } const cases[] = {
        {"", -11, "DejaVu Sans", 11},
        {"Arial", -14, "DejaVu Sans", 14},
        {"Times", 12, "DejaVu Serif", 12},
        {"Courier", 0, "DejaVu Sans Mono", 11},
    };
    // The cases show how a stored font is read. A negative height gives that many points, a
    // positive one is taken as is, and 0 falls back to 11. Empty and Arial map to DejaVu Sans,
    // Times to DejaVu Serif, and Courier to DejaVu Sans Mono.
    for (const Case& c : cases) {
        const QFont font = stored_figure_font(c.name, c.height);
        EXPECT_EQ(font.family(), c.family) << c.name.toStdString();
        EXPECT_EQ(font.pointSizeF(), c.points) << c.name.toStdString();
    }

    // A chosen face is kept in 31 characters, its size as a negative height.
    QFont chosen(QString(40, 'F'));
    chosen.setPointSizeF(13);
    view->apply_figure_font(chosen);
    // The font keys live under the application's name in group "1.0". They are removed at the end
    // so later tests do not read them.
    QSettings settings("Brisvane", QCoreApplication::applicationName());
    settings.beginGroup("1.0");
    // The 40-character family name is stored cut to its first 31 characters.
    EXPECT_EQ(settings.value("FigFontName").toString(), QString(31, 'F'));
    EXPECT_EQ(settings.value("FigFontSize").toInt(), -13);
    settings.remove("FigFontName");
    settings.remove("FigFontSize");
}

TEST_F(ViewTest, FigureFontDialogChoiceDrawsAndIsKept) {
    // choose_figure_font runs the dialog modally, so the zero timer fires inside its loop to set a
    // font and accept. A failed ASSERT here returns only from the lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QFont font("DejaVu Serif");
        font.setPointSizeF(15);
        dialog->setCurrentFont(font);
        dialog->accept();
    });
    view->choose_figure_font();
    // The chosen font becomes the process-wide figure font as well as being stored.
    EXPECT_EQ(figure_font().family(), "DejaVu Serif");
    EXPECT_EQ(figure_font().pointSizeF(), 15);
    QSettings settings("Brisvane", QCoreApplication::applicationName());
    settings.beginGroup("1.0");
    EXPECT_EQ(settings.value("FigFontName").toString(), "DejaVu Serif");
    EXPECT_EQ(settings.value("FigFontSize").toInt(), -15);
    settings.remove("FigFontName");
    settings.remove("FigFontSize");
}

// The default figure font is plain: its dialog shows the plain style, so
// choosing only a size keeps the figure's text upright.
TEST_F(ViewTest, FigureFontDialogStartsAtThePlainStyle) {
    // The figure font is process-wide state, so it is saved here and restored at the end for the
    // tests that follow.
    const QFont before = figure_font();
    // The view starts from the stored default, which the dialog then shows as its current font.
    view->apply_figure_font(stored_figure_font("", -11));
    bool italic = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QFont font = dialog->currentFont();
        // Records whether the dialog preselected an italic style.
        italic = font.italic();
        font.setPointSizeF(16);
        dialog->setCurrentFont(font);
        dialog->accept();
    });
    view->choose_figure_font();
    EXPECT_FALSE(italic) << "the style preselected";
    EXPECT_FALSE(figure_font().italic());
    EXPECT_EQ(figure_font().weight(), QFont::Normal);
    EXPECT_EQ(figure_font().pointSizeF(), 16);
    set_figure_font(before);
    QSettings settings("Brisvane", QCoreApplication::applicationName());
    settings.beginGroup("1.0");
    settings.remove("FigFontName");
    settings.remove("FigFontSize");
}

// Text that names no family or size (titles and ticks by default) is drawn
// in the figure font chosen; text that names them keeps them.
TEST(FigureFont, UnnamedTextFollowsTheChosenFigureFont) {
    // Saved and restored at the end, since set_figure_font changes the font for the whole process.
    const QFont before = figure_font();
    QFont chosen("DejaVu Serif");
    chosen.setPointSizeF(22);
    set_figure_font(chosen);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    DrawingContext context;
    init_drawing_context(&context, &painter, QRectF(0, 0, 10, 10));
    // An opaque black colour word, passed by address to select_font.
    const ColorWord black = 0xff000000u;
    struct Case {
        const char* name;
        double size;
        QString family;
        double points;
    } const cases[] = {
        {nullptr, 0, "DejaVu Serif", 24},
        {nullptr, 10, "DejaVu Serif", 10},
        {"Courier", 0, "DejaVu Sans Mono", 24},
    };
    // With size 0, both unnamed text and Courier come out at 24 points from the chosen 22-point
    // font. An explicit size of 10 stays 10. A named family is mapped as in the stored-font cases.
    for (const Case& c : cases) {
        qt_drawing_ops().select_font(c.name, c.size, 1, &black, &context);
        EXPECT_EQ(context.font.family(), c.family) << (c.name ? c.name : "no name");
        EXPECT_EQ(context.font.pointSizeF(), c.points) << (c.name ? c.name : "no name");
        // Each case passes 1 as the third argument, and in each the font comes out bold.
        EXPECT_TRUE(context.font.bold());
    }
    painter.end();
    set_figure_font(before);
}

} // namespace
