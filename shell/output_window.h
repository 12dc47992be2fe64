// What the application writes to its standard descriptors (disp, fprintf,
// the errors of its handlers), shown in a window of its own that comes up
// when text arrives; and the runtime's texts tied to the window: the
// status line's panes and that output window.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;
class VKMainFrame;
class VKWin;

class OutputWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by `owner` (may be null), hidden at first.
    explicit OutputWindow(QWidget* owner);

    // Text written to descriptor `fd` (UTF-8, a character may be split
    // between two writes): shown once the event loop runs, the window
    // shown too when it is hidden. Descriptor 2 (errors) shows in red.
    void append(int fd, const char* bytes, int length);
    // The caption: the application's title followed by " Output".
    void set_title(const QString& title);
    QPlainTextEdit* editor() const { return editor_; }
    // Shows what was written and not shown yet, now.
    void flush();

    // Lines kept; the oldest go first.
    static constexpr int kMaxLines = 10000;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place_beside(const QRect& owner);

    struct Piece {
        bool error;
        QString text;
    };
    QPlainTextEdit* editor_;
    QStringDecoder decoders_[2];
    std::vector<Piece> pending_;
    QTimer flush_timer_;
    bool placed_ = false;
};

// The wrapper's texts in the window: the runtime's status text in the
// status line's first pane ("Ready" when it is empty), a long handler's
// progress in the second, and the language's output in `output`.
void show_runtime_texts(VKWin& wrapper, VKMainFrame& frame, OutputWindow* output);
