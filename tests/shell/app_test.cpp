// The whole window on a packaged application: a damaged one is named and
// the start fails after Cancel; a handler's error shows with where it
// happened.
#include "shell/app.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/message_box.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"
#include "shell/view.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/view_events.h"

namespace {

struct AppTest : ::testing::Test {
    // The messages shown and the chooser's calls, in turn.
    std::vector<std::string> said;
    VKApp app;

    void SetUp() override {
        app.choose_file = [this] {
            said.push_back("chooser");
            return QString();
        };
        app.show_message = [this](const QString& text) { said.push_back(text.toStdString()); };
    }
};

TEST_F(AppTest, ADamagedApplicationIsNamedAndCancelEndsTheStart) {
    QTemporaryDir folder;
    QFile good(QString::fromStdString(shell_app("counter.app")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    // The stream cut in the middle, its offset kept.
    const QByteArray tail = bytes.right(4);
    bytes.chop(4);
    bytes.chop(int(bytes.size() - bytes.indexOf("a stand-in")) / 2);
    const QString damaged = folder.filePath("counter.app");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes + tail);
    out.close();

    app.executable = damaged;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind("The application appended to " +
                                QDir::toNativeSeparators(damaged).toStdString() +
                                " is damaged: Corrupt saved application (",
                            0),
              0u)
        << said[0];
    EXPECT_EQ(said[1], "chooser");
}

// Pasting readings that the draw handler cannot plot: its error, with the
// function and line, shows once the command has returned.
TEST_F(AppTest, ADrawHandlersErrorShowsWithItsLocation) {
    app.executable = QString::fromStdString(shell_app("readings.app"));
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(said.empty()) << said.front();
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    ASSERT_TRUE(app.commands()->run_command(11600)); // Paste As "Readings"
    ASSERT_TRUE(wait_until([&] { return !said.empty(); }));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("show_readings;"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("in draw handler"), std::string::npos) << said[0];
}

// The first error opens the output window and a box: after OK the keys go
// to the figure again (Ctrl+Z, the arrows), not to the output window.
TEST(AppFocus, AfterAnErrorBoxTheFigureHasTheKeys) {
    VKApp app;
    app.executable = QString::fromStdString(shell_app("readings.app"));
    ASSERT_TRUE(app.InitInstance());
    VKView* view = app.frame()->view();
    app.frame()->activateWindow();
    view->setFocus();
    ASSERT_TRUE(wait_until([&] { return QApplication::focusWidget() == view; }));
    bool boxed = false;
    std::function<void()> answer = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            QTimer::singleShot(20, answer);
            return;
        }
        boxed = true;
        static_cast<QDialog*>(box)->accept();
    };
    QTimer::singleShot(0, answer);
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    ASSERT_TRUE(app.commands()->run_command(11600)); // Paste As "Readings"
    ASSERT_TRUE(wait_until([&] { return boxed && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 5000))
        << "focus in "
        << (QApplication::focusWidget() != nullptr
                ? QApplication::focusWidget()->metaObject()->className()
                : "nothing");
    EXPECT_EQ(QApplication::activeWindow(), app.frame());
}

// A copy of a packaged application whose stored memory limit is `limit`
// (the stream's first chunk, its header, deflated again).
QString with_stored_limit(const QString& from, const QString& to, int32_t limit) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = in.readAll();
    auto word = [&](qsizetype at) {
        quint32 v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | uint8_t(bytes[at + k]);
        return v;
    };
    auto le = [](quint32 v) {
        QByteArray b(4, 0);
        for (int k = 0; k < 4; ++k)
            b[k] = char(v >> (8 * k) & 0xFF);
        return b;
    };
    const qsizetype offset = word(bytes.size() - 4);
    const qsizetype length = word(offset);
    // qUncompress takes the size first (696 bytes of header).
    QByteArray header =
        qUncompress(QByteArray::fromHex("000002b8") + bytes.mid(offset + 4, length));
    if (header.size() != 696) return QString();
    header.replace(4, 4, le(quint32(limit)));
    const QByteArray deflated = qCompress(header).mid(4);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return QString();
    out.write(bytes.left(offset) + le(quint32(deflated.size())) + deflated +
              bytes.mid(offset + 4 + length));
    return to;
}

