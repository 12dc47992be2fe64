// The main frame on a recording port: where a stored placement puts the
// window, the settings a close writes, the bars, the engine tick and its
// guard, and Ctrl+Break.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "shell/main_frame.h"
#include "shell/view.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/view_events.h"

namespace {

TEST(Placement, RestoredOnlyInRangeWithTheCornerKeptOnScreen) {
    struct Case {
        const char* name;
        StoredPlacement stored;
        QSize screen;
        std::optional<QRect> expected;
    } const cases[] = {
        {"inside", {0, 1, 10, 20, 410, 320}, {800, 600}, QRect(10, 20, 400, 300)},
        {"right past 1000", {0, 1, 10, 20, 1200, 320}, {1920, 1080}, std::nullopt},
        {"bottom past 1000", {0, 1, 10, 20, 400, 1001}, {1920, 1080}, std::nullopt},
        {"edges at 1000", {0, 1, 0, 0, 1000, 1000}, {1920, 1080}, QRect(0, 0, 1000, 1000)},
        {"left beyond the screen", {0, 1, 900, 20, 950, 320}, {800, 600}, QRect(768, 20, 182, 300)},
        {"top beyond the screen", {0, 1, 10, 590, 410, 700}, {800, 600}, QRect(10, 568, 400, 132)},
        {"never stored", {}, {800, 600}, std::nullopt},
        {"one edge missing", {0, 1, 10, -1, 410, 320}, {800, 600}, std::nullopt},
        {"left past right", {0, 1, 420, 20, 410, 320}, {800, 600}, std::nullopt},
        {"top past bottom", {0, 1, 10, 330, 410, 320}, {800, 600}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restored_rect(c.stored, c.screen, QSize(32, 32)), c.expected) << c.name;
}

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
    frame.resize(100, 100);
    EXPECT_GE(frame.width(), 320);
    EXPECT_GE(frame.height(), 240);
    EXPECT_EQ(frame.centralWidget(), frame.view());
    frame.set_status_text("Ready");
    frame.set_progress_text("50%");
    EXPECT_EQ(frame.status_pane(0)->text(), "Ready");
    EXPECT_EQ(frame.status_pane(1)->text(), "50%");
    EXPECT_EQ(frame.status_pane(1)->width(), 64);
    EXPECT_FALSE(frame.statusBar()->isSizeGripEnabled());
}

TEST_F(FrameTest, CloseKeepsPlacementAndBarsForTheNextStart) {
    {
        VKMainFrame frame(port);
        frame.setGeometry(40, 50, 500, 400);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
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
    EXPECT_EQ(again.geometry(), QRect(40, 50, 500, 400));
    EXPECT_TRUE(again.toolbar()->isHidden());
}

TEST_F(FrameTest, EngineTickResumesThenRefreshesUnlessBusy) {
    VKMainFrame frame(port);
    int refreshes = 0;
    frame.refresh_documents = [&] { ++refreshes; };
    frame.start_engine_timer();
    QTest::qWait(6 * VKMainFrame::kEngineInterval);
    EXPECT_FALSE(port.calls.empty());
    EXPECT_EQ(port.calls.front(), "resume");
    EXPECT_GT(refreshes, 0);

    port.calls.clear();
    port.engine_entries = 0;
    port.is_busy = true;
    refreshes = 0;
    QTest::qWait(6 * VKMainFrame::kEngineInterval);
    EXPECT_EQ(port.engine_entries, 0);
    EXPECT_EQ(refreshes, 0);

    // Without an application the documents are still refreshed.
    port.is_busy = false;
    port.block = false;
    QTest::qWait(4 * VKMainFrame::kEngineInterval);
    EXPECT_EQ(port.engine_entries, 0);
    EXPECT_GT(refreshes, 0);
}

TEST_F(FrameTest, CtrlBreakAsksARunningHandlerToStop) {
    VKMainFrame frame(port);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    for (bool busy : {false, true}) {
        port.calls.clear();
        port.is_busy = busy;
        QTest::keyClick(frame.view(), Qt::Key_Pause, Qt::ControlModifier);
        EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "break"), busy ? 1 : 0);
    }
}

} // namespace
