// The whole window on a packaged application: a damaged one is named and
// the start fails after Cancel; a handler's error shows with where it
// happened.
#include "shell/app.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/message_box.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/qt_app.h"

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
