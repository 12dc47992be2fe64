// The rich-text control over a QTextDocument and the application's text
// windows, offscreen: on the recording port, and on a real runtime for what
// reading a text leaves on the engine's stacks.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/core/context_fields.h"
#include "engine/engine.h"
#include "runtime/block/instance_block.h"
#include "shell/rich_text_sink.h"
#include "shell/text_window.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"

namespace {

QTextCharFormat format_at(QTextDocument& doc, int position) {
    QTextCursor c(&doc);
    // charFormat reports the format of the character just before the cursor, so position + 1 reads
    // the character at position.
    c.setPosition(position + 1); // the format of the character before the cursor
    return c.charFormat();
}

QTextBlock block_of(QTextDocument& doc, const QString& text) {
    return doc.findBlock(int(doc.toPlainText().indexOf(text)));
}

TEST(TextDocumentSink, HeadingsBoldFaceAndIndentsOnTheDocument) {
    QTextDocument doc;
    // 300 twips times 96.0 over 1440 gives the 20.0 indent expected below.
    TextDocumentSink sink(&doc, 96.0);
    ASSERT_EQ(richedit_show_markup(-1, &sink,
                                   "= One\nSome text.\n\n== Two\n"
                                   "\xF0\x9F\x98\x80\xC3\xA9 **bold** end\n\n{{{\ncode\n}}}\n",
                                   0),
              0);
    const QString text = doc.toPlainText();
    ASSERT_EQ(text, QString::fromUtf8("One\nSome text.\nTwo\n\xF0\x9F\x98\x80\xC3\xA9 bold "
                                      "end\ncode\n"));
    EXPECT_DOUBLE_EQ(format_at(doc, int(text.indexOf("One"))).fontPointSize(), 18.0);
    EXPECT_DOUBLE_EQ(format_at(doc, int(text.indexOf("Two"))).fontPointSize(), 16.0);
    EXPECT_EQ(block_of(doc, "One").blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // The heading's run ends at the next line's start; that line is not
    // centred, and it takes the paragraph's first-line indent: 300 twips.
    const QTextBlockFormat para = block_of(doc, "Some").blockFormat();
    EXPECT_NE(para.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(para.textIndent(), 20.0);
    EXPECT_DOUBLE_EQ(para.leftMargin(), 0.0);

    // Bold on exactly "bold", after a surrogate pair and a 2-byte character.
    const int bold = int(text.indexOf("bold"));
    // Positions are QString units, so the leading four-byte character counts as two. The range
    // also takes in the two units before "bold" and the two after it, so any off-by-one spread of
    // bold shows up.
    for (int p = bold - 2; p < bold + 6; p++)
        EXPECT_EQ(format_at(doc, p).fontWeight() == QFont::Bold, p >= bold && p < bold + 4) << p;
    EXPECT_EQ(format_at(doc, int(text.indexOf("code"))).fontFamilies().toStringList(),
              QStringList{"DejaVu Sans Mono"});
}

TEST(TextDocumentSink, SuperscriptSubscriptAndLinks) {
    QTextDocument doc;
    TextDocumentSink sink(&doc);
    // ^^ marks a superscript, ,, a subscript, and [[target|label]] a link whose label alone stays
    // in the text.
    ASSERT_EQ(richedit_show_markup(-1, &sink, "x^^2^^ y,,i,, [[http://x|site]]\n", 1), 0);
    const QString text = doc.toPlainText();
    EXPECT_EQ(text, "x2 yi site\n");
    EXPECT_EQ(format_at(doc, int(text.indexOf('2'))).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(format_at(doc, int(text.indexOf('i'))).verticalAlignment(),
              QTextCharFormat::AlignSubScript);
    const QTextCharFormat link = format_at(doc, int(text.indexOf("site")));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), "http://x");
}

TEST(EditWin, WindowShape) {
    EditWin w("About VK File", nullptr);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint) << "other windows may go over it";
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.size(), QSize(500, 300));
    EXPECT_TRUE(w.editor()->isReadOnly());
    EXPECT_EQ(w.editor()->lineWrapMode(), QTextEdit::WidgetWidth);
    // Tab stops a third of an inch apart, in the editor's logical pixels.
    EXPECT_DOUBLE_EQ(w.editor()->tabStopDistance(), w.editor()->logicalDpiX() / 3.0);
    EXPECT_DOUBLE_EQ(w.editor()->font().pointSizeF(), 11.0);
    EXPECT_EQ(w.editor()->font().family(), "DejaVu Sans");
}

