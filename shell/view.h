// The figure view: the window's client area, which paints the current
// figure, passes the mouse, the wheel and keys to the runtime and runs the
// idle runner from its 20 ms timer.
#pragma once

#include <QWidget>
#include <functional>

class QMenu;
class RuntimePort;

class VKView : public QWidget {
    Q_OBJECT
public:
    explicit VKView(RuntimePort& port, QWidget* parent = nullptr);
    ~VKView() override;

    // The plot menu shown on a right click; set by the figure commands.
    std::function<QMenu*()> context_menu;

    void start_idle_timer();

protected:
    RuntimePort& port_;
};
