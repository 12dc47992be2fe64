// Start-up, the preference commands and the exit processing.
#include "shell/app.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "shell/commands.h"
#include "shell/copy_print.h"
#include "shell/document.h"
#include "shell/engine_wrapper.h"
#include "shell/icons.h"
#include "shell/main_frame.h"
#include "shell/output_window.h"
#include "shell/runtime_port.h"
#include "shell/text_window.h"
#include "shell/view.h"

bool thick_lines_flag = false;
uint32_t background_colour = 0xE5E5E5;

namespace {

constexpr int kMaxHelpPath = 510;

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
    // when the window is gone.
    if (wrapper_ != nullptr) {
        wrapper_->frame = nullptr;
        wrapper_->view = nullptr;
        wrapper_->show_status = nullptr;
        wrapper_->show_progress = nullptr;
        wrapper_->show_output = nullptr;
        wrapper_->show_title = nullptr;
    }
    text_windows_.reset();
    printer_.reset();
    commands_.reset();
    frame_.reset();
    document_.reset();
    port_.reset();
    wrapper_.reset();
}

bool VKApp::InitInstance() {
    QGuiApplication::setWindowIcon(application_icon());
    {
        auto profile = open_settings();
        settings_ = read_settings(*profile);
    }
    interactive_highlight_ = settings_.interactive_highlight;
    thick_lines_ = settings_.thick_lines;
    background_colour = settings_.background_colour;

    const QString folder = QCoreApplication::applicationDirPath();
    wrapper_ = std::make_unique<VKWin>(settings_, QFile::encodeName(folder).toStdString());
    if (!wrapper_->has_block()) {
        // Nothing can run without the block: say why and end.
        const int st = wrapper_->start_error();
        QString text = QString::fromUtf8(wrapper_->runtime().error_text(st));
        if (text.isEmpty()) text = QStringLiteral("Error %1").arg(st);
        QMessageBox::critical(nullptr, QString(), text);
        return false;
    }
    wrapper_->possible_error_warnings = settings_.possible_error_warnings;
    wrapper_->ask_before_closing = settings_.ask_before_closing;
    break_keys_ = std::make_unique<BreakKeyFilter>();
    QCoreApplication::instance()->installEventFilter(break_keys_.get());
    thick_lines_flag = thick_lines_ != 0;

    port_ = std::make_unique<AppRuntimePort>(wrapper_->runtime());
    document_ = std::make_unique<VKDoc>(*wrapper_);
    frame_ = std::make_unique<VKMainFrame>(*port_);
    connect_window();
    wrapper_->frame = frame_.get();
    wrapper_->view = frame_->view();
    auto* output = new OutputWindow(frame_.get());
    show_runtime_texts(*wrapper_, *frame_, output);
    QObject::connect(document_.get(), &VKDoc::title_changed, output, &OutputWindow::set_title);
    wrapper_->show_title = [this](const QString& text) { document_->set_document_title(text); };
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
    document_->LoadEmbeddedApp();
    return true;
}

int VKApp::ExitInstance() {
    if (!started_) return 0;
    if (wrapper_ != nullptr) wrapper_->runtime().close_files();
    return 0;
}

void VKApp::refresh_documents() {
    if (document_ != nullptr) document_->RefreshFigures();
}

void VKApp::repaint_window() {
    if (frame_ != nullptr) frame_->update();
}

void VKApp::toggle_interactive_highlight() {
    interactive_highlight_ = interactive_highlight_ != 0 ? 0 : 1;
    if (wrapper_ != nullptr) wrapper_->runtime().set_interactive_highlight(interactive_highlight_);
    open_settings()->setValue("InteractiveHilight", interactive_highlight_);
    repaint_window();
}

void VKApp::toggle_thick_lines() {
    thick_lines_ = thick_lines_ != 0 ? 0 : 1;
    thick_lines_flag = thick_lines_ != 0;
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