TEST(EditWin, EscapeHidesIt) {
    EditWin w("VK File Help", nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.editor(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(TextWindows, CommandTextsFollowTheTitle) {
    struct Case {
        int id;
        const char* title;
        const char* text;
    } cases[] = {
        {kCommandAboutWindow, "", "About VK File"},
        {kCommandAboutWindow, "Tank", "About Tank"},
        {kCommandHelpWindow, "", "VK File Help"},
        {kCommandHelpWindow, "Tank", "Tank Help"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextWindows::command_text(c.id, c.title), c.text) << c.id << " " << c.title;
}

TEST(TextWindows, EnabledByTheTextAndCachedWhileBusy) {
    FakePort port;
    // The fake port's 'h' text enables the help command and its 'v' text enables about; neither is
    // there for about here.
    port.texts['h'] = "= Help";
    TextWindows windows(port, nullptr);
    EXPECT_FALSE(windows.command_enabled(kCommandAboutWindow));
    EXPECT_TRUE(windows.command_enabled(kCommandHelpWindow));

    // A handler waits in a dialog: nothing is read, the last answers hold.
    port.is_busy = true;
    port.texts.erase('h');
    port.texts['v'] = "1.0";
    // Counts the port's engine entries so the test can show that the busy checks below read
    // nothing.
    const int entries = port.engine_entries;
    EXPECT_FALSE(windows.command_enabled(kCommandAboutWindow));
    EXPECT_TRUE(windows.command_enabled(kCommandHelpWindow));
    EXPECT_EQ(port.engine_entries, entries);

    port.is_busy = false;
    // No longer busy, both answers are read again from the changed texts.
    EXPECT_TRUE(windows.command_enabled(kCommandAboutWindow));
    EXPECT_FALSE(windows.command_enabled(kCommandHelpWindow));
    // Turning the fake port's block off disables about even though its 'v' text is still there.
    port.block = false;
    EXPECT_FALSE(windows.command_enabled(kCommandAboutWindow));
}

TEST(TextWindows, CloseThenCommandShowsTheSameWindow) {
    FakePort port;
    port.texts['h'] = "== Usage\nPress **F1**.";
    TextWindows windows(port, nullptr);
    windows.run_command(kCommandHelpWindow, "Tank");
    EditWin* first = windows.help_window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Tank Help");
    EXPECT_EQ(first->editor()->toPlainText(), "Usage\nPress F1.\n");

    // close returns false because the window refuses the close and hides itself instead, so the
    // same object stays in TextWindows.
    EXPECT_FALSE(first->close()); // refused: hidden instead
    EXPECT_FALSE(first->isVisible());
    first->showMinimized();
    // The command must bring back the hidden, minimised window rather than build a new one, with
    // its text unchanged.
    windows.run_command(kCommandHelpWindow, "Tank");
    EXPECT_EQ(windows.help_window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(first->editor()->toPlainText(), "Usage\nPress F1.\n");
    EXPECT_EQ(windows.about_window(), nullptr);
}

TEST(TextWindows, TextsChangedRecaptionsOrHides) {
    FakePort port;
    port.texts['v'] = "Version **1**";
    TextWindows windows(port, nullptr);
    windows.run_command(kCommandAboutWindow, "");
    EditWin* w = windows.about_window();
    EXPECT_EQ(w->windowTitle(), "About VK File");

    port.texts['v'] = "Version **2**";
    // update_texts retitles and refills a window that already exists without hiding it.
    windows.update_texts("Tank");
    EXPECT_EQ(w->windowTitle(), "About Tank");
    EXPECT_EQ(w->editor()->toPlainText(), "Version 2\n");
    EXPECT_TRUE(w->isVisible());

    port.texts.erase('v');
    // With its text gone the window is hidden, but TextWindows keeps the same object for later.
    windows.update_texts("Tank");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(windows.about_window(), w);

    // No window yet: the refresh makes none.
    EXPECT_EQ(windows.help_window(), nullptr);
}

struct Silent : RuntimeHost {
    // Throws away everything the runtime prints, so the test's output stays quiet.
    void print(const char*, size_t) override {}
};

// The texts of a real instance: reading them for the menus and the windows
// leaves both engine stacks as they were.
TEST(TextWindows, ReadingTextsLeavesTheEngineStacksUnchanged) {
    const std::string path = ::testing::TempDir() + "text_window_texts.vk";
    std::ofstream(path) << "title \"Tank\"\nversion {@\n\xC3\xA9\xE2\x82\xAC\n@}\n"
                           "help {@\n= Tank\nFill it **slowly**.\n@}\n";
    Silent host;
    AppRuntime::Options options;
    options.host = &host;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    ASSERT_EQ(app.load_vk(path), 0);
    AppRuntimePort port(app);

    const EngineContext* ctx = block_engine(app.block());
    // Records both stacks' tops and their contents before any text is read, so the checks after
    // the reads can catch both a leftover entry and an overwritten one.
    const int32_t desc_top = ctx->desc_top, data_top = ctx->data_top;
    const std::vector<int32_t> desc(ctx->desc_base, ctx->desc_base + desc_top);
    const std::vector<uint64_t> data(ctx->data_base, ctx->data_base + data_top);

    TextWindows windows(port, nullptr);
    EXPECT_TRUE(windows.command_enabled(kCommandAboutWindow));
    EXPECT_TRUE(windows.command_enabled(kCommandHelpWindow));
    windows.run_command(kCommandAboutWindow, "Tank");
    windows.run_command(kCommandHelpWindow, "Tank");
    EXPECT_EQ(windows.about_window()->editor()->toPlainText(),
              QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\n"));
    EXPECT_EQ(windows.help_window()->editor()->toPlainText(), "Tank\nFill it slowly.\n");

    // Fetched again rather than reusing the earlier pointer.
    ctx = block_engine(app.block());
    ASSERT_EQ(ctx->desc_top, desc_top);
    ASSERT_EQ(ctx->data_top, data_top);
    EXPECT_TRUE(std::equal(desc.begin(), desc.end(), ctx->desc_base));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), ctx->data_base));
}

} // namespace