// An application that needs more than MemMax (8 MB here): it runs in the
// limit packed with it; with none packed, the message says memory ran out,
// the limit and how to raise it.
TEST(AppMemory, ThePackedLimitHoldsAndRunningOutIsSaidSo) {
    QTemporaryDir dir;
    const QString big = QString::fromStdString(shell_app("big.app"));
    const QString unlimited = with_stored_limit(big, dir.filePath("big.app"), 0);
    ASSERT_FALSE(unlimited.isEmpty());
    for (const QString& path : {big, unlimited}) {
        SCOPED_TRACE(path.toStdString());
        set_profile_key(application_key(path));
        open_settings()->setValue("MemMax", 8388608);
        std::vector<std::string> said;
        {
            VKApp app;
            app.choose_file = [&] {
                said.push_back("chooser");
                return QString();
            };
            app.show_message = [&](const QString& text) { said.push_back(text.toStdString()); };
            app.executable = path;
            EXPECT_EQ(app.InitInstance(), path == big);
        }
        set_profile_key(application_key(path));
        open_profile()->clear();
        set_profile_key(QString());
        if (path == big) {
            EXPECT_TRUE(said.empty()) << said.front();
            continue;
        }
        ASSERT_EQ(said.size(), 2u);
        EXPECT_NE(said[0].find("ran out of memory: it may use at most 8.0 MB"), std::string::npos)
            << said[0];
        EXPECT_NE(said[0].find("Raise MemMax"), std::string::npos) << said[0];
        EXPECT_EQ(said[1], "chooser");
    }
}

// The user closes the window (Ctrl+Q or the window's close) while a handler
// runs without end: the handler stops and the window closes by itself, with
// nothing to say about the halt the close asked for.
TEST(AppClose, AHandlerTheUserClosesOnIsNoNews) {
    struct Case {
        const char* handler;
        const char* close;
    };
    const Case cases[] = {{"menu", "Ctrl+Q"}, {"menu", "window"},    {"key", "Ctrl+Q"},
                          {"key", "window"},  {"restore", "Ctrl+Q"}, {"restore", "window"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " x " + c.close);
        std::vector<std::string> said;
        VKApp app;
        app.choose_file = [&] {
            said.push_back("chooser");
            return QString();
        };
        app.show_message = [&](const QString& text) { said.push_back(text.toStdString()); };
        const bool restore = std::string(c.handler) == "restore";
        app.executable = QString::fromStdString(shell_app(restore ? "spin" : "endless.app"));
        const bool by_key = std::string(c.close) == "Ctrl+Q";
        // Once the handler runs, the close.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (app.port() == nullptr || !app.port()->busy()) return;
            closer.stop();
            if (by_key)
                app.commands()->action(57665)->trigger();
            else
                app.frame()->close();
        });
        closer.start(20);
        if (restore) {
            EXPECT_TRUE(app.InitInstance());
        } else {
            ASSERT_TRUE(app.InitInstance());
            VKView* view = app.frame()->view();
            if (std::string(c.handler) == "menu")
                app.commands()->run_command(11200); // the "Spin" entry
            else
                send_key(view, Qt::Key_X, QStringLiteral("x"));
        }
        // Closed within 5 s in the event loop (a close waits for one), and
        // nothing said by then.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!app.frame()->isVisible()) loop.quit();
        });
        check.start(10);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(app.frame()->isVisible());
        EXPECT_TRUE(said.empty()) << said.front();
    }
}

// A short message in a box titled with a long name: the box is as wide as
// its title needs, so that no window manager cuts it to "Me...ts".
TEST(MessageBox, WideEnoughForItsTitle) {
    const QString title = QStringLiteral("Measurements of the afternoon");
    int width = 0;
    QFont font;
    when_modal(0, [&](QWidget* box) {
        ASSERT_NE(box, nullptr);
        width = box->width();
        font = box->font();
        static_cast<QDialog*>(box)->accept();
    });
    show_message_box(nullptr, title, QStringLiteral("Wrong"));
    EXPECT_GE(width, width_for_title(title, font));
}

} // namespace
