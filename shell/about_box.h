// The texts about the running application: the About box the shell paints
// itself (the application's about text under a picture, the runtime's
// notice line at the bottom), and the application's about and help
// windows, which show the instance's version and help texts. Those windows
// are made on first use, hide rather than close, and follow the title and
// the texts when the application changes them.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class RuntimePort;

class VKAboutBox : public QDialog {
    Q_OBJECT
public:
    // A picture under 200 pixels high heads the box; a taller one stands
    // behind the text, which is then right-aligned.
    VKAboutBox(const QString& about_text, const QString& notice, const QImage& picture,
               QWidget* parent = nullptr);

    static constexpr int kWidth = 520;
    static constexpr int kHeight = 355;
    // The lines of an about text: CR and LF end lines, and the runs of them
    // between lines leave no empty line.
    static QStringList about_lines(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList lines_;
    QString notice_;
    QImage picture_;
};

// The runtime's picture and notice line.
QImage about_picture();
QString about_notice();
// "&About This Application..." (57664): the box over `parent` with the
// application's about text, modal.
void show_about_box(QWidget* parent, const QString& about_text);

// The application's about window (10212) and help window (10213). The
// window itself and how it shows a text in markup come from `kit`; the
// window's close must only hide it.
class AppTextWindows {
public:
    struct Kit {
        // A new window, hidden, with the caption, owned by `owner`.
        std::function<QWidget*(const QString& caption, QWidget* owner)> create;
        // Shows the UTF-8 text, in markup, in the window.
        std::function<void(QWidget* window, const std::string& text)> show_text;
    };
    AppTextWindows(RuntimePort& port, Kit kit);

    // Menu texts and window captions for the document's title.
    static QString about_caption(const QString& title);
    static QString help_caption(const QString& title);

    // Whether the instance has a version (help) text. While engine code
    // runs nothing is asked and the last answer stands.
    bool about_enabled();
    bool help_enabled();

    // Makes the window on first use, with its text (hidden when there is
    // none); a window made before is left as it is.
    void show_about_window(const QString& title, QWidget* owner);
    void show_help_window(const QString& title, QWidget* owner);
    // The commands: the window as above, then shown restored and on top
    // when it has a text.
    void about_command(const QString& title, QWidget* owner);
    void help_command(const QString& title, QWidget* owner);
    // The instance's texts changed: each window made is captioned again
    // and shows its text again, or hides without one.
    void update_texts(const QString& title);

    QWidget* about_window() const { return about_.window; }
    QWidget* help_window() const { return help_.window; }

private:
    struct TextWindow {
        int letter;
        QString (*caption)(const QString& title);
        QPointer<QWidget> window;
        bool shown_text = false;
        bool enabled = false;
    };
    bool enabled(TextWindow* w);
    void show_window(TextWindow* w, const QString& title, QWidget* owner);
    void refresh(TextWindow* w, const QString& title);
    void command(TextWindow* w, const QString& title, QWidget* owner);

    RuntimePort& port_;
    Kit kit_;
    TextWindow about_{'v', about_caption, {}};
    TextWindow help_{'h', help_caption, {}};
};
