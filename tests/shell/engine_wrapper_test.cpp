/*
 * Tests VKWin, which stands between the engine runtime and the Qt window. It covers the UTF-8 and
 * progress-text helpers, the host timer, input and message dialogs, window operations on the frame
 * and its view, quitting, stopping an endless run by Ctrl+Break or by closing the window, growth
 * of the memory block and its limit, and the port's busy state during a dialog. Dialogs are
 * answered through when_modal, whose timer fires inside the modal loop that the wrapper's call
 * runs. Each answer must therefore be scheduled before the call that opens the dialog. Each test
 * builds its own VKWin over a default Settings.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <cstring>
#include <fstream>

#include "shell/engine_wrapper.h"
#include "shell/main_frame.h"
#include "shell/runtime_port.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/qt_app.h"

namespace {

class WrapperTest : public ::testing::Test {
protected:
    Settings settings;
};

// utf8_prefix returns the byte length of the longest prefix that fits in `limit` and ends between
// characters.
TEST(Utf8Prefix, CutsBetweenCharacters) {
    struct Case {
        const char* text;
        size_t limit;
        size_t expected;
    } const cases[] = {
        {"h\xC3\xA9llo", 3, 3},                                   // h é: one byte, then two
        {"h\xC3\xA9llo", 2, 1},                                   // é does not fit whole
        {"h\xC3\xA9llo", 9, 6},                                   // all of it
        {"h\xC3\xA9llo", 0, 0},      {"a\xF0\x9F\x98\x80", 4, 1}, // U+1F600 takes four
        {"a\xF0\x9F\x98\x80", 5, 5}, {"\xE2\x82\xAC", 2, 0},      // the euro sign takes three
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_prefix(c.text, std::strlen(c.text), c.limit), c.expected)
            << c.text << " within " << c.limit;
}

// A negative fraction shows "Running". Otherwise the percentage is truncated, so 0.999 shows 99
// and not 100. When nothing is running, the text is empty.
TEST(ProgressText, PaneOneShowsTruncatedPercentages) {
    struct Case {
        bool running;
        double fraction;
        const char* expected;
    } const cases[] = {
        {true, -1, "Running"}, {true, 0.999, "99 %"}, {true, 0.5, "50 %"},
        {true, 0, "0 %"},      {false, 0.5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress_text(c.running, c.fraction).toStdString(), c.expected) << c.fraction;
}

TEST(HostTimer, MeasuresFromTheOriginAndResetsIt) {
    // Both cpu modes are tried. A call with 1 in the third argument returns the time so far and
    // starts the origin again. Calls with 0 measure from the origin without moving it.
    for (int cpu : {0, 1}) {
        int64_t origin = 0;
        EXPECT_GT(host_timer(&origin, cpu, 1, 0), 0.0) << cpu;
        // volatile keeps the loop from being removed, so some time passes between the reset and
        // the first reading.
        volatile double sink = 0;
        for (int i = 0; i < 2000000; ++i)
            sink = sink + i;
        const double first = host_timer(&origin, cpu, 0, 0);
        const double second = host_timer(&origin, cpu, 0, 0);
        EXPECT_GT(first, 0.0) << cpu;
        EXPECT_LT(first, 5.0) << cpu;
        // Two readings with no reset between them never go backwards.
        EXPECT_GE(second, first) << cpu;
        EXPECT_LT(host_timer(&origin, cpu, 1, 0), 5.0) << cpu;
    }
}

// Answers the input dialog with `answer` (or cancels).
void answer_input(int ms, const QString& answer, bool ok, QString* shown = nullptr) {
    // Runs inside the dialog's own event loop and reaches its text through the child named
    // "value".
    when_modal(ms, [=](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QPlainTextEdit*>("value");
        ASSERT_NE(edit, nullptr);
        // The text is captured before it is overwritten, so a test can see what the dialog opened
        // with.
        if (shown != nullptr) *shown = edit->toPlainText();
        edit->setPlainText(answer);
        ok ? dialog->accept() : dialog->reject();
    });
}

// Capacity counts the terminator. With 4 there is room for "h", the two-byte é and the NUL. With
// 3, é does not fit whole, so only "h" is kept. With 1 there is room for the NUL alone.
TEST_F(WrapperTest, InputDialogStoresWholeCharactersWithinTheBuffer) {
    VKWin wrapper(settings, "/nowhere");
    struct Case {
        int capacity; // with the terminator
        const char* expected;
    } const cases[] = {{4, "h\xC3\xA9"}, {3, "h"}, {1, ""}, {16, "h\xC3\xA9llo"}};
    for (const auto& c : cases) {
        char buffer[20];
        // Filling with '#' shows whether anything was written at or past the capacity.
        std::memset(buffer, '#', sizeof buffer);
        int length = 0;
        answer_input(10, QString::fromUtf8("h\xC3\xA9llo"), true);
        ASSERT_TRUE(wrapper.dialog("T", 1, "P", 1, buffer, c.capacity, &length, true, false));
        EXPECT_EQ(std::string(buffer, size_t(length)), c.expected) << c.capacity;
        EXPECT_EQ(buffer[length], 0) << c.capacity;
        // The byte at the capacity is still '#', so nothing was written past the buffer.
        EXPECT_EQ(buffer[c.capacity], '#') << c.capacity;
    }
}

TEST_F(WrapperTest, InputDialogShowsNoMoreThanTheBufferAndCancelLeavesIt) {
    VKWin wrapper(settings, "/nowhere");
    char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The dialog shows only the first 4 bytes, "abcd". Cancelling leaves the length and all eight
    // bytes as they were.
    int length = 100; // longer than the buffer
    QString shown;
    answer_input(10, "changed", false, &shown);
    EXPECT_FALSE(wrapper.dialog("T", 1, "P", 1, buffer, 4, &length, true, false));
    EXPECT_EQ(shown, "abcd");
    EXPECT_EQ(length, 100);
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
}

TEST_F(WrapperTest, MessageBoxesReadTheirTextsByLength) {
    VKWin wrapper(settings, "/nowhere");
    struct Case {
        bool ok_cancel;
        bool press_ok;
        bool expected;
    } const cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    // With OK/Cancel, OK gives true and Cancel gives false. A box without ok_cancel gives false
    // even when OK is pressed.
    for (const auto& c : cases) {
        QString text, caption;
        // The lambda captures the loop's locals by reference. This is sound because the timer
        // fires inside dialog(), before they go out of scope.
        when_modal(10, [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            box->button(c.press_ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        // Neither text ends in a NUL where its length ends.
        EXPECT_EQ(
            wrapper.dialog("Title!!", 5, "Hello there", 5, nullptr, 0, nullptr, c.ok_cancel, false),
            c.expected);
        EXPECT_EQ(text, "Hello");
        EXPECT_EQ(caption, "Title");
    }
}

TEST_F(WrapperTest, WindowOperationsActOnTheFrameAndItsView) {
    VKWin wrapper(settings, "/nowhere");
    int32_t size[2] = {0, 0};
    // 's' reads the size. With no view set, it returns 0 and leaves `size` untouched.
    EXPECT_EQ(wrapper.window('s', size, nullptr), 0); // no view yet: the caller keeps its own
    EXPECT_EQ(wrapper.window('u', nullptr, nullptr), 0);

    QMainWindow frame;
    auto* view = new QWidget;
    frame.setCentralWidget(view);
    frame.addToolBar("Tools");
    frame.resize(500, 400);
    frame.show();
    wrapper.frame = &frame;
    wrapper.view = view;
    int32_t wanted[2] = {400, 300};
    // 'S' sets the view's size. processEvents lets the resize take effect before 's' reads it
    // back.
    EXPECT_EQ(wrapper.window('S', wanted, nullptr), 1);
    QApplication::processEvents();
    EXPECT_EQ(wrapper.window('s', size, nullptr), 1);
    EXPECT_EQ(size[0], 400);
    EXPECT_EQ(size[1], 300);
    // A size larger than the screen: the window stays within it.
    int32_t huge[2] = {5000, 4000};
    EXPECT_EQ(wrapper.window('S', huge, nullptr), 1);
    QApplication::processEvents();
    const QRect available = frame.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(frame.geometry()))
        << frame.width() << "x" << frame.height() << " on " << available.width() << "x"
        << available.height();
    // 't' sets the frame title from UTF-8 bytes.
    EXPECT_EQ(wrapper.window('t', nullptr, "Caf\xC3\xA9"), 1);
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(wrapper.window('u', nullptr, nullptr), 1);
    EXPECT_EQ(wrapper.window('f', nullptr, nullptr), 1);
    // A letter the wrapper does not handle returns 0.
    EXPECT_EQ(wrapper.window('x', size, nullptr), 0);
}

TEST_F(WrapperTest, QuitClosesTheFrameOnceTheHandlerReturned) {
    VKWin wrapper(settings, "/nowhere");
    QMainWindow frame;
    frame.show();
    wrapper.frame = &frame;
    // The quit only asks for a close. The frame stays visible until the event loop runs after eval
    // has returned.
    wrapper.runtime().eval("quit");
    EXPECT_TRUE(frame.isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(WrapperTest, CtrlBreakStopsAnEndlessLoopAndTheWindowAnswers) {
    VKWin wrapper(settings, "/nowhere");
    // The filter is installed on the application, so it sees the posted Ctrl+Pause while the
    // engine's loop lets events through.
    BreakKeyFilter keys;
    QApplication::instance()->installEventFilter(&keys);
    QWidget window;
    window.show();
    int painted = 0;
    QTimer::singleShot(200, [&] {
        QApplication::postEvent(
            &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier));
    });
    // The tick count shows the event loop kept running during the endless run.
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++painted; });
    ticks.start(20);
    EXPECT_EQ(wrapper.runtime().eval("while true, end"), ST_HALTED);
    EXPECT_GT(painted, 0); // timers ran meanwhile
    // A following eval succeeds, so the break does not stay pending.
    EXPECT_EQ(wrapper.runtime().eval("x = 1;"), 0);
}

// Closing the window while a run goes on stops the run and then closes:
// no hidden window is left over a run that never ends.
TEST_F(WrapperTest, ClosingWhileARunGoesOnStopsItThenCloses) {
    VKWin wrapper(settings, "/nowhere");
    AppRuntimePort port(wrapper.runtime());
    VKMainFrame frame(port);
    wrapper.frame = &frame;
    frame.show();
    int status = -1;
    bool shown_when_stopped = false;
    QEventLoop loop;
    // The run starts from a zero-time timer so that loop.exec() below is already running. The
    // close is scheduled 200 ms into the run.
    QTimer::singleShot(0, [&] {
        // The close arrives while the loop's break test lets events through.
        QTimer::singleShot(200, &frame, [&] { frame.close(); });
        status = wrapper.runtime().eval("while true, end");
        shown_when_stopped = frame.isVisible();
    });
    QTimer done;
    // Polls every 10 ms and ends the loop only after the run has returned and the frame has
    // hidden.
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (status >= 0 && !frame.isVisible()) loop.quit();
    });
    done.start(10);
    // Should the close not stop the run, the test ends all the same.
    QTimer safety;
    safety.setSingleShot(true);
    // After 60 s, request_break stops the run, and the loop quits half a second later, so a hang
    // becomes a failed expectation.
    QObject::connect(&safety, &QTimer::timeout, [&] {
        request_break();
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    safety.start(60000);
    loop.exec();
    EXPECT_EQ(status, ST_HALTED) << "the run was asked to stop";
    EXPECT_TRUE(shown_when_stopped) << "the window stayed while the run went on";
    EXPECT_FALSE(frame.isVisible()) << "and closed once it returned";
    EXPECT_EQ(wrapper.runtime().eval("x = 1;"), 0) << "no break request is left";
}

// The window's block starts at MemMin and grows while handlers run: results
// of millions of doubles are stored, each handler runs once, and a block
// at MemMax tells its limit among the errors the window shows.
TEST_F(WrapperTest, LargeHandlerResultsAreStoredOnceAndTheLimitIsTold) {
    const std::string path = ::testing::TempDir() + "shell_large_results.vk";
    // init builds 2e6 numbers and menu Two returns two results of 1e6. Each handler appends its n
    // to the global `runs`, so [2e6 -1e6] shows that each ran once. `sizes` confirms that all
    // three results were stored whole.
    std::ofstream(path) << "variable x, a, b\n"
                           "init x = one(2e6)\n"
                           "menu \"Two\" [a, b] = two(1e6)\n"
                           "menu \"Check\" check([numel(x) numel(a) numel(b)])\n"
                           "functions {@\n"
                           "function x = one(n)\n"
                           "  global runs\n"
                           "  runs = [runs n];\n"
                           "  x = 1:n;\n"
                           "function [x, y] = two(n)\n"
                           "  global runs\n"
                           "  runs = [runs -n];\n"
                           "  x = 1:n;\n"
                           "  y = -(1:n);\n"
                           "function check(n)\n"
                           "  global sizes\n"
                           "  sizes = n;\n"
                           "@}\n";
    {
        VKWin wrapper(settings, "/nowhere");
        AppRuntime& runtime = wrapper.runtime();
        ASSERT_EQ(runtime.load_vk(path), 0) << wrapper.take_error_output().toStdString();
        ASSERT_EQ(runtime.run_command("menu Two"), 0);
        ASSERT_EQ(runtime.run_command("menu Check"), 0)
            << wrapper.take_error_output().toStdString();
        EXPECT_EQ(runtime.eval("global runs sizes\n"
                               "assert(isequal(runs, [2e6 -1e6]))\n"
                               "assert(isequal(sizes, [2e6 1e6 1e6]))"),
                  0)
            << wrapper.take_error_output().toStdString();
    }
    // The Settings are copied and mem_max is set to mem_min, so the block cannot grow and the init
    // handler's result does not fit.
    Settings small = settings;
    small.mem_max = small.mem_min; // no growth at all
    VKWin wrapper(small, "/nowhere");
    EXPECT_NE(wrapper.runtime().load_vk(path), 0);
    const std::string shown = wrapper.take_error_output().toStdString();
    EXPECT_NE(shown.find("VK memory cannot expand beyond 8.0 MB"), std::string::npos) << shown;
    EXPECT_NE(shown.find("in init handler"), std::string::npos) << shown;
    // `runs` holds 2e6 alone, so the init handler ran once even though storing its result failed.
    EXPECT_EQ(wrapper.runtime().eval("global runs\nassert(isequal(runs, 2e6))"), 0);
}

// The block's growth is news for the output window, not an error: its note
// shows as plain output and nothing is kept for an error box.
TEST_F(WrapperTest, GrowthIsToldAsPlainOutput) {
    VKWin wrapper(settings, "/nowhere");
    std::string plain, errors;
    // Output sent to fd 2 goes to `errors`, and everything else to `plain`.
    wrapper.show_output = [&](int fd, const char* bytes, int length) {
        (fd == 2 ? errors : plain).append(bytes, size_t(length));
    };
    // 3e6 numbers are enough to make the block grow.
    ASSERT_EQ(wrapper.runtime().eval("x = 1:3e6;"), 0);
    EXPECT_NE(plain.find("VK memory expanded to "), std::string::npos) << plain;
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(wrapper.has_error_output()) << wrapper.take_error_output().toStdString();
}

TEST_F(WrapperTest, PortIsBusyWhileAHandlerWaitsInADialog) {
    VKWin wrapper(settings, "/nowhere");
    AppRuntimePort port(wrapper.runtime());
    EXPECT_FALSE(port.busy());
    bool busy_inside = false;
    int ticks = 0;
    QTimer timer;
    // The timer ticks every 20 ms, and while eval waits in the dialog its modal loop delivers the
    // ticks.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        busy_inside = port.busy();
    });
    timer.start(20);
    answer_input(300, "7", true);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wrapper.runtime().eval("v = dialog('Value', 3);"), 0);
    // The answer comes at 300 ms, so eval blocks for at least about 250 ms.
    EXPECT_GE(clock.elapsed(), 250);
    timer.stop();
    EXPECT_GT(ticks, 0); // every tick came while the dialog was open
    EXPECT_TRUE(busy_inside);
    EXPECT_FALSE(port.busy());
}

} // namespace
