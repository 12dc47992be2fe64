/*
 * Loads text into a QTextDocument, then formats ranges of it. set_text must come first:
 * setPlainText replaces the whole document, so it drops any formats set before it. Each format
 * call selects the range from start to end with a cursor and merges the format into it. A merge
 * changes only the properties the new format sets, so several runs on one range add up. Sizes
 * arrive in twips: character sizes become points, and indents become pixels at the given dpi.
 */
#include "shell/rich_text_sink.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "graphics/qt/qt_drawing.h"

void TextDocumentSink::set_text(std::u16string_view text) {
    // Plain text keeps one document position per UTF-16 unit, line ends
    // included, so run positions stay valid.
    document_->setPlainText(QString::fromUtf16(text.data(), qsizetype(text.size())));
}

void TextDocumentSink::set_char_format(int32_t start, int32_t end, const MarkupCharFormat& format) {
    QTextCharFormat f;
    if (format.mask & kCharBold) f.setFontWeight(QFont::Bold);
    if (format.mask & kCharItalic) f.setFontItalic(true);
    if (format.mask & kCharUnderline) f.setFontUnderline(true);
    if (format.mask & kCharOffset)
        f.setVerticalAlignment(format.offset > 0 ? QTextCharFormat::AlignSuperScript
                                                 : QTextCharFormat::AlignSubScript);
    if (format.mask & kCharFace) f.setFontFamilies({font_family_for(format.face)});
    // Twentieths of a point: a size of 240 gives 12 points.
    if (format.mask & kCharSize) f.setFontPointSize(format.size / 20.0);
    if (format.mask & kCharLink) {
        f.setAnchor(true);
        f.setAnchorHref(QString::fromUtf16(format.href.data(), qsizetype(format.href.size())));
        f.setFontUnderline(true);
        f.setForeground(QGuiApplication::palette().link());
    }
    QTextCursor cursor(document_);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(f);
}

void TextDocumentSink::set_para_format(int32_t start, int32_t end, const MarkupParaFormat& format) {
    QTextBlockFormat f;
    if (format.mask & kParaIndent) {
        // A hanging indent. With start_indent 720, offset 360 and 96 dpi, the margin is 1080 twips
        // (72 px) and the first line moves back 24 px, so it starts at 48 px, the start_indent.
        f.setLeftMargin(pixels(format.start_indent + format.offset));
        f.setTextIndent(pixels(-format.offset));
    }
    if (format.mask & kParaCentre) f.setAlignment(Qt::AlignHCenter);
    // A run ends after its line end, at the next block's start: that block
    // is not the run's.
    QTextCursor cursor(document_);
    cursor.setPosition(start);
    // For "Hello\n" with a run from 0 to 6, the cursor stops at 5, so only the first block is
    // formatted. An empty run formats only the block at start.
    cursor.setPosition(end > start ? end - 1 : start, QTextCursor::KeepAnchor);
    cursor.mergeBlockFormat(f);
}
