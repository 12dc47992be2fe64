// What the application writes and how long it runs, in the window: the
// output window takes descriptors 1 to 3 (a character split between writes
// included, errors in red) and comes up when text arrives; on the real
// runtime the demo's Show > Summary shows its numbers there, a handler's
// error shows with them, and a long handler's progress reaches the status
// line while it runs.
#include "shell/output_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <fstream>

#include "shell/engine_wrapper.h"
#include "shell/main_frame.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"
#include "system/host_builtins.h"
#include "tests/shell/qt_app.h"

namespace {

QString text_of(OutputWindow& w) {
    w.flush();
    return w.editor()->toPlainText();
}

// The colour of the text at the start of a line.
QColor colour_of_line(OutputWindow& w, int line) {
    const QTextBlock block = w.editor()->document()->findBlockByNumber(line);
    return block.begin().fragment().charFormat().foreground().color();
}

TEST(OutputWindow, ShowsWhatIsWrittenWhenItArrives) {
    QWidget owner;
    auto* w = new OutputWindow(&owner);
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    w->append(1, "caf\xC3", 4); // the é cut between two writes
    w->append(1, "\xA9 1\n", 4);
    EXPECT_FALSE(w->isVisible()) << "the engine's write only queues";
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(text_of(*w), QString::fromUtf8("caf\xC3\xA9 1\n"));

    w->append(2, "Undefined\n", 10);
    w->append(3, "three\n", 6);
    EXPECT_EQ(text_of(*w), QString::fromUtf8("caf\xC3\xA9 1\nUndefined\nthree\n"));
    EXPECT_NE(colour_of_line(*w, 1), colour_of_line(*w, 0)) << "errors stand out";
    EXPECT_EQ(colour_of_line(*w, 2), colour_of_line(*w, 0));

    QTest::keyClick(w->editor(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    w->append(1, "again\n", 6);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible()) << "new text shows it again";

    w->set_title("Measurements");
    EXPECT_EQ(w->windowTitle(), "Measurements Output");
    w->set_title("");
    EXPECT_EQ(w->windowTitle(), "Output");
}

TEST(OutputWindow, KeepsTheLastLines) {
    OutputWindow w(nullptr);
    const std::string line = "x\n";
    for (int k = 0; k < OutputWindow::kMaxLines + 50; ++k)
        w.append(1, line.data(), int(line.size()));
    w.flush();
    EXPECT_LE(w.editor()->document()->blockCount(), OutputWindow::kMaxLines);
}

// The window's parts on a real runtime, tied as the application ties them.
class RuntimeTexts : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<VKMainFrame>(port);
        output = new OutputWindow(frame.get());
        show_runtime_texts(wrapper, *frame, output);
    }
    int load(const std::string& text) {
        const std::string path = ::testing::TempDir() + "shell_output.vk";
        std::ofstream(path) << text;
        return wrapper.runtime().load_vk(path);
    }
    int run_menu(const std::string& title) {
        const int32_t entry = wrapper.runtime().find_entry(AppRuntime::EntryList::menus, &title);
        return wrapper.runtime().run_menu(entry);
    }

    Settings settings;
    VKWin wrapper{settings, "/nowhere"};
    AppRuntimePort port{wrapper.runtime()};
    std::unique_ptr<VKMainFrame> frame;
    OutputWindow* output = nullptr;
};

TEST_F(RuntimeTexts, TheDemosSummaryShowsItsNumbers) {
    ASSERT_EQ(wrapper.runtime().load_vk(OZM_SHELL_TEST_DIR "/../../examples/measurements.vk"), 0);
    EXPECT_EQ(run_menu("Summary"), 0);
    QApplication::processEvents();
    EXPECT_TRUE(output->isVisible());
    EXPECT_EQ(output->editor()->toPlainText().simplified(), "1.3 2.825 4.75");
}

TEST_F(RuntimeTexts, AHandlersErrorShowsInTheOutput) {
    ASSERT_EQ(load("variable n\ninit n = 1\nbeginmenu \"Work\"\n"
                   "menu \"Fail\" n = undefined_thing + 1\nendmenu\n"),
              0);
    EXPECT_NE(run_menu("Fail"), 0);
    QApplication::processEvents();
    EXPECT_TRUE(output->isVisible());
    EXPECT_TRUE(output->editor()->toPlainText().contains("menu handler"))
        << output->editor()->toPlainText().toStdString();
}

// The handler's clock stands still until the status line shows its
// progress, so the handler lasts until then however slowly the machine
// runs (a minute at most, should it never show).
double g_handler_clock = 0;
QElapsedTimer g_waited;
double handler_wall() {
    return 1.7e9;
}
double handler_monotonic() {
    return g_waited.elapsed() > 60000 ? g_handler_clock + 1 : g_handler_clock;
}
long handler_utc_offset(double) {
    return 0;
}

TEST_F(RuntimeTexts, ALongHandlersProgressReachesTheStatusLine) {
    ASSERT_EQ(load("variable n\ninit n = 1\nbeginmenu \"Work\"\nmenu \"Long\" n = long_run()\n"
                   "endmenu\nfunctions {@\nfunction n = long_run()\n  t = clock;\n"
                   "  progress(0.25);\n  while clock == t\n  end\n  n = 2;\n@}\n"),
              0);
    g_handler_clock = 0;
    g_waited.start();
    const ClockSources sources{handler_wall, handler_monotonic, handler_utc_offset};
    host_clock_use(&sources);
    // Every text the status line is given, as it shows there.
    QStringList shown;
    const auto show = wrapper.show_progress;
    wrapper.show_progress = [&](const QString& text) {
        show(text);
        shown << frame->status_pane(1)->text();
        if (shown.back() == "25 %") g_handler_clock += 1;
    };
    EXPECT_EQ(run_menu("Long"), 0);
    host_clock_use(nullptr);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.contains("25 %")) << shown.join('|').toStdString();
    EXPECT_EQ(shown.back(), "") << "cleared when it ends";
    EXPECT_EQ(frame->status_pane(0)->text(), "Ready");
}

} // namespace
