// Start-up, the preference commands and the exit processing.
#include "shell/app.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "graphics/qt/qt_drawing.h"
#include "shell/commands.h"
#include "shell/copy_print.h"
#include "shell/document.h"
#include "shell/engine_wrapper.h"
#include "shell/icons.h"
#include "shell/main_frame.h"
#include "shell/message_box.h"
#include "shell/output_window.h"
#include "shell/runtime_port.h"
#include "shell/text_window.h"
#include "shell/view.h"

uint32_t background_colour = 0xE5E5E5;

namespace {

constexpr int kMaxHelpPath = 510;
// How often errors wait for a run or a dialog to end before they show.
constexpr int kErrorRetryInterval = 100; // ms
// How long after its box closed the same error is not shown again.
constexpr int kRepeatQuiet = 1000; // ms

QColor colour_of(uint32_t colorref) {
    return QColor(int(colorref & 0xFF), int(colorref >> 8 & 0xFF), int(colorref >> 16 & 0xFF));
}

uint32_t colorref_of(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

} // namespace

QString local_help_path(const QString& folder) {
    const QString path = (folder + QStringLiteral("/Doc/index.htm")).left(kMaxHelpPath);
    return QFileInfo::exists(path) ? path : QString();
}

VKApp::VKApp() = default;

VKApp::~VKApp() {
    // The frame and its view ask the port; the document closes the
    // instance in the wrapper's block, and its terminate handlers may write
    // when the window is gone, with no timers to wake.
    if (wrapper_ != nullptr) {
        wrapper_->port().returned = nullptr;
        wrapper_->frame = nullptr;
        wrapper_->view = nullptr;
        wrapper_->show_status = nullptr;
        wrapper_->show_progress = nullptr;
        wrapper_->show_output = nullptr;
        wrapper_->show_title = nullptr;
        wrapper_->close_frame = nullptr;
    }
    text_windows_.reset();
    printer_.reset();
    commands_.reset();
    frame_.reset();
    document_.reset();
    port_ = nullptr;
    wrapper_.reset();
    set_profile_key(QString());
}

bool VKApp::InitInstance() {
    QGuiApplication::setWindowIcon(application_icon());
    if (executable.isEmpty()) executable = QCoreApplication::applicationFilePath();
    // The settings of the application appended, not of every executable of
    // the same name.
    app_key_ = application_key(executable);
    set_profile_key(app_key_);
    {
        auto profile = open_settings();
        settings_ = read_settings(*profile);
    }
    interactive_highlight_ = settings_.interactive_highlight;
    thick_lines_ = settings_.thick_lines;
    background_colour = settings_.background_colour;

    const QString folder = QFileInfo(executable).absolutePath();
    wrapper_ = std::make_unique<VKWin>(settings_, QFile::encodeName(folder).toStdString());
    port_ = &wrapper_->port();
    if (!wrapper_->has_block()) {
        // Nothing can run without the block: say why and end.
        const int st = wrapper_->start_error();
        QString text = QString::fromStdString(port_->error_text(st));
        if (text.isEmpty()) text = QStringLiteral("Error %1").arg(st);
        QMessageBox::critical(nullptr, QString(), text);
        return false;
    }
    wrapper_->possible_error_warnings = settings_.possible_error_warnings;
    wrapper_->ask_before_closing = settings_.ask_before_closing;
    break_keys_ = std::make_unique<BreakKeyFilter>();
    QCoreApplication::instance()->installEventFilter(break_keys_.get());
    set_thick_lines(thick_lines_ != 0);

    document_ = std::make_unique<VKDoc>(*wrapper_);
    document_->executable = executable;
    if (choose_file) document_->choose_file = choose_file;
    document_->show_message = [this](const QString& text) { message(text); };
    frame_ = std::make_unique<VKMainFrame>(*port_);
    connect_window();
    wrapper_->frame = frame_.get();
    wrapper_->view = frame_->view();
    auto* output = new OutputWindow(frame_.get());
    show_runtime_texts(*wrapper_, *frame_, output);
    QObject::connect(document_.get(), &VKDoc::title_changed, output, &OutputWindow::set_title);
    wrapper_->show_title = [this](const QString& text) { document_->set_document_title(text); };
    wrapper_->close_frame = [this] { frame_->close_when_done(); };
    document_->frame = frame_.get();
    document_->view = frame_->view();
    document_->toolbar = frame_->toolbar();
    frame_->apply_start_size();
    frame_->show();
    frame_->start_engine_timer();
    if (frame_->view() != nullptr) frame_->view()->start_idle_timer();
    started_ = true;

    help_path_ = local_help_path(folder);
    wrapper_->app_name.clear();
    // Without an application the window would stay empty, and nothing
    // could end the run but closing it: the start fails.
    if (!document_->LoadEmbeddedApp()) return false;
    // Named by its title once it is known.
    register_missing_file_types(app_entry());
    report_errors();
    return true;
}

int VKApp::ExitInstance() {
    if (!started_) return 0;
    if (port_ != nullptr) port_->close_files();
    return 0;
}

void VKApp::refresh_documents() {
    if (document_ == nullptr) return;
    document_->RefreshFigures();
    report_errors();
}

void VKApp::message(const QString& text) {
    // A run the user's close stopped: its halt, and whatever failed after
    // it, is no news.
    if (frame_ != nullptr && frame_->closing()) return;
    if (show_message) {
        show_message(text);
        return;
    }
    const QString& title = document_ != nullptr ? document_->title() : QString();
    show_message_box(frame_.get(), title.isEmpty() ? QCoreApplication::applicationName() : title,
                     text);
    // The keys go back to the figure, not to a window that came up
    // meanwhile (the output window showing the error).
    if (frame_ != nullptr && frame_->isVisible()) {
        frame_->activateWindow();
        if (VKView* view = frame_->view()) view->setFocus(Qt::OtherFocusReason);
    }
}

void VKApp::report_errors() {
    if (report_due_ || wrapper_ == nullptr || !wrapper_->has_error_output()) return;
    report_due_ = true;
    // Not inside the paint, the mouse event or the tick that ran the handler.
    QTimer::singleShot(0, frame_.get(), [this] { show_errors(); });
}

void VKApp::show_errors() {
    report_due_ = false;
    // A close asked the run to stop: its halt is no news.
    if (frame_->closing()) {
        wrapper_->take_error_output();
        return;
    }
    if (port_->busy() || QApplication::activeModalWidget() != nullptr) {
        report_due_ = true;
        QTimer::singleShot(kErrorRetryInterval, frame_.get(), [this] { show_errors(); });
        return;
    }
    const QString text = wrapper_->take_error_output();
    // A flag pass and the next refresh may fail the same way, one after the
    // other: the same message at once again is no news.
    if (text.isEmpty() || (text == last_error_ && since_last_error_.isValid() &&
                           since_last_error_.elapsed() < kRepeatQuiet))
        return;
    message(text);
    last_error_ = text;
    since_last_error_.start();
}

void VKApp::repaint_window() {
    if (frame_ != nullptr) frame_->update();
}

void VKApp::toggle_interactive_highlight() {
    interactive_highlight_ = interactive_highlight_ != 0 ? 0 : 1;
    if (port_ != nullptr) port_->set_interactive_highlight(interactive_highlight_ != 0);
    open_settings()->setValue("InteractiveHilight", interactive_highlight_);
    repaint_window();
}

void VKApp::toggle_thick_lines() {
    thick_lines_ = thick_lines_ != 0 ? 0 : 1;
    set_thick_lines(thick_lines_ != 0);
    open_settings()->setValue("ThickLines", thick_lines_);
    repaint_window();
}

void VKApp::choose_background_colour() {
    const QColor chosen = QColorDialog::getColor(colour_of(background_colour), frame_.get());
    if (!chosen.isValid()) return;
    background_colour = colorref_of(chosen);
    open_settings()->setValue("BkColor", int32_t(background_colour));
    repaint_window();
}

void VKApp::open_local_help() {
    if (!help_path_.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(help_path_));
}
