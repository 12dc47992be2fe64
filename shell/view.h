// The figure view: the window's client area, which paints the current
// figure, passes the mouse, the wheel and keys to the runtime and runs the
// idle runner from its 20 ms timer.
//
// While the port is busy (engine code runs: a handler waits in a dialog, or
// a long one pumps events) the view enters no engine code: ticks do
// nothing, a paint shows the last image, the mouse and keys are ignored.
#pragma once

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class QMenu;
class RuntimePort;
struct DrawingContext;

// The cursor the view shows for a CursorKind of the runtime: false for a
// kind that leaves the cursor as it is (kCursorNoList).
bool cursor_for_kind(int kind, QCursor* cursor);

// The font with the name of its style in its family (the font dialog
// preselects a style by name): the plain style for a plain font.
QFont with_style_name(const QFont& font);

// The figure font a stored face name and height stand for: the name cut to
// 31 characters ("Arial" when empty), the height's size in points.
QFont stored_figure_font(const QString& name, int height);

class VKView : public QWidget {
    Q_OBJECT
public:
    explicit VKView(RuntimePort& port, QWidget* parent = nullptr);
    ~VKView() override;

    // The plot menu shown on a right click, after the runtime selected what
    // lies under the point; null shows none. Set by the figure commands,
    // which own the menu. Not asked for a figure without a record or whose
    // options hold both 0x1 and 0x10.
    std::function<QMenu*()> context_menu;
    // The document's refresh of changed instances, after every tick and
    // input that may have changed figures; unset, the view repaints when a
    // display changed.
    std::function<void()> update_changed_instances;
    // The document's modified flag, set by a release and a double click.
    std::function<void()> set_modified;
    // The frame's status line, redrawn at once while a drag goes on.
    std::function<void()> redraw_status;
    // After a runner that may have changed what Undo and Redo can do (a
    // press, the end of a drag, a release, a double click, the wheel, the
    // context menu's selection, a key): the toolbar's states.
    std::function<void()> input_done;

    // The idle tick rests while the instance has no idle processing on and
    // nothing to show again; wake() starts it again when it has.
    static constexpr int kIdleInterval = 20; // ms
    void start_idle_timer();
    void wake();
    bool idle_timer_running() const { return idle_timer_.isActive(); }
    // Moves closer than 1/60 s are not passed on while `limit` is set.
    void limit_mouse_rate(bool limit);

    // The view's commands.
    void select_all();
    bool can_select_all() const;
    void undo();
    void redo();
    bool can_undo() const;
    bool can_redo() const;
    // Figure Font...: the font dialog, then apply_figure_font.
    void choose_figure_font();
    // The figure font for the drawing table, the window and the settings.
    void apply_figure_font(const QFont& font);

    // The figure was laid out for another surface (a printed page): the
    // next paint lays it out for the window again.
    void forget_layout() {
        cached_width_ = 0;
        cached_height_ = 0;
    }

    // The size it asks for: a figure's default, the window's at the first
    // start.
    static constexpr QSize kStartSize{640, 480};
    QSize sizeHint() const override { return kStartSize; }

    bool drag_active() const { return drag_active_; }
    // The figure as last painted.
    const QImage& last_image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    // Tab is a key for the figure, not a move to the next widget.
    bool focusNextPrevChild(bool) override { return false; }

    RuntimePort& port_;

private:
    class Measuring;
    void idle_tick();
    void refresh();
    void finish_input();
    void render();
    void press(QPointF point, bool shift);
    // Whether the key went to the runtime and was taken.
    bool key_taken(uint16_t code);
    void update_cursor(QPointF point, bool shift);
    void update_cursor_here(bool shift);

    QTimer idle_timer_;
    QImage image_;
    DrawingContext* measure_ = nullptr;
    int cached_width_ = 0;
    int cached_height_ = 0;
    bool drag_active_ = false;
};
