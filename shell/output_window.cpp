// The output window. The engine's writes only queue their text: the window
// takes it when the event loop runs (a long handler pumps it through the
// break test), so a handler that prints much costs the engine little.
#include "shell/output_window.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "graphics/qt/qt_drawing.h"
#include "shell/engine_wrapper.h"
#include "shell/main_frame.h"

namespace {

const QColor kErrorColour(0xb0, 0x1e, 0x14);
// What a desktop's title bar may take above a window.
constexpr int kTitleBar = 32;

} // namespace

OutputWindow::OutputWindow(QWidget* owner)
    : QWidget(owner, Qt::Window),
      editor_(new QPlainTextEdit(this)), decoders_{QStringDecoder(QStringDecoder::Utf8),
                                                   QStringDecoder(QStringDecoder::Utf8)} {
    setWindowTitle(QStringLiteral("Output"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    editor_->setReadOnly(true);
    editor_->setMaximumBlockCount(kMaxLines);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(font_family_for("Courier"));
    font.setPointSizeF(10);
    editor_->setFont(font);
    resize(520, 160);
    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(0);
    connect(&flush_timer_, &QTimer::timeout, this, &OutputWindow::flush);
}

void OutputWindow::append(int fd, const char* bytes, int length) {
    if (length <= 0) return;
    const bool error = fd == 2;
    QString text = decoders_[error ? 1 : 0].decode(QByteArrayView(bytes, length));
    if (text.isEmpty()) return;
    if (!pending_.empty() && pending_.back().error == error)
        pending_.back().text += text;
    else
        pending_.push_back({error, std::move(text)});
    if (!flush_timer_.isActive()) flush_timer_.start();
}

void OutputWindow::flush() {
    flush_timer_.stop();
    if (pending_.empty()) return;
    QScrollBar* bar = editor_->verticalScrollBar();
    const bool at_end = bar->value() == bar->maximum();
    QTextCursor cursor(editor_->document());
    cursor.movePosition(QTextCursor::End);
    for (const Piece& piece : pending_) {
        QTextCharFormat format;
        if (piece.error) format.setForeground(kErrorColour);
        cursor.insertText(piece.text, format);
    }
    pending_.clear();
    if (at_end) bar->setValue(bar->maximum());
    if (isVisible()) return;
    if (!placed_ && parentWidget() != nullptr)
        place_beside(parentWidget()->window()->frameGeometry());
    placed_ = true;
    show();
}

// The first time: below the window that owns it, else to its right, else
// over its lower part; afterwards where it was left.
void OutputWindow::place_beside(const QRect& owner) {
    const QScreen* screen = parentWidget()->screen();
    if (screen == nullptr) return;
    // `owner` holds its frame; this window's own title bar comes above it.
    const QRect room = screen->availableGeometry().adjusted(0, kTitleBar, 0, 0);
    const QPoint below(owner.left(), owner.bottom() + 1 + kTitleBar);
    const QPoint right(owner.right() + 1, owner.top() + kTitleBar);
    QPoint at(owner.left() + (owner.width() - width()) / 2, owner.bottom() - height() - kTitleBar);
    for (const QPoint& p : {below, right})
        if (room.contains(QRect(p, size()))) {
            at = p;
            break;
        }
    move(at);
    fit_to_screen(this);
}

void OutputWindow::set_title(const QString& title) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Output") : title + QStringLiteral(" Output"));
}

void OutputWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The application's terminate handlers may still write when the window is
// gone.
void show_runtime_texts(VKWin& wrapper, VKMainFrame& frame, OutputWindow* output) {
    const QPointer<VKMainFrame> to(&frame);
    wrapper.show_status = [to](const QString& text) {
        if (to) to->set_status_text(text);
    };
    wrapper.show_progress = [to](const QString& text) {
        if (to) to->set_progress_text(text);
    };
    const QPointer<OutputWindow> out(output);
    wrapper.show_output = [out](int fd, const char* bytes, int length) {
        if (out) out->append(fd, bytes, length);
    };
}
