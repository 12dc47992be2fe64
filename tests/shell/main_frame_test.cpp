// The main frame on a recording port: where a stored placement puts the
// window and where a first start does, the settings a close writes, the
// bars and the status line, the engine tick and its guard, and Ctrl+Break.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>

#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/view.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/view_events.h"

namespace {

TEST(Placement, RestoredWhereItWasAndFittedIntoTheScreen) {
    // The panel case has free area starting at y 27, below a top panel.
    const QRect small(0, 0, 800, 600), large(0, 0, 1920, 1080), panel(0, 27, 1366, 741);
    struct Case {
        const char* name;
        StoredPlacement stored;
        QRect available;
        std::optional<QRect> expected;
    } const cases[] = {
        {"inside", {0, 1, 10, 20, 410, 320}, small, QRect(10, 20, 400, 300)},
        {"past 1000 on a large screen",
         {0, 1, 100, 50, 1300, 950},
         large,
         QRect(100, 50, 1200, 900)},
        {"edges at 1000", {0, 1, 0, 0, 1000, 1000}, large, QRect(0, 0, 1000, 1000)},
        // Saved on a screen twice as large, or at half the scale factor.
        {"larger than the screen", {0, 1, 0, 0, 2400, 1400}, large, large},
        {"larger, and off to the side", {0, 1, 300, 200, 1700, 1000}, small, small},
        {"left beyond the screen", {0, 1, 900, 20, 950, 320}, small, QRect(750, 20, 50, 300)},
        {"top beyond the screen", {0, 1, 10, 590, 410, 700}, small, QRect(10, 490, 400, 110)},
        {"under a panel", {0, 1, 10, 0, 410, 300}, panel, QRect(10, 27, 400, 300)},
        {"never stored", {}, small, std::nullopt},
        {"one edge missing", {0, 1, 10, -1, 410, 320}, small, std::nullopt},
        {"left past right", {0, 1, 420, 20, 410, 320}, small, std::nullopt},
        {"top past bottom", {0, 1, 10, 330, 410, 320}, small, std::nullopt},
    };
    // Cases that fit keep their rectangle; one too large takes the whole free area; one sticking
    // out is shifted in, e.g. left 900 to right 950 (width 50) on an 800-wide screen moves to x
    // 750, and top 590 to bottom 700 (height 110) on a 600-high one moves to y 490. Missing or
    // inverted edges give no rectangle.
    for (const Case& c : cases)
        EXPECT_EQ(restored_rect(c.stored, c.available), c.expected) << c.name;
}

// Settings are cleared before and after every test, so no test sees a placement or bar state
// another one wrote.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { clear_settings(); }
    void TearDown() override { clear_settings(); }
    static void clear_settings() {
        QSettings("Brisvane", QCoreApplication::applicationName()).clear();
    }

    FakePort port;
};

TEST_F(FrameTest, BarsAndMinimumSize) {
    VKMainFrame frame(port);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Asking for 100x100 must leave the window at its minimum of at least 320x240.
    frame.resize(100, 100);
    EXPECT_GE(frame.width(), 320);
    EXPECT_GE(frame.height(), 240);
    EXPECT_EQ(frame.centralWidget(), frame.view());
    frame.set_status_text("Moved");
    frame.set_progress_text("50%");
    EXPECT_EQ(frame.status_pane(0)->text(), "Moved");
    EXPECT_EQ(frame.status_pane(1)->text(), "50%");
    // The progress pane keeps a fixed width of 64.
    EXPECT_EQ(frame.status_pane(1)->width(), 64);
    EXPECT_FALSE(frame.statusBar()->isSizeGripEnabled());
}

TEST_F(FrameTest, CloseKeepsPlacementAndBarsForTheNextStart) {
    {
        VKMainFrame frame(port);
        // Left 40, top 50, width 500, height 400 are stored below as right 540 and bottom 450,
        // i.e. left plus width and top plus height.
        frame.setGeometry(40, 50, 500, 400);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // The hidden toolbar is saved in BarSettings/State and must be hidden again on the next
        // start.
        frame.toolbar()->hide();
        frame.close();
    }
    QSettings settings("Brisvane", QCoreApplication::applicationName());
    EXPECT_TRUE(settings.contains("BarSettings/State"));
    settings.beginGroup("1.0");
    EXPECT_EQ(settings.value("WindowShowCmd").toInt(), 1);
    EXPECT_EQ(settings.value("WindowLeft").toInt(), 40);
    EXPECT_EQ(settings.value("WindowTop").toInt(), 50);
    EXPECT_EQ(settings.value("WindowRight").toInt(), 540);
    EXPECT_EQ(settings.value("WindowBottom").toInt(), 450);

    VKMainFrame again(port);
    // With a stored placement, the start size is that placement rather than the view's start size.
    again.apply_start_size();
    EXPECT_EQ(again.geometry(), QRect(40, 50, 500, 400));
    EXPECT_TRUE(again.toolbar()->isHidden());
}

