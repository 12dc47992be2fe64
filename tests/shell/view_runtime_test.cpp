// The view and the frame on a real runtime: a drag moves the application's
// point on the screen, and while a handler waits in a dialog the timers, a
// paint and a press enter no engine code.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <sstream>

#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/runtime_port.h"
#include "shell/view.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/view_events.h"
#include "tests/shell/vk_app.h"

namespace {

// The mean position of the strongly red pixels inside the plot, away from
// its red frame and ticks: the point's marker; or none.
std::optional<QPointF> red_centre(const QImage& image) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 40; y < image.height() - 40; ++y)
        for (int x = 50; x < image.width() - 25; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) < 110 && qBlue(c) < 110) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n == 0) return std::nullopt;
    return QPointF(sx / n, sy / n);
}

class Host : public RuntimeHost {
public:
    void print(const char*, size_t) override {}
    bool dialog(const char*, int, const char*, int, char*, int, int*, bool, bool) override {
        if (while_waiting) while_waiting();
        return true;
    }
    std::function<void()> while_waiting;
};

// Counts the calls into the runtime made while a handler waits.
class CountingPort : public AppRuntimePort {
public:
    using AppRuntimePort::AppRuntimePort;
    bool waiting = false;
    int entered_while_waiting = 0;
    int guard_checks_while_waiting = 0;

    bool busy() const override {
        if (waiting) ++const_cast<CountingPort*>(this)->guard_checks_while_waiting;
        return AppRuntimePort::busy();
    }
    int paint(const DrawingOps* ops, void* context) override {
        count();
        return AppRuntimePort::paint(ops, context);
    }
    int set_client_size(double width, double height) override {
        count();
        return AppRuntimePort::set_client_size(width, height);
    }
    int mouse(AppRuntime::MouseAction action, double x, double y, bool shift) override {
        count();
        return AppRuntimePort::mouse(action, x, y, shift);
    }
    int cursor(double x, double y, bool shift) override {
        count();
        return AppRuntimePort::cursor(x, y, shift);
    }
    int idle() override {
        count();
        return AppRuntimePort::idle();
    }
    int resume() override {
        count();
        return AppRuntimePort::resume();
    }

private:
    void count() {
        if (waiting) ++entered_while_waiting;
    }
};

class ViewRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRuntime::Options options;
        options.host = &host;
        runtime = std::make_unique<AppRuntime>(options);
        ASSERT_EQ(runtime->status(), 0);
        ASSERT_EQ(runtime->load_vk(OZM_SHELL_TEST_DIR "/drag_point.vk"), 0);
        port = std::make_unique<CountingPort>(*runtime);
    }

    Host host;
    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<CountingPort> port;
};

