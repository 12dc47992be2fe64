/*
 * Builds the about and help windows on first use and keeps them in step with the runtime's texts.
 * TextWindows holds one EditWin per slot in guarded pointers: show_window makes a slot's window
 * once, and refresh captions it, then reads the slot's text through the port and renders it with
 * show_text, or hides the window when no text comes. While the port is busy no text is read: the
 * contents stay, and command_enabled returns its cached answer.
 */
#include "shell/text_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <string>

#include "graphics/qt/qt_drawing.h"
#include "shell/rich_text_sink.h"
#include "shell/runtime_port.h"

namespace {

// Twips are 1/1440 inch, so 480 is a third of an inch.
constexpr int kTabTwips = 480;
constexpr double kFontPoints = 11.0;

// Per slot: the text's letter, its command and the caption without a title.
struct WindowKind {
    int letter;
    int command;
    const char* untitled;
};
// Indexed by slot, 0 about and 1 help, the order that slot_of and the accessors rely on.
const WindowKind kKinds[2] = {
    {'v', kCommandAboutWindow, "About VK File"},
    {'h', kCommandHelpWindow, "VK File Help"},
};

// Only kCommandHelpWindow gives 1; any other id falls to slot 0.
int slot_of(int command) {
    return command == kCommandHelpWindow ? 1 : 0;
}

} // namespace

EditWin::EditWin(const QString& caption, QWidget* owner)
    : QWidget(owner, Qt::Window), editor_(new QTextBrowser(this)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    editor_->setLineWrapMode(QTextEdit::WidgetWidth);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->setOpenLinks(false);
    QFont font(font_family_for("Arial"));
    font.setPointSizeF(kFontPoints);
    font.setWeight(QFont::Normal);
    editor_->setFont(font);
    // E.g. 480 / 1440 × 96 DPI gives 32 pixels between tab stops.
    editor_->setTabStopDistance(kTabTwips / 1440.0 * editor_->logicalDpiX());
    resize(500, 300);
}

// Ignoring the event keeps the widget alive, so its slot still holds it and run_command shows it
// again.
void EditWin::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
}

void EditWin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void show_text(const QString& text, EditWin* window) {
    const QByteArray utf8 = text.toUtf8();
    TextDocumentSink sink(window->editor()->document(), window->editor()->logicalDpiX());
    richedit_show_markup(utf8.size(), &sink, utf8.constData(), 0);
}

TextWindows::TextWindows(RuntimePort& port, QWidget* owner) : port_(port), owner_(owner) {}

TextWindows::~TextWindows() {
    for (QPointer<EditWin>& w : windows_)
        delete w.data();
}

QString TextWindows::command_text(int id, const QString& title) {
    // E.g. title "Plot" gives "Plot Help" for the help command and "About Plot" for any other id.
    if (title.isEmpty()) return QString::fromLatin1(kKinds[slot_of(id)].untitled);
    return id == kCommandHelpWindow ? title + QStringLiteral(" Help")
                                    : QStringLiteral("About ") + title;
}

bool TextWindows::command_enabled(int id) {
    // A reference into the cache, so each fresh answer is kept for the busy case.
    bool& enabled = enabled_[slot_of(id)];
    // A handler waiting in a dialog keeps scratch above the stack's top:
    // no text is read then.
    if (port_.busy()) return enabled;
    std::string text;
    enabled = port_.has_block() && port_.instance_text(kKinds[slot_of(id)].letter, &text) == 0;
    return enabled;
}

void TextWindows::run_command(int id, const QString& title) {
    const int slot = slot_of(id);
    show_window(slot, title);
    EditWin* w = windows_[slot];
    w->showNormal();
    w->raise();
    w->activateWindow();
}

void TextWindows::show_about_window(const QString& title) {
    show_window(0, title);
}

void TextWindows::show_help_window(const QString& title) {
    show_window(1, title);
}

void TextWindows::update_texts(const QString& title) {
    for (int slot = 0; slot < 2; slot++)
        if (windows_[slot]) refresh(slot, title);
}

void TextWindows::show_window(int slot, const QString& title) {
    if (windows_[slot]) return;
    windows_[slot] = new EditWin(QString::fromLatin1(kKinds[slot].untitled), owner_);
    refresh(slot, title);
}

void TextWindows::refresh(int slot, const QString& title) {
    EditWin* w = windows_[slot];
    // The caption follows the title even while busy.
    w->setWindowTitle(command_text(kKinds[slot].command, title));
    if (port_.busy()) return; // read again at the next change
    std::string text;
    // The window is hidden but kept in its slot, and run_command shows it again.
    if (!port_.has_block() || port_.instance_text(kKinds[slot].letter, &text) != 0) {
        w->hide();
        return;
    }
    show_text(QString::fromStdString(text), w);
}
