/*
 * Moves text between the engine's UTF-8 strings and the Qt clipboard, and hashes clipboard text.
 * clipboard() yields null unless the application object is a QGuiApplication, so both transfers
 * fail without a GUI application.
 */
#include "shell/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "shell/text_convert.h"

namespace {

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

bool put_text_on_clipboard(int length, const char* text) {
    QClipboard* board = clipboard();
    // A null text passes only with length zero.
    if (board == nullptr || length < 0 || (text == nullptr && length > 0)) return false;
    const QString value = utf8_to_cstring(text, length);
    board->setText(value);
    // Success is judged by reading the text back.
    return board->text() == value;
}

bool clipboard_text(std::string* text) {
    text->clear();
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (data == nullptr || !data->hasText()) return false;
    *text = cstring_to_utf8(board->text());
    const size_t nul = text->find('\0');
    if (nul != std::string::npos) text->resize(nul);
    return true;
}

uint32_t clipboard_hash(const std::string& text) {
    uint32_t h = 0;
    for (const char c : text) {
        // Sign extension: byte 0xC3 becomes 0xFFFFFFC3, so a high byte flips the top 24 bits as
        // well.
        const auto b = uint32_t(int32_t(int8_t(c)));
        h = ((h << 1) | (h >> 31)) ^ b;
    }
    return h;
}
