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
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/message_box.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"
#include "shell/view.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/view_events.h"

namespace {

// The messages an application shows and its calls of the chooser, in turn.
void record_messages(VKApp& app, std::vector<std::string>* said) {
    app.choose_file = [said] {
        said->push_back("chooser");
        return QString();
    };
    app.show_message = [said](const QString& text) { said->push_back(text.toStdString()); };
}

struct AppTest : ::testing::Test {
    // The messages shown and the chooser's calls, in turn.
    std::vector<std::string> said;
    VKApp app;

    void SetUp() override { record_messages(app, &said); }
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
            record_messages(app, &said);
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
    // "late": the close comes while the key that picks the endless press
    // handler runs, and the press starts it before the window went.
    const char* const handlers[] = {"menu",      "key",     "restore",       "mousedown",
                                    "mousedrag", "mouseup", "late mousedown"};
    for (const std::string handler : handlers)
        for (const bool by_key : {true, false}) {
            SCOPED_TRACE(handler + (by_key ? " x Ctrl+Q" : " x window"));
            std::vector<std::string> said;
            VKApp app;
            record_messages(app, &said);
            const bool restore = handler == "restore";
            const bool late = handler.rfind("late ", 0) == 0;
            const bool mouse = handler.find("mouse") != std::string::npos;
            app.executable = QString::fromStdString(shell_app(restore ? "spin"
                                                              : mouse ? "endless_mouse.app"
                                                                      : "endless.app"));
            // Once the handler runs, the close.
            bool closed = false;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (app.port() == nullptr || !app.port()->busy()) return;
                closer.stop();
                closed = true;
                if (by_key)
                    app.commands()->action(57665)->trigger();
                else
                    app.frame()->close();
            });
            if (!mouse || late) closer.start(20);
            if (restore) {
                EXPECT_TRUE(app.InitInstance());
            } else {
                ASSERT_TRUE(app.InitInstance());
                VKView* view = app.frame()->view();
                const QPointF middle(view->width() / 2.0, view->height() / 2.0);
                if (handler == "menu") {
                    app.commands()->run_command(11200); // the "Spin" entry
                } else if (handler == "key") {
                    send_key(view, Qt::Key_X, QStringLiteral("x"));
                } else {
                    // Which of the three spins: 1 the press's, 2 the drag's, 3
                    // the release's.
                    const QString which = handler == "mousedrag" ? QStringLiteral("2")
                                          : handler == "mouseup" ? QStringLiteral("3")
                                                                 : QStringLiteral("1");
                    send_key(view, Qt::Key_1 + which.toInt() - 1, which);
                    // Not the key's handler: the one that spins.
                    if (!late) closer.start(20);
                    send_mouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton,
                               Qt::LeftButton);
                    // Moves come through at most 60 a second.
                    for (int k = 1; handler == "mousedrag" && !closed && k <= 100; ++k) {
                        QTest::qWait(20);
                        send_mouse(view, QEvent::MouseMove, middle + QPointF(k, k), Qt::NoButton,
                                   Qt::LeftButton);
                    }
                    if (!closed)
                        send_mouse(view, QEvent::MouseButtonRelease, middle, Qt::LeftButton,
                                   Qt::NoButton);
                }
            }
            EXPECT_TRUE(closed) << "the handler did not run";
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

// Dark pixels of a picture: the figure's lines and text.
int dark_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) < 128 && qGreen(c) < 128 && qBlue(c) < 128) ++n;
        }
    return n;
}

// Ctrl+Break stops a handler that runs without end: while its "Execution
// halted" box is up, the figure keeps its picture behind it.
TEST(AppBreak, TheFigureStaysBehindTheHaltedBox) {
    VKApp app;
    app.executable = QString::fromStdString(shell_app("endless.app"));
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
    VKView* view = app.frame()->view();
    ASSERT_TRUE(wait_until([&] { return dark_pixels(view->grab().toImage()) > 100; }));
    int behind = -1;
    QString said;
    std::function<void()> answer = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            QTimer::singleShot(20, answer);
            return;
        }
        behind = dark_pixels(view->grab().toImage());
        if (auto* message = qobject_cast<QMessageBox*>(box)) said = message->text();
        static_cast<QDialog*>(box)->accept();
    };
    QTimer breaker;
    QObject::connect(&breaker, &QTimer::timeout, [&] {
        if (!app.port()->busy()) return;
        breaker.stop();
        QTest::keyClick(app.frame(), Qt::Key_Pause, Qt::ControlModifier);
        QTimer::singleShot(0, answer);
    });
    breaker.start(20);
    app.commands()->run_command(11200); // the "Spin" entry
    ASSERT_TRUE(wait_until([&] { return behind >= 0; }));
    EXPECT_NE(said.indexOf(QLatin1String("halted")), -1) << said.toStdString();
    EXPECT_GT(behind, 100);
}

// Copy As and a change of language change nothing that could be saved:
// the caption shows no modified mark; a menu entry's change does.
TEST(AppModified, OnlyWhatCanBeSavedMarksTheWindow) {
    VKApp app;
    app.show_message = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    app.executable = QString::fromStdString(shell_app("languages.app"));
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(app.frame()->isWindowModified());
    ASSERT_TRUE(app.commands()->run_command(11800)); // Copy As "Count"
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    EXPECT_FALSE(app.frame()->isWindowModified()) << "after Copy As";
    ASSERT_TRUE(app.commands()->run_command(11401)); // Language "Deutsch"
    EXPECT_EQ(app.document()->title(), QStringLiteral("Hallo"));
    EXPECT_FALSE(app.frame()->isWindowModified()) << "after a change of language";
    ASSERT_TRUE(app.commands()->run_command(11200)); // "More"
    EXPECT_TRUE(app.frame()->isWindowModified());
    open_profile()->clear();
}

// The language chosen is the one shown at the next start.
TEST(AppLanguage, TheChosenLanguageIsKeptAcrossStarts) {
    const QString path = QString::fromStdString(shell_app("languages.app"));
    {
        VKApp app;
        app.executable = path;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.document()->title(), QStringLiteral("Hello"));
        ASSERT_TRUE(app.commands()->run_command(11401)); // Language "Deutsch"
        EXPECT_EQ(app.document()->title(), QStringLiteral("Hallo"));
    }
    {
        VKApp app;
        app.executable = path;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.document()->title(), QStringLiteral("Hallo"));
        EXPECT_EQ(app.frame()->windowTitle(), QStringLiteral("Hallo[*]"));
        EXPECT_FALSE(app.frame()->isWindowModified());
        // The menu shows it chosen.
        CommandState state = app.commands()->state_of(11401);
        EXPECT_EQ(state.check, 1);
        open_profile()->clear();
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