TEST_F(ViewRuntimeTest, DragMovesThePointOnTheScreen) {
    VKView view(*port);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::optional<QPointF> before = red_centre(view.grab().toImage());
    ASSERT_TRUE(before);

    // From the point at (1, 1) two units right and up: the handler rounds.
    const QPointF start = *before;
    const QPointF end = start + QPointF(2 * 85, -2 * 64);
    send_mouse(&view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(view.drag_active());
    for (int k = 1; k <= 4; ++k)
        send_mouse(&view, QEvent::MouseMove, start + (end - start) * k / 4.0, Qt::NoButton,
                   Qt::LeftButton);
    send_mouse(&view, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view.drag_active());

    const std::optional<QPointF> after = red_centre(view.grab().toImage());
    ASSERT_TRUE(after);
    EXPECT_GT(after->x() - before->x(), 120) << after->x() << " " << before->x();
    EXPECT_LT(after->y() - before->y(), -90) << after->y() << " " << before->y();
}

TEST_F(ViewRuntimeTest, WhileAHandlerWaitsInADialogNothingEntersTheEngine) {
    VKMainFrame frame(*port);
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    VKView* view = frame.view();
    view->start_idle_timer();
    frame.start_engine_timer();
    QTest::qWait(50);

    bool asked = false;
    host.while_waiting = [&] {
        asked = true;
        port->waiting = true;
        // The timers rest with nothing to do: they tick here all the same.
        view->start_idle_timer();
        frame.start_engine_timer();
        bool sent = false;
        QTimer::singleShot(100, view, [view, &sent] {
            view->repaint();
            send_mouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
            send_mouse(view, QEvent::MouseMove, {120, 90}, Qt::NoButton, Qt::LeftButton);
            send_key(view, Qt::Key_Left, "");
            sent = true;
        });
        EXPECT_TRUE(wait_until([&] { return sent && port->guard_checks_while_waiting > 20; }));
        port->waiting = false;
    };
    EXPECT_TRUE(send_key(view, Qt::Key_D, "d"));
    EXPECT_TRUE(asked);
    EXPECT_EQ(port->entered_while_waiting, 0);
    // Both timers ticked meanwhile, and so did the paint and the input.
    EXPECT_GT(port->guard_checks_while_waiting, 20);

    // Once the handler returned, the timers enter again.
    const int before = port->guard_checks_while_waiting;
    QTest::qWait(60);
    EXPECT_EQ(port->guard_checks_while_waiting, before);
    EXPECT_FALSE(port->busy());
}

// The toolbar's Undo and Redo follow what a drag and a key did, without a
// menu command in between.
TEST_F(ViewRuntimeTest, TheToolbarFollowsDragsAndKeys) {
    QMainWindow frame;
    VKView* view = new VKView(*port);
    frame.setCentralWidget(view);
    FigureCommands commands(*port, &frame);
    commands.handler_state = [view](int id, CommandState* state) {
        if (id == 57643) state->enabled = view->can_undo();
        if (id == 57644) state->enabled = view->can_redo();
        return id == 57643 || id == 57644;
    };
    QToolBar bar;
    commands.fill_toolbar(&bar);
    view->input_done = [&commands] { commands.update_toolbar(); };
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QAction* undo = commands.action(57643);
    QAction* redo = commands.action(57644);
    ASSERT_FALSE(undo->isEnabled());

    const std::optional<QPointF> at = red_centre(view->grab().toImage());
    ASSERT_TRUE(at);
    send_mouse(view, QEvent::MouseButtonPress, *at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(view, QEvent::MouseMove, *at + QPointF(80, -60), Qt::NoButton, Qt::LeftButton);
    send_mouse(view, QEvent::MouseButtonRelease, *at + QPointF(80, -60), Qt::LeftButton,
               Qt::NoButton);
    EXPECT_TRUE(undo->isEnabled()) << "after the drag";
    EXPECT_FALSE(redo->isEnabled());

    // The figure key z undoes, so Redo can act and Undo no longer.
    EXPECT_TRUE(send_key(view, Qt::Key_Z, "z"));
    EXPECT_FALSE(undo->isEnabled()) << "after the key";
    EXPECT_TRUE(redo->isEnabled());
}

// A release after a hover, without a press, is no release for the runtime.
TEST_F(ViewRuntimeTest, AReleaseWithoutAPressFindsNothingToDo) {
    VKView view(*port);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::optional<QPointF> at = red_centre(view.grab().toImage());
    ASSERT_TRUE(at);
    EXPECT_EQ(port->mouse(AppRuntime::MouseAction::hover, at->x(), at->y(), false), 0);
    EXPECT_EQ(port->mouse(AppRuntime::MouseAction::up, at->x(), at->y(), false), 10200);
}

// The pixels of a colour (red or blue, strongly) within x0..x1 x y0..y1.
int ink(const QImage& image, bool red, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb c = image.pixel(x, y);
            const int strong = red ? qRed(c) : qBlue(c);
            const int other = red ? qBlue(c) : qRed(c);
            n += strong > 180 && other < 110 && qGreen(c) < 110;
        }
    return n;
}

// The window's first paint gives the figure its first size: a free layout
// made in characters before it keeps its rectangles (Main 16..624 x
// 16..464, Inset 384..608 x 40..208), each showing its line, and keeps
// them as the window grows.
TEST(FreeLayoutOnTheRuntime, MadeBeforeTheFirstPaintEverySubplotShows) {
    VkApp app;
    ASSERT_EQ(app.load("title \"Free\"\n"
                       "init layout()\n"
                       "figure \"Main\"\n"
                       "draw across('B')\n"
                       "figure \"Inset\"\n"
                       "draw across('R')\n"
                       "functions {@\n"
                       "function layout()\n"
                       "  subplots(['Main' 9 'Inset']);\n"
                       "  subplotpos([2 78 2 58; 48 76 5 26]);\n"
                       "function across(style)\n"
                       "  plot([0 1], [0.5 0.5], style);\n"
                       "  scale([0 1 0 1]);\n"
                       "  plotoption('noframe', 'noxyticks', 'nolabel', 'nomargin');\n"
                       "@}\n"),
              0)
        << app.output;
    VKView view(*app.port);
    for (const QSize size : {QSize(640, 480), QSize(900, 700)}) {
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.grab().toImage();
        EXPECT_GT(ink(image, false, 16, 384, 230, 250), 200) << "Main, " << size.width();
        EXPECT_GT(ink(image, true, 384, 608, 114, 134), 100) << "Inset, " << size.width();
        EXPECT_EQ(ink(image, false, 624, image.width(), 0, image.height()), 0)
            << "nothing right of Main, " << size.width();
    }
}

// A mousedown handler redraws the figure before the check box reads the
// press: in the window too the box finds its item, and the application's
// variable takes the toggled value, never [].
TEST(ControlsOnTheRuntime, APressRedrawnByMousedownKeepsTheCheckBoxValue) {
    VkApp app;
    ASSERT_EQ(app.load("title \"Press\"\n"
                       "variable c, n\n"
                       "init (c, n) = deal(1, 0)\n"
                       "figure \"Press\"\n"
                       "draw button(['c' 9 'one' 9 'two'], c, 'c', id=2)\n"
                       "mousedown n = n + 1\n"
                       "mousedrag c = _x1\n"),
              0)
        << app.output;
    VKView view(*app.port);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.grab();
    // The box of item "two".
    send_mouse(&view, QEvent::MouseButtonPress, {281, 150}, Qt::LeftButton, Qt::LeftButton);
    send_mouse(&view, QEvent::MouseButtonRelease, {281, 150}, Qt::LeftButton, Qt::NoButton);
    app.output.clear();
    ASSERT_EQ(app.runtime->run_command("print c n"), 0);
    EXPECT_EQ(app.output, "c = 3;\nn = 1;\n");
}

// The pop-up menu's payload as the list command prints it (the box at 5 to
// 8, the open list at 9 to 12).
std::vector<double> popup_payload(VkApp& app) {
    app.output.clear();
    EXPECT_EQ(app.runtime->run_command("list"), 0);
    std::istringstream lines(app.output);
    std::vector<double> payload;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string at, opcode;
        in >> at >> opcode;
        if (opcode != "71") continue;
        in.ignore(line.size(), '|');
        for (double v; payload.size() < 13 && in >> v;)
            payload.push_back(v);
    }
    payload.resize(13);
    return payload;
}

