// The main frame. Its engine tick resumes a run the engine left pending and
// refreshes the documents; like every entry of the window it does nothing
// while engine code runs (a handler waiting in a dialog lets timers through).
// With nothing pending the tick rests, so that an idle window sleeps.
#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <algorithm>

#include "shell/commands.h"
#include "shell/icons.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"
#include "shell/view.h"

namespace {

constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr int kProgressPaneWidth = 64;

// How often a close waits for the run it asked to stop.
constexpr int kCloseCheckInterval = 50; // ms

enum ShowCommand { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

void open_settings(QSettings* settings) {
    settings->beginGroup(QStringLiteral("1.0"));
}

} // namespace

QRect fitted_rect(QRect wanted, QRect available) {
    const int width = std::min(wanted.width(), available.width());
    const int height = std::min(wanted.height(), available.height());
    const int left = std::clamp(wanted.left(), available.left(), available.right() + 1 - width);
    const int top = std::clamp(wanted.top(), available.top(), available.bottom() + 1 - height);
    return QRect(left, top, width, height);
}

void fit_to_screen(QWidget* window) {
    const QRect inner = window->geometry();
    const QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (screen == nullptr) screen = window->screen();
    if (screen == nullptr) return;
    // The frame is known once the window shows; before, only the inside.
    const QRect outer = window->frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect fitted = fitted_rect(inner, screen->availableGeometry() - frame);
    if (fitted != inner) window->setGeometry(fitted);
}

// Any size of screen and scale factor: the rectangle is in the screen's
// device-independent pixels, as Qt gives the available area.
std::optional<QRect> restored_rect(const StoredPlacement& placement, QRect available) {
    const StoredPlacement& p = placement;
    if (p.left < 0 || p.top < 0 || p.right < 0 || p.bottom < 0 || p.left > p.right ||
        p.top > p.bottom)
        return std::nullopt;
    return fitted_rect(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), available);
}

VKMainFrame::VKMainFrame(RuntimePort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
    view_ = new VKView(port, this);
    setCentralWidget(view_);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    toolbar_ = addToolBar(tr("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolbar_->installEventFilter(this);
    setWindowIcon(application_icon());

    statusBar()->setSizeGripEnabled(false);
    status_text_ = new QLabel(this);
    progress_text_ = new QLabel(this);
    progress_text_->setFixedWidth(kProgressPaneWidth);
    statusBar()->addWidget(status_text_, 1);
    statusBar()->addPermanentWidget(progress_text_);
    set_status_text(QString());
    // The pointer gone, so is the prompt of what it pointed at.
    view_->installEventFilter(this);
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

    close_timer_.setInterval(kCloseCheckInterval);
    connect(&close_timer_, &QTimer::timeout, this, &VKMainFrame::finish_close);

    engine_timer_.setTimerType(Qt::PreciseTimer);
    engine_timer_.setInterval(kEngineInterval);
    connect(&engine_timer_, &QTimer::timeout, this, &VKMainFrame::engine_tick);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { save_bars_and_placement(); });
    restore_placement();
}

VKMainFrame::~VKMainFrame() = default;

void VKMainFrame::set_status_text(const QString& text) {
    status_text_->setText(text.isEmpty() ? QString::fromLatin1(kReadyPrompt) : text);
}

bool VKMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Leave) set_status_text(QString());
    // A toolbar button's prompt goes with the pointer, as a menu item's does.
    if (watched == toolbar_ && event->type() == QEvent::ChildAdded)
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    if (event->type() == QEvent::Leave && watched->parent() == toolbar_)
        statusBar()->clearMessage();
    return QMainWindow::eventFilter(watched, event);
}

void VKMainFrame::set_progress_text(const QString& text) {
    progress_text_->setText(text);
}

void VKMainFrame::start_engine_timer() {
    engine_timer_.start();
}

void VKMainFrame::wake() {
    if (!engine_timer_.isActive() && port_.has_block() && port_.engine_pending())
        engine_timer_.start();
}

void VKMainFrame::engine_tick() {
    if (port_.busy()) return;
    if (port_.has_block()) port_.resume();
    if (refresh_documents) refresh_documents();
    if (!port_.has_block() || !port_.engine_pending()) engine_timer_.stop();
}

void VKMainFrame::restore_placement() {
    auto profile = open_profile();
    QSettings& settings = *profile;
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
    // The screen the window was on, while it is there.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(p.left, p.top));
    if (screen == nullptr) screen = this->screen();
    if (screen == nullptr) return;
    const std::optional<QRect> rect = restored_rect(p, screen->availableGeometry());
    if (!rect) return;
    setGeometry(*rect);
    placed_ = true;
    if (p.show == kShowMaximized)
        setWindowState(Qt::WindowMaximized);
    else if (p.show == kShowMinimized)
        setWindowState(Qt::WindowMinimized);
}

void VKMainFrame::apply_start_size() {
    if (placed_) return;
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    // The size hint is the view's start size with the bars around it; where
    // the window goes is the desktop's choice.
    resize(fitted_rect(QRect(available.topLeft(), sizeHint()), available).size());
}

void VKMainFrame::save_placement() {
    auto profile = open_profile();
    QSettings& settings = *profile;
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
        auto profile = open_profile();
        QSettings& settings = *profile;
        settings.beginGroup(QStringLiteral("BarSettings"));
        settings.setValue(QStringLiteral("State"), saveState());
    }
    save_placement();
}

void VKMainFrame::close_when_done() {
    close_pending_ = true;
    close_timer_.start();
}

void VKMainFrame::finish_close() {
    // Not before the run has returned, nor under a dialog, nor before the
    // event loop runs that a closed window ends.
    if (port_.busy()) {
        // A run that an event started after the close was asked (a press
        // or a key that waited behind it) stops too.
        port_.request_break();
        return;
    }
    if (QApplication::activeModalWidget() != nullptr || QThread::currentThread()->loopLevel() == 0)
        return;
    close_timer_.stop();
    // A request the run ended before it took must not stop the terminate
    // handlers.
    port_.withdraw_break();
    close();
}

void VKMainFrame::closeEvent(QCloseEvent* event) {
    if (port_.busy()) {
        port_.request_break();
        set_status_text(tr("Stopping the running handler to close the window"));
        close_when_done();
        event->ignore();
        return;
    }
    close_pending_ = false;
    closed_ = true;
    close_timer_.stop();
    save_bars_and_placement();
    QMainWindow::closeEvent(event);
}
