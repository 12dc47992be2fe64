// The application's text windows: its about text and its help text, written
// in wiki markup and shown as rich text. Each window is made on first use,
// hides instead of closing (Escape hides it too) and follows the
// application's title and texts. The menus wire the two commands below (F1 runs the help
// window's).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;
class RuntimePort;

constexpr int kCommandAboutWindow = 10212;
constexpr int kCommandHelpWindow = 10213;

class EditWin : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (may be null).
    EditWin(const QString& caption, QWidget* owner);

    QTextBrowser* editor() const { return editor_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* editor_;
};

// Shows a markup text in the window, without links.
void show_text(const QString& text, EditWin* window);

// The document's two text windows over the runtime's texts of the current
// instance ('v' the about text, 'h' the help text).
class TextWindows {
public:
    TextWindows(RuntimePort& port, QWidget* owner);
    ~TextWindows();
    TextWindows(const TextWindows&) = delete;
    TextWindows& operator=(const TextWindows&) = delete;

    // Makes the window on first use, captioned by the title, with its text
    // (hidden when there is none); an existing window is left as it is.
    void show_about_window(const QString& title);
    void show_help_window(const QString& title);
    // The title or the texts changed: each existing window is captioned and
    // filled again, or hidden when its text is gone.
    void update_texts(const QString& title);

    // The commands: their menu text, whether they are enabled (the last
    // answer while engine code runs), and running one: the window shown
    // restored and on top.
    static QString command_text(int id, const QString& title);
    bool command_enabled(int id);
    void run_command(int id, const QString& title);

    EditWin* about_window() const { return windows_[0]; }
    EditWin* help_window() const { return windows_[1]; }

private:
    void show_window(int slot, const QString& title);
    void refresh(int slot, const QString& title);

    RuntimePort& port_;
    QPointer<QWidget> owner_;
    QPointer<EditWin> windows_[2];
    bool enabled_[2] = {};
};
