// The main window: menu bar, toolbar, status bar and the figure view, the
// placement kept in the settings, and the 10 ms engine timer.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QToolBar;
class RuntimePort;
class VKView;

// A window placement as the settings keep it: the show command (1 normal,
// 2 minimised, 3 maximised) and the normal rectangle's edges.
struct StoredPlacement {
    int flags = 0;
    int show = 1;
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
};

// A window's rectangle (its frame left out) moved into the available area
// of its screen, and shrunk first where it is larger.
QRect fitted_rect(QRect wanted, QRect available);
// Moves and shrinks a top-level window, its frame included once it has
// one, into the available area of its screen.
void fit_to_screen(QWidget* window);

// The rectangle a stored placement puts the window at on a screen whose
// available area is `available`, or none when it is no rectangle (an edge
// below 0, left past right, top past bottom): the stored one, fitted into
// the screen.
std::optional<QRect> restored_rect(const StoredPlacement& placement, QRect available);

class VKMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit VKMainFrame(RuntimePort& port, QWidget* parent = nullptr);
    ~VKMainFrame() override;

    VKView* view() const { return view_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The status line's first pane.
    void set_status_text(const QString& text);
    // Its second, 64 pixels wide: the progress of long handlers.
    void set_progress_text(const QString& text);
    QLabel* status_pane(int pane) const { return pane == 0 ? status_text_ : progress_text_; }

    // The engine tick rests while the engine has nothing pending; wake()
    // starts it again when it has.
    static constexpr int kEngineInterval = 10; // ms
    void start_engine_timer();
    void wake();
    bool engine_timer_running() const { return engine_timer_.isActive(); }
    // The documents' refresh after each engine tick.
    std::function<void()> refresh_documents;

    // The placement and the bars' state, to and from the settings.
    void restore_placement();
    void save_placement();
    // Without a stored placement, once the bars are there: the view at its
    // start size, the window within its screen.
    void apply_start_size();

    // Closes the window once no engine code runs (quit from a handler).
    void close_when_done();
    bool close_pending() const { return close_pending_; }
    // A close was asked for (pending or done): what a run it stopped would
    // say is no news.
    bool closing() const { return close_pending_ || closed_; }

protected:
    // While engine code runs, a close asks it to stop (the break request)
    // and the window closes once it has returned: it never hides over a
    // run that goes on.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    RuntimePort& port_;
    VKView* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;

private:
    void engine_tick();
    void save_bars_and_placement();

    void finish_close();

    // Whether a stored placement was applied.
    bool placed_ = false;
    QLabel* status_text_ = nullptr;
    QLabel* progress_text_ = nullptr;
    QTimer engine_timer_;
    QTimer close_timer_;
    bool close_pending_ = false;
    bool closed_ = false;
};