// Run on the default screen and, by ctest, on a small screen at 150 % and
// a large one: the view at its start size when the window fits, else the
// window as large as the screen's free area.
TEST_F(FrameTest, FirstStartShowsTheViewAtItsStartSizeWithinTheScreen) {
    VKMainFrame frame(port);
    FigureCommands commands(port, &frame);
    commands.build_menu_bar();
    commands.fill_toolbar(frame.toolbar());
    frame.apply_start_size();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QScreen* screen = frame.screen();
    ASSERT_NE(screen, nullptr);
    const QSize available = screen->availableGeometry().size();
    // Whatever the frame adds around the view: menu bar, toolbar, status line and frame margins.
    const QSize bars = frame.size() - frame.view()->size();
    // The view's start size plus those bars, clipped to the screen's free area; on a small screen
    // the window is just as large as that area.
    EXPECT_EQ(frame.size(), (VKView::kStartSize + bars).boundedTo(available))
        << screen->name().toStdString() << " " << available.width() << "x" << available.height()
        << " at " << screen->devicePixelRatio();
    EXPECT_GT(bars.height(), 0) << "menu bar, toolbar and status line";
    // When ctest sets OZM_TEST_SCREEN, this confirms the window really opened on that screen.
    if (qEnvironmentVariableIsSet("OZM_TEST_SCREEN")) {
        EXPECT_EQ(screen->name(), qEnvironmentVariable("OZM_TEST_SCREEN"));
    }
}

TEST_F(FrameTest, StatusLineSaysReadyWhenIdleAndWhenThePointerLeaves) {
    VKMainFrame frame(port);
    QLabel* pane = frame.status_pane(0);
    EXPECT_EQ(pane->text(), "Ready");
    frame.set_status_text("Drag legend"); // the runtime's hover help
    EXPECT_EQ(pane->text(), "Drag legend");
    QEvent leave(QEvent::Leave);
    // The pointer leaving the view brings back "Ready" in place of the runtime's hover text.
    QApplication::sendEvent(frame.view(), &leave);
    EXPECT_EQ(pane->text(), "Ready");
    frame.set_status_text("Selected");
    // Empty text also shows "Ready", never a blank pane.
    frame.set_status_text(QString()); // the runtime's hover over nothing
    EXPECT_EQ(pane->text(), "Ready");
}

// A toolbar button's prompt shows while the pointer is over it, and goes
// when the pointer leaves it.
TEST_F(FrameTest, AToolbarButtonsPromptGoesWithThePointer) {
    VKMainFrame frame(port);
    auto* action = new QAction(QStringLiteral("Zoom"), &frame);
    action->setStatusTip(QStringLiteral("Zooms in"));
    frame.toolbar()->addAction(action);
    frame.show();
    QWidget* button = frame.toolbar()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    // What the button sends as the pointer enters it.
    QStatusTipEvent tip(action->statusTip());
    QApplication::sendEvent(button, &tip);
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Zooms in");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    // Leaving the button clears the temporary message, and the first pane underneath still reads
    // "Ready".
    EXPECT_EQ(frame.statusBar()->currentMessage(), "");
    EXPECT_EQ(frame.status_pane(0)->text(), "Ready");
}

TEST_F(FrameTest, EngineTickResumesThenRefreshesUnlessBusy) {
    VKMainFrame frame(port);
    int refreshes = 0;
    // Counts each call the frame makes to refresh its documents.
    frame.refresh_documents = [&] { ++refreshes; };
    frame.start_engine_timer();
    // The first tick must resume the engine before anything else reaches the port.
    EXPECT_TRUE(wait_until([&] { return refreshes > 0; }));
    EXPECT_FALSE(port.calls.empty());
    EXPECT_EQ(port.calls.front(), "resume");

    port.calls.clear();
    // While the port reports busy, ticks keep checking (busy_checks rises by at least five) but
    // neither enter the engine nor refresh.
    port.engine_entries = 0;
    port.is_busy = true;
    refreshes = 0;
    const int checks = port.busy_checks;
    EXPECT_TRUE(wait_until([&] { return port.busy_checks >= checks + 5; })) << "ticks while busy";
    EXPECT_EQ(port.engine_entries, 0);
    EXPECT_EQ(refreshes, 0);

    // Without an application the documents are still refreshed.
    port.is_busy = false;
    port.block = false;
    EXPECT_TRUE(wait_until([&] { return refreshes > 0; }));
    EXPECT_EQ(port.engine_entries, 0);
}

TEST_F(FrameTest, CtrlBreakAsksARunningHandlerToStop) {
    VKMainFrame frame(port);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    for (bool busy : {false, true}) {
        port.calls.clear();
        port.is_busy = busy;
        // Ctrl+Pause stands for Ctrl+Break; it sends "break" to the port only while a handler is
        // busy, once per press.
        QTest::keyClick(frame.view(), Qt::Key_Pause, Qt::ControlModifier);
        EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "break"), busy ? 1 : 0);
    }
}

} // namespace
