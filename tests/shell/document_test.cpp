/*
 * Tests VKDoc's loading of an application appended to an executable. A packaged application loads
 * with its titles and about text. A file that is too short, unreadable or damaged, or whose offset
 * points past its end, says why, and a damaged one also offers a file chooser. Other cases check
 * that interface options hide the toolbar and fix the frame size, that titles are cut between
 * characters, that closing the document stores the number format, and that a language change
 * reaches the titles and menus once. Each case builds its own VKWin and VKDoc over the shared
 * Settings. The fixture replaces the document's chooser and message callbacks so that their order
 * can be checked in `said`.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/core/context_fields.h"
#include "shell/document.h"
#include "shell/engine_wrapper.h"
#include "shell/settings.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/qt_app.h"

namespace {

class DocumentTest : public ::testing::Test {
protected:
    // Every damaged file is written into this folder, so the other steps mean nothing if it could
    // not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // A file of `bytes` ending in the offset `at`.
    QString damaged(const char* name, const QByteArray& bytes, uint32_t at) {
        const QString path = folder.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The offset is written low byte first: at = 4 gives 04 00 00 00, and 0xFFFFFF00 gives 00
        // FF FF FF.
        const char tail[4] = {char(at), char(at >> 8), char(at >> 16), char(at >> 24)};
        // The offset becomes the file's last four bytes, after the contents, which is the tail the
        // damaged-application test reads back with memcpy.
        f.write(bytes);
        f.write(tail, 4);
        return path;
    }

    // The document's chooser: the paths queued, then cancel; counts the
    // calls. Its messages and the chooser's calls go to `said`, in turn.
    void choose(VKDoc& doc, std::deque<QString> answers) {
        // The queue is captured by value and the lambda is mutable, so each call takes the next
        // path from the lambda's own copy. Once the queue is empty, each call returns an empty
        // QString, which is the cancel.
        doc.choose_file = [this, answers]() mutable {
            ++chooser_calls;
            // Chooser calls and messages go into one vector, so a test can check that each message
            // comes before the next chooser call.
            said.push_back("chooser");
            if (answers.empty()) return QString();
            const QString next = answers.front();
            answers.pop_front();
            return next;
        };
        doc.show_message = [this](const QString& text) { said.push_back(text.toStdString()); };
    }

    QTemporaryDir folder;
    Settings settings;
    int chooser_calls = 0;
    std::vector<std::string> said;
};

QString app(const char* name) {
    return QString::fromStdString(shell_app(name));
}

TEST_F(DocumentTest, PackagedApplicationRunsWithItsTitleAndAboutText) {
    VKWin wrapper(settings, "/nowhere");
    VKDoc doc(wrapper);
    doc.executable = app("counter.app");
    choose(doc, {});
    // The items that name the application (Counter Help) follow it.
    QString title_then;
    // The title is read at the moment texts_changed fires, so the check shows the texts were set
    // by that notification and not only by the time the load returned.
    doc.texts_changed = [&] { title_then = doc.title(); };
    ASSERT_TRUE(doc.LoadEmbeddedApp());
    EXPECT_EQ(title_then, "Counter");
    // A sound packaged application loads without asking for another file.
    EXPECT_EQ(chooser_calls, 0);
    EXPECT_GE(doc.instance_id(), 0);
    EXPECT_EQ(doc.title(), "Counter");
    EXPECT_EQ(doc.document_title(), "Counter");
    EXPECT_EQ(doc.about_text(), QByteArray("Counter\r\n\r\n2.5\n"));
    EXPECT_TRUE(doc.reset_enabled());
}

TEST_F(DocumentTest, FilesThatHoldNoApplication) {
    struct Case {
        const char* name;
        QByteArray bytes;
        uint32_t at;
        std::deque<QString> answers;
        bool loaded;
        int chooser_calls;
    };
    const QByteArray standin("a stand-in for the executable\n");
    // chooser_calls includes the final cancel. "past-end" has no answers and cancels on the first
    // call, so 1. "again" picks the same damaged file, fails a second time and then cancels, so 2.
    // "then-good" loads the first file it is given, so 1.
    const Case cases[] = {
        {"past-end", standin, 0xFFFFFF00u, {}, false, 1},    // offset past the end: cancel
        {"garbage", standin, 4, {}, false, 1},               // no stream there
        {"again", standin, 0xFFFFFF00u, {"SELF"}, false, 2}, // the same file chosen again
        {"then-good", standin, 0xFFFFFF00u, {app("counter.app")}, true, 1},
        {"twice-bad-then-good", standin, 4, {"SELF", app("counter.app")}, true, 2},
    };
    for (const Case& c : cases) {
        VKWin wrapper(settings, "/nowhere");
        VKDoc doc(wrapper);
        doc.executable = damaged(c.name, c.bytes, c.at);
        std::deque<QString> answers;
        for (const QString& a : c.answers)
            answers.push_back(a == "SELF" ? doc.executable : a);
        // The counter belongs to the fixture and is shared by all cases, so each case starts it
        // again from zero.
        chooser_calls = 0;
        choose(doc, answers);
        // choose() does not empty `said`, so the previous case's entries are dropped here.
        said.clear();
        EXPECT_EQ(doc.LoadEmbeddedApp(), c.loaded) << c.name;
        EXPECT_EQ(chooser_calls, c.chooser_calls) << c.name;
        // Each failure is told before another file is offered.
        ASSERT_EQ(said.size(), size_t(2 * c.chooser_calls)) << c.name;
        const std::string damaged_text = "The application appended to " +
                                         QDir::toNativeSeparators(doc.executable).toStdString() +
                                         " is damaged: ";
        // rfind(prefix, 0) == 0 tests for a prefix. The reason after the colon differs from case
        // to case.
        EXPECT_EQ(said[0].rfind(damaged_text, 0), 0u) << said[0];
        for (size_t k = 0; k < said.size(); k += 2) {
            EXPECT_NE(said[k], "chooser") << c.name;
            EXPECT_EQ(said[k + 1], "chooser") << c.name;
        }
        // The wrapper keeps a block even after a failed load, and a successful case goes on to run
        // on it.
        EXPECT_TRUE(wrapper.has_block()) << c.name;
        EXPECT_EQ(doc.instance_id() >= 0, c.loaded) << c.name;
        if (!c.loaded) continue;
        // The good one runs on a sound block: it resets and redraws.
        EXPECT_EQ(doc.title(), "Counter") << c.name;
        AppRuntime& runtime = wrapper.runtime();
        const std::string check_title = "Check";
        // "Check" fails while n is 5 and passes after reset_data, which shows that the reset
        // brought n back to its initial value.
        const int32_t check = runtime.find_entry(AppRuntime::EntryList::menus, &check_title);
        ASSERT_EQ(runtime.set_variable("n", "5"), 0) << c.name;
        EXPECT_NE(runtime.run_menu(check), 0) << c.name;
        EXPECT_TRUE(doc.reset_data()) << c.name;
        EXPECT_EQ(runtime.run_menu(check), 0) << c.name;
        EXPECT_EQ(runtime.redraw(doc.instance_id()), 0) << c.name;
    }
}

// A three-byte file cannot hold the four-byte offset, and a missing file cannot be opened. In both
// cases only a message is shown: the chooser is never offered.
TEST_F(DocumentTest, FileTooShortForAnOffsetEndsWithoutAChooser) {
    VKWin wrapper(settings, "/nowhere");
    VKDoc doc(wrapper);
    const QString path = folder.path() + "/short";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    doc.executable = path;
    choose(doc, {});
    EXPECT_FALSE(doc.LoadEmbeddedApp());
    doc.executable = folder.path() + "/missing";
    EXPECT_FALSE(doc.LoadEmbeddedApp());
    EXPECT_EQ(chooser_calls, 0);
    ASSERT_EQ(said.size(), 2u) << "each said why";
    EXPECT_EQ(said[0], QDir::toNativeSeparators(path).toStdString() + " holds no application.");
    EXPECT_EQ(said[1].rfind(
                  QDir::toNativeSeparators(doc.executable).toStdString() + " cannot be read: ", 0),
              0u)
        << said[1];
}

// A damaged copy of a packaged application (its stream cut short, or a
// byte of its compressed data changed) names the file and the restore's
// reason.
TEST_F(DocumentTest, ADamagedApplicationSaysWhatIsWrong) {
    QFile good(app("counter.app"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    uint32_t at = 0;
    // Reads the offset where the appended stream starts from the file's last four bytes.
    std::memcpy(&at, bytes.constData() + bytes.size() - 4, 4);
    struct Case {
        const char* name;
        QByteArray stream;
        const char* reason;
    } const cases[] = {
        {"cut", bytes.mid(int(at), (bytes.size() - 4 - int(at)) / 2),
         "Corrupt saved application ("},
        {"changed",
         [&] {
             // The stream is everything between the offset and the four-byte tail.
             QByteArray b = bytes.mid(int(at), bytes.size() - 4 - int(at));
             // Changes every seventh byte of the last quarter. For a 1000-byte stream these are
             // bytes 750, 757, …, 995. XOR with 0x5A changes each of them.
             for (int k = int(b.size()) * 3 / 4; k < b.size(); k += 7)
                 b[k] = char(b[k] ^ 0x5A);
             return b;
         }(),
         "Corrupt saved application ("},
    };
    for (const Case& c : cases) {
        VKWin wrapper(settings, "/nowhere");
        VKDoc doc(wrapper);
        // The file is rebuilt from the original prefix, the altered stream and the same offset, so
        // only the stream differs from the good file.
        doc.executable = damaged(c.name, bytes.left(int(at)) + c.stream, at);
        said.clear();
        choose(doc, {});
        EXPECT_FALSE(doc.LoadEmbeddedApp()) << c.name;
        // One message, then one chooser call, which cancels.
        ASSERT_EQ(said.size(), 2u) << c.name;
        const std::string expected = "The application appended to " +
                                     QDir::toNativeSeparators(doc.executable).toStdString() +
                                     " is damaged: " + c.reason;
        EXPECT_EQ(said[0].rfind(expected, 0), 0u) << said[0];
        EXPECT_EQ(said[1], "chooser");
    }
}

TEST_F(DocumentTest, InterfaceOptionsShapeTheFrame) {
    struct Case {
        const char* app;
        const char* title;
        bool toolbar_shown;
        bool resizable;
    } const cases[] = {{"counter.app", "Counter", true, true},
                       {"locked.app", "Locked", false, false}};
    for (const auto& c : cases) {
        VKWin wrapper(settings, "/nowhere");
        QMainWindow frame;
        // setCentralWidget gives the frame ownership of the view, so it is not deleted here.
        auto* view = new QWidget;
        frame.setCentralWidget(view);
        QToolBar* toolbar = frame.addToolBar("Tools");
        frame.resize(400, 300);
        frame.show();
        VKDoc doc(wrapper);
        doc.frame = &frame;
        doc.view = view;
        doc.toolbar = toolbar;
        doc.executable = app(c.app);
        ASSERT_TRUE(doc.LoadEmbeddedApp()) << c.app;
        EXPECT_EQ(toolbar->isVisible(), c.toolbar_shown) << c.app;
        // A frame that cannot be resized has equal minimum and maximum sizes.
        EXPECT_EQ(frame.minimumSize() != frame.maximumSize(), c.resizable) << c.app;
        // "[*]" is Qt's placeholder for the modified marker in a window title.
        EXPECT_EQ(frame.windowTitle(), QString(c.title) + "[*]") << c.app;
    }
}

TEST_F(DocumentTest, TitlesAreCutBetweenCharacters) {
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case {
        QString text;
        int expected_units;
    } const cases[] = {
        {QString(121, 'a'), 120},
        {QString(120, 'a'), 120},
        {QString(119, 'a') + face, 119},
        {QString(118, 'a') + face + "b", 120},
        {QString(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cut_between_characters(c.text, 120).size(), c.expected_units) << c.text.size();
}

TEST_F(DocumentTest, ClosingTheDocumentKeepsTheNumberFormat) {
    open_settings()->remove(QString());
    char letter = 0;
    {
        VKWin wrapper(settings, "/nowhere");
        VKDoc doc(wrapper);
        doc.executable = app("counter.app");
        ASSERT_TRUE(doc.LoadEmbeddedApp());
        ASSERT_EQ(wrapper.runtime().eval("format long"), 0);
        // The engine's format letter is read while the engine still exists, for the comparison
        // after the block.
        letter = wrapper.runtime().engine()->io.format.letter;
    }
    auto store = open_settings();
    // After "format long", the stored digit count is 15.
    EXPECT_EQ(settings_int(*store, "FormatNDigits", 0), 15);
    EXPECT_EQ(settings_text(*store, "FormatType", ""), QString(QChar::fromLatin1(letter)));
    EXPECT_EQ(settings_text(*store, "FormatImagSymbol", ""), "j");
    store->remove(QString());
}

TEST_F(DocumentTest, NewTextsReachTitleAndMenus) {
    // The language shown last comes back: none yet.
    open_settings()->remove("Language");
    VKWin wrapper(settings, "/nowhere");
    VKDoc doc(wrapper);
    doc.executable = app("languages.app");
    std::vector<bool> rebuilds;
    int texts = 0;
    doc.rebuild_menus = [&](bool menu_bar) { rebuilds.push_back(menu_bar); };
    doc.texts_changed = [&] { ++texts; };
    ASSERT_TRUE(doc.LoadEmbeddedApp());
    EXPECT_EQ(doc.title(), "Hello");
    // Loading rebuilds the menus once with menu_bar true. The language change later adds a rebuild
    // with false.
    EXPECT_EQ(rebuilds, std::vector<bool>{true});
    EXPECT_EQ(texts, 1) << "the loaded application's";
    EXPECT_FALSE(doc.modified());

    AppRuntime& runtime = wrapper.runtime();
    ASSERT_EQ(runtime.language("Deutsch"), 0);
    // Picks up the instances the runtime flagged as having new texts, here because of the language
    // change.
    doc.update_changed_instances();
    EXPECT_EQ(doc.title(), "Hallo");
    EXPECT_EQ(doc.document_title(), "Hallo");
    EXPECT_EQ(rebuilds, (std::vector<bool>{true, false}));
    EXPECT_EQ(texts, 2);
    EXPECT_FALSE(doc.modified()) << "new texts are nothing to save";
    uint32_t flags = 0;
    ASSERT_TRUE(runtime.flags_of(doc.instance_id(), &flags));
    // The texts-changed flag is cleared once it has been taken.
    EXPECT_EQ(flags & AppRuntime::kTextsChanged, 0u);
    // Taken once: the next pass finds nothing new.
    doc.update_changed_instances();
    EXPECT_EQ(texts, 2);
    // The chosen language is stored, so it comes back the next time.
    EXPECT_EQ(settings_text(*open_settings(), "Language", QString()), "Deutsch");
    open_settings()->remove("Language");
}

} // namespace
