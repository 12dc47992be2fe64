// The main frame. Its engine tick resumes a run the engine left pending and
// refreshes the documents; like every entry of the window it does nothing
// while engine code runs (a handler waiting in a dialog lets timers through).
#include "shell/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "shell/runtime_port.h"
#include "shell/view.h"

namespace {

constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr int kProgressPaneWidth = 64;
// The placement applies only within this many pixels, whatever the screen.
constexpr int kPlacementLimit = 1000;

enum ShowCommand { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

void open_settings(QSettings* settings) {
    settings->beginGroup(QStringLiteral("1.0"));
}

} // namespace

std::optional<QRect> restored_rect(const StoredPlacement& placement, QSize screen, QSize icon) {
    const StoredPlacement& p = placement;
    if (p.left < 0 || p.top < 0 || p.right < 0 || p.bottom < 0 || p.left > p.right ||
        p.top > p.bottom || p.right > kPlacementLimit || p.bottom > kPlacementLimit)
        return std::nullopt;
    // Only the corner moves back; the far edges stay where they were.
    const int left = std::min(p.left, screen.width() - icon.width());
    const int top = std::min(p.top, screen.height() - icon.height());
    return QRect(left, top, p.right - left, p.bottom - top);
}

VKMainFrame::VKMainFrame(RuntimePort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
    view_ = new VKView(port, this);
    setCentralWidget(view_);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    toolbar_ = addToolBar(tr("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolbar_->setIconSize(QSize(16, 15));

    statusBar()->setSizeGripEnabled(false);
    status_text_ = new QLabel(this);
    progress_text_ = new QLabel(this);
    progress_text_->setFixedWidth(kProgressPaneWidth);
    statusBar()->addWidget(status_text_, 1);
    statusBar()->addPermanentWidget(progress_text_);
    view_->redraw_status = [this] { statusBar()->repaint(); };

    // Ctrl+Break asks the run in progress to stop; with nothing running
    // there is nothing to ask, and no request is left for the next run.
    auto* stop = new QAction(this);
    stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause));
    stop->setShortcutContext(Qt::ApplicationShortcut);
    connect(stop, &QAction::triggered, this, [this] {
        if (port_.busy()) port_.request_break();
    });
    addAction(stop);

    engine_timer_.setTimerType(Qt::PreciseTimer);
    engine_timer_.setInterval(kEngineInterval);
    connect(&engine_timer_, &QTimer::timeout, this, &VKMainFrame::engine_tick);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { save_bars_and_placement(); });
    restore_placement();
}

VKMainFrame::~VKMainFrame() = default;

void VKMainFrame::set_status_text(const QString& text) {
    status_text_->setText(text);
}

void VKMainFrame::set_progress_text(const QString& text) {
    progress_text_->setText(text);
}

void VKMainFrame::start_engine_timer() {
    engine_timer_.start();
}

void VKMainFrame::engine_tick() {
    if (port_.busy()) return;
    if (port_.has_block()) port_.resume();
    if (refresh_documents) refresh_documents();
}

void VKMainFrame::restore_placement() {
    QSettings settings(QStringLiteral("Brisvane"), QCoreApplication::applicationName());
    settings.beginGroup(QStringLiteral("BarSettings"));
    restoreState(settings.value(QStringLiteral("State")).toByteArray());
    settings.endGroup();
    open_settings(&settings);
    const int current = isMaximized()   ? kShowMaximized
                        : isMinimized() ? kShowMinimized
                                        : kShowNormal;
    StoredPlacement p;
    p.flags = settings.value(QStringLiteral("WindowFlags"), 0).toInt();
    p.show = settings.value(QStringLiteral("WindowShowCmd"), current).toInt();
    p.left = settings.value(QStringLiteral("WindowLeft"), -1).toInt();
    p.top = settings.value(QStringLiteral("WindowTop"), -1).toInt();
    p.right = settings.value(QStringLiteral("WindowRight"), -1).toInt();
    p.bottom = settings.value(QStringLiteral("WindowBottom"), -1).toInt();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screen_size =
        screen ? screen->geometry().size() : QSize(kPlacementLimit, kPlacementLimit);
    const int icon = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const std::optional<QRect> rect = restored_rect(p, screen_size, QSize(icon, icon));
    if (!rect) return;
    setGeometry(*rect);
    if (p.show == kShowMaximized)
        setWindowState(Qt::WindowMaximized);
    else if (p.show == kShowMinimized)
        setWindowState(Qt::WindowMinimized);
}

void VKMainFrame::save_placement() {
    QSettings settings(QStringLiteral("Brisvane"), QCoreApplication::applicationName());
    open_settings(&settings);
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const int show = isMaximized() ? kShowMaximized : isMinimized() ? kShowMinimized : kShowNormal;
    settings.setValue(QStringLiteral("WindowFlags"), 0);
    settings.setValue(QStringLiteral("WindowShowCmd"), show);
    settings.setValue(QStringLiteral("WindowLeft"), r.left());
    settings.setValue(QStringLiteral("WindowTop"), r.top());
    settings.setValue(QStringLiteral("WindowRight"), r.left() + r.width());
    settings.setValue(QStringLiteral("WindowBottom"), r.top() + r.height());
}

void VKMainFrame::save_bars_and_placement() {
    {
        QSettings settings(QStringLiteral("Brisvane"), QCoreApplication::applicationName());
        settings.beginGroup(QStringLiteral("BarSettings"));
        settings.setValue(QStringLiteral("State"), saveState());
    }
    save_placement();
}

void VKMainFrame::closeEvent(QCloseEvent* event) {
    // A paint or a run in progress (its break test let the close in) is
    // asked to stop, so that the window goes now.
    if (port_.busy()) port_.request_break();
    save_bars_and_placement();
    QMainWindow::closeEvent(event);
}
