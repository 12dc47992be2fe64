// A long paint of the window on a real runtime whose break test pumps the
// window's events, as the shell's does: Ctrl+Break and a close arrive
// during it, and each stops it at once, what was drawn kept.
#include <gtest/gtest.h>
#include <time.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "shell/engine_wrapper.h"
#include "shell/main_frame.h"
#include "shell/runtime_port.h"
#include "shell/view.h"
#include "system/host_kit.h"
#include "tests/shell/qt_app.h"

namespace {

// A million circles: tens of seconds of paint in the sanitizer build.
constexpr const char* kMarkers = R"(title "Markers"
figure "Markers"
draw markers()
functions {@
function markers()
  rand('seed', 3);
  plot(rand(1, 1e6), 'o');
@}
)";

// The shell's break test, counted: the paint asks it once every so much
// drawing work, the same in every build.
int g_break_tests = 0;
int counting_break_test(uintptr_t arg) {
    ++g_break_tests;
    return break_test(arg);
}

class Quiet : public RuntimeHost {
public:
    void print(const char*, size_t) override {}
};

class PaintBreakTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRuntime::Options options;
        options.host = &host;
        options.break_test = counting_break_test;
        runtime = std::make_unique<AppRuntime>(options);
        ASSERT_EQ(runtime->status(), 0);
        port = std::make_unique<AppRuntimePort>(*runtime);
        frame = std::make_unique<VKMainFrame>(*port);
        frame->resize(480, 360);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        const std::string path = ::testing::TempDir() + "paint_break_markers.vk";
        std::ofstream(path) << kMarkers;
        ASSERT_EQ(runtime->load_vk(path), 0);
        // Laid out for the view now, so that its paint runs no handler.
        VKView* view = frame->view();
        ASSERT_EQ(runtime->set_client_size(view->width(), view->height()), 0);
    }

    // Paints the view with `during` run once the paint has asked the break
    // test 60 times (a quarter of the markers drawn): how long the paint
    // went on after it, in milliseconds of this thread's time (the paint's
    // own), which a busy machine does not stretch.
    static double thread_ms() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
    }
    double paint_with(const std::function<void()>& during) {
        double at = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (g_break_tests < 60) return;
            poll.stop();
            at = thread_ms();
            during();
        });
        poll.start(0);
        g_break_tests = 0;
        frame->view()->repaint();
        EXPECT_GE(at, 0) << "the event did not arrive during the paint";
        return thread_ms() - at;
    }

    // Dark pixels of the view's picture: markers' outlines, from the left
    // (the axes are drawn over the data, after them).
    int marker_pixels() const {
        const QImage& image = frame->view()->last_image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100) ++n;
            }
        return n;
    }

    Quiet host;
    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<AppRuntimePort> port;
    std::unique_ptr<VKMainFrame> frame;
};

TEST_F(PaintBreakTest, CtrlBreakStopsAPaintAndItsPictureStays) {
    const double after =
        paint_with([&] { QTest::keyClick(frame->view(), Qt::Key_Pause, Qt::ControlModifier); });
    EXPECT_LT(after, 500);
    EXPECT_FALSE(port->busy());
    EXPECT_GT(marker_pixels(), 100);
    // No request is left over for the next run.
    EXPECT_EQ(HostKit::break_requested(0), 0);
}

TEST_F(PaintBreakTest, ACloseStopsAPaint) {
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const double after = paint_with([&] { frame->close(); });
    EXPECT_LT(after, 500);
    EXPECT_FALSE(port->busy());
    // The window goes once the stopped paint has returned, from the event
    // loop (a close waits for one to run).
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frame->isVisible()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(frame->isVisible());
    QGuiApplication::setQuitOnLastWindowClosed(quits);
}

} // namespace
