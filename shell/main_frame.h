// The main window: menu bar, toolbar, status bar and the figure view, the
// placement kept in the settings, and the 10 ms engine timer.
#pragma once

#include <QMainWindow>

class QToolBar;
class RuntimePort;
class VKView;

class VKMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit VKMainFrame(RuntimePort& port, QWidget* parent = nullptr);
    ~VKMainFrame() override;

    VKView* view() const { return view_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The status line's first pane.
    void set_status_text(const QString& text);
    void start_engine_timer();

protected:
    RuntimePort& port_;
    VKView* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;
};
