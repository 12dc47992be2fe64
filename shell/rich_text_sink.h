// The rich-text display's control over a QTextDocument: twips become points
// (and pixels for indents at the document's resolution), offsets super- and
// subscript, named faces the DejaVu faces of the drawing table, and
// paragraph formats go to the document's blocks.
#pragma once

#include "formats/markup/rich_text.h"

class QTextDocument;

class TextDocumentSink final : public MarkupSink {
public:
    // dpi: the resolution indents are laid out at (the widget's logical one).
    explicit TextDocumentSink(QTextDocument* document, double dpi = 96.0)
        : document_(document), dpi_(dpi) {}

    void set_text(std::u16string_view text) override;
    void set_char_format(int32_t start, int32_t end, const MarkupCharFormat& format) override;
    void set_para_format(int32_t start, int32_t end, const MarkupParaFormat& format) override;

private:
    double pixels(int32_t twips) const { return twips / 1440.0 * dpi_; }

    QTextDocument* document_;
    double dpi_;
};