// A click opens a pop-up menu's list and a click on an item chooses it,
// also when Qt makes the second press a double click; a click outside
// closes the list without a choice. The list's highlight band is blue.
TEST(ControlsOnTheRuntime, APopupMenuOpensOnAClickAndChoosesOnTheNext) {
    VkApp app;
    ASSERT_EQ(app.load("title \"Popup\"\n"
                       "variable p, n\n"
                       "init (p, n) = deal(2, 0)\n"
                       "figure \"Popup\"\n"
                       "draw popupmenu('window', {'rectangular', 'Hann', 'Hamming'}, p, id=1)\n"
                       "mousedrag 1 (p, n) = deal(_x1, n + 1)\n"),
              0)
        << app.output;
    VKView view(*app.port);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto blue = [&] { return ink(view.grab().toImage(), false, 0, 400, 0, 300); };
    const auto click = [&](QPointF at) {
        send_mouse(&view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send_mouse(&view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    };
    const auto variables = [&] {
        app.output.clear();
        EXPECT_EQ(app.runtime->run_command("print p n"), 0);
        return app.output;
    };
    EXPECT_EQ(blue(), 0);
    const std::vector<double> closed = popup_payload(app);
    const QPointF box((closed[5] + closed[6]) / 2, (closed[7] + closed[8]) / 2);
    // Item i (from 1) of the open list, three items from top to bottom.
    const auto item = [&](int i) {
        const std::vector<double> open = popup_payload(app);
        const double band = (open[12] - open[11]) / 3;
        return QPointF((open[9] + open[10]) / 2, open[11] + (i - 0.5) * band);
    };

    click(box);
    EXPECT_FALSE(view.drag_active());
    EXPECT_GT(blue(), 500) << "open, the current item highlighted";
    const QPointF third = item(3);
    send_mouse(&view, QEvent::MouseMove, third, Qt::NoButton, Qt::NoButton);
    click(third);
    EXPECT_EQ(variables(), "p = 3;\nn = 1;\n");
    EXPECT_EQ(blue(), 0) << "closed by the choice";

    click(box);
    EXPECT_GT(blue(), 500);
    click({20, 280});
    EXPECT_EQ(blue(), 0) << "closed by the click outside";
    EXPECT_EQ(variables(), "p = 3;\nn = 1;\n");

    click(box);
    EXPECT_GT(blue(), 500);
    const QPointF first = item(1);
    send_mouse(&view, QEvent::MouseButtonDblClick, first, Qt::LeftButton, Qt::LeftButton);
    send_mouse(&view, QEvent::MouseButtonRelease, first, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(variables(), "p = 1;\nn = 2;\n");
    EXPECT_EQ(blue(), 0);
}

// An idle window sleeps: both timers rest until engine code gives them
// work, and the view's ticks while idle processing is on.
TEST(TimersOnTheRuntime, RestUnlessTheApplicationHasWorkForThem) {
    VkApp app;
    ASSERT_EQ(app.load("title \"Idle\"\n"
                       "variable n\n"
                       "init n = 0\n"
                       "figure \"F\"\n"
                       "draw plot(1:3)\n"
                       "idle n = n + 1\n"),
              0)
        << app.output;
    VKMainFrame frame(*app.port);
    VKView* view = frame.view();
    app.port->returned = [&] {
        frame.wake();
        view->wake();
    };
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.start_engine_timer();
    view->start_idle_timer();
    EXPECT_TRUE(wait_until([&] { return !frame.engine_timer_running(); }))
        << "nothing pending for the engine";
    EXPECT_TRUE(view->idle_timer_running()) << "idle processing is on";

    app.port->gui_command("vk/idle-processing");
    EXPECT_TRUE(wait_until([&] { return !view->idle_timer_running(); })) << "idle processing off";
    app.port->gui_command("vk/idle-processing");
    EXPECT_TRUE(view->idle_timer_running()) << "woken when it is on again";
}

} // namespace
