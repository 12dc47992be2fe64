// Clipboard text: the hash over signed bytes, and UTF-8 text put and read
// back with its line ends as they are.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "shell/clipboard_text.h"
#include "tests/shell/qt_app.h"

namespace {

// The expected values fit a one-bit left rotation followed by an XOR with each byte taken as
// signed: 0x41 rotates to 0x82, and XOR 'B' (0x42) gives 0xC0; the byte 0xE9 widens to 0xFFFFFFE9.
TEST(ClipboardText, HashRotatesAndTakesBytesAsSigned) {
    const struct {
        std::string text;
        uint32_t hash;
    } cases[] = {
        {"", 0}, {"A", 0x41}, {"\xE9", 0xFFFFFFE9}, {"AB", 0xC0}, {"\xC3\xA9", 0x2E},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clipboard_hash(c.text), c.hash) << c.text;
}

TEST(ClipboardText, UnicodeTextRoundTripsWithLineEndsKept) {
    // The text holds a CRLF beside a bare LF and multi-byte UTF-8 characters, so the read-back
    // shows both the line ends and every byte kept.
    const std::string text = "a\nb\r\nc \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80";
    ASSERT_TRUE(put_text_on_clipboard(int(text.size()), text.data()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("a\nb\r\nc \u00e9\u20ac \U0001F600"));
    std::string read;
    ASSERT_TRUE(clipboard_text(&read));
    EXPECT_EQ(read, text);
}

TEST(ClipboardText, NothingPutIsFalse) {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    EXPECT_FALSE(put_text_on_clipboard(3, nullptr));
    EXPECT_FALSE(put_text_on_clipboard(-1, "abc"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST(ClipboardText, ReadStopsAtNulAndEmptyClipboardHasNoText) {
    // There are five UTF-16 units with a NUL in the middle, and the read keeps only what comes
    // before it.
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"ab\0cd", 5));
    std::string read;
    ASSERT_TRUE(clipboard_text(&read));
    EXPECT_EQ(read, "ab");
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(clipboard_text(&read));
    EXPECT_EQ(read, "");
}

} // namespace
