// The About box the shell paints itself: the application's about text
// under a picture, the runtime's notice line at the bottom, and an OK
// button below; OK, Escape or any character closes it. (The
// application's about and help windows are shell/text_window.h.)
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

class VKAboutBox : public QDialog {
    Q_OBJECT
public:
    // A picture under 200 pixels high heads the box; a taller one stands
    // behind the text, which is then right-aligned.
    VKAboutBox(const QString& about_text, const QString& notice, const QImage& picture,
               QWidget* parent = nullptr);

    // The painted part; the OK button's row lies below it.
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 355;
    static constexpr int kButtonRow = 44;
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
