// The window's parts tied together: the figure commands' menus and toolbar
// on the frame, the plot menu on the view, and the commands the figure
// commands hand on to the document, the view, the frame, printing, the
// application's texts and the file types.
#include <QAction>
#include <QCoreApplication>
#include <QStatusBar>
#include <QToolBar>

#include "shell/about_box.h"
#include "shell/app.h"
#include "shell/commands.h"
#include "shell/copy_print.h"
#include "shell/document.h"
#include "shell/engine_wrapper.h"
#include "shell/file_dialog.h"
#include "shell/file_types.h"
#include "shell/main_frame.h"
#include "shell/runtime_port.h"
#include "shell/text_window.h"
#include "shell/url_opener.h"
#include "shell/view.h"

namespace {

// The command ids the figure commands hand on to the application; run_command and command_state
// return false for any id not handled in their switches, so the caller can look for it elsewhere.
enum : int {
    kResetData = 10002,
    kRegisterFileTypes = 10103,
    kInteractiveHighlight = 10108,
    kThickLines = 10109,
    kFigureFont = 10110,
    kBackgroundColour = 10111,
    kLocalHelp = 10211,
    kMakersSite = 10214,
    kPageSetup = 57606,
    kPrint = 57607,
    kPrintPreview = 57609,
    kCopy = 57634,
    kSelectAll = 57642,
    kUndo = 57643,
    kRedo = 57644,
    kAbout = 57664,
    kExit = 57665,
    kToolbar = 59392,
    kStatusBar = 59393,
};

// Commands that run engine code: none while a handler waits in a dialog.
bool runs_engine_code(int id) {
    // For these ids, run_command does nothing while the port is busy but still returns true, so
    // the id counts as taken and no other handler runs it.
    switch (id) {
    case kResetData:
    case kCopy:
    case kSelectAll:
    case kUndo:
    case kRedo:
    case kPrint:
    case kPrintPreview:
    case kCommandAboutWindow:
    case kCommandHelpWindow:
        return true;
    default:
        return false;
    }
}

} // namespace

// Dereferences frame_, port_ and document_, so all three must exist first; it creates the
// commands, the printer and the text windows and wires the callbacks between them.
void VKApp::connect_window() {
    VKView* view = frame_->view();
    // All three hold the port, and the destructor resets them before the frame, the document and
    // the wrapper.
    commands_ = std::make_unique<FigureCommands>(*port_, frame_.get());
    printer_ = std::make_unique<FigurePrinter>(*port_);
    text_windows_ = std::make_unique<TextWindows>(*port_, view);

    frame_->refresh_documents = [this] { refresh_documents(); };
    // Each return from engine code restarts the frame's and the view's timers and queues any error
    // output the handlers wrote, which is shown later rather than inside the current event.
    port_->returned = [this] {
        wake_timers();
        report_errors();
    };
    // Captures the raw view pointer; the destructor resets the printer before the frame that owns
    // the view.
    printer_->layout_lost = [view] { view->forget_layout(); };
    view->context_menu = [this] { return commands_->plot_menu(); };
    view->update_changed_instances = [this] { document_->update_changed_instances(); };
    view->set_modified = [this] { document_->set_modified(true); };
    view->input_done = [this] { commands_->update_toolbar(); };
    // Returns run_command's answer unchanged, so an unlisted id still falls through to the caller.
    commands_->handler = [this](int id) {
        const bool taken = run_command(id);
        // The port wakes them only after calls that run engine code.
        wake_timers();
        return taken;
    };
    commands_->handler_state = [this](int id, CommandState* state) {
        return command_state(id, state);
    };
    commands_->show_message = [this](const QString& text) { message(text); };
    commands_->take_error_output = [this] { return wrapper_->take_error_output(); };
    // Refresh marks the document modified after updating instances; update_views only updates
    // them.
    commands_->refresh = [this] {
        document_->update_changed_instances();
        document_->set_modified(true);
    };
    commands_->update_views = [this] { document_->update_changed_instances(); };
    document_->rebuild_menus = [this](bool menu_bar) { commands_->rebuild_menus(menu_bar); };
    // Renames the text windows and the two window commands' items after the document title; an
    // action that cannot be found is skipped.
    document_->texts_changed = [this] {
        const QString& title = document_->title();
        text_windows_->update_texts(title);
        for (int id : {kCommandAboutWindow, kCommandHelpWindow})
            if (QAction* a = commands_->action(id))
                a->setText(TextWindows::command_text(id, title));
    };
    // The menu bar and toolbar are built before texts_changed first runs, so the window commands'
    // actions exist when their text is set.
    commands_->build_menu_bar();
    commands_->fill_toolbar(frame_->toolbar());
    document_->texts_changed();

    install_url_opener();
    install_file_dialogs();
}

// Built on each call, so it carries the document's title as it is at that moment.
AppEntry VKApp::app_entry() const {
    return {executable, document_->title(), QCoreApplication::applicationName(), app_key_};
}

void VKApp::wake_timers() {
    frame_->wake();
    if (VKView* view = frame_->view()) view->wake();
}

// Returns true for every id in its switch; the view-based commands assume the frame has a view.
bool VKApp::run_command(int id) {
    // A Copy while a handler waits in a dialog does nothing, yet it counts as taken.
    if (runs_engine_code(id) && port_->busy()) return true;
    VKView* view = frame_->view();
    switch (id) {
    case kResetData:
        document_->reset_data();
        return true;
    case kRegisterFileTypes:
        run_file_types_command(app_entry());
        return true;
    case kInteractiveHighlight:
        toggle_interactive_highlight();
        return true;
    case kThickLines:
        toggle_thick_lines();
        return true;
    case kFigureFont:
        view->choose_figure_font();
        return true;
    case kBackgroundColour:
        choose_background_colour();
        return true;
    case kLocalHelp:
        open_local_help();
        return true;
    case kPageSetup:
        printer_->page_setup(frame_.get());
        return true;
    case kPrint:
        printer_->print(frame_.get());
        return true;
    case kPrintPreview:
        printer_->preview(frame_.get());
        return true;
    case kCopy:
        // Copies at the view's current size and with its font.
        copy_figure_to_clipboard(*port_, view->width(), view->height(), view->font());
        return true;
    case kSelectAll:
        view->select_all();
        return true;
    case kUndo:
        view->undo();
        return true;
    case kRedo:
        view->redo();
        return true;
    case kAbout:
        show_about_box(frame_.get(), QString::fromUtf8(document_->about_text()));
        return true;
    case kExit:
        frame_->close();
        return true;
    case kToolbar:
        // The toolbar and status-bar commands flip visibility, and command_state reports the same
        // isVisible value as their check mark.
        frame_->toolbar()->setVisible(!frame_->toolbar()->isVisible());
        return true;
    case kStatusBar:
        frame_->statusBar()->setVisible(!frame_->statusBar()->isVisible());
        return true;
    case kCommandAboutWindow:
    case kCommandHelpWindow:
        text_windows_->run_command(id, document_->title());
        return true;
    default:
        return false;
    }
}

// Sets enabled for each id it handles and check only for the toggles; ids that run_command takes
// but that are missing here, such as kFigureFont, kPageSetup, kAbout or kExit, return false and
// leave state untouched.
bool VKApp::command_state(int id, CommandState* state) {
    VKView* view = frame_->view();
    switch (id) {
    case kResetData:
        state->enabled = document_->reset_enabled();
        return true;
    case kRegisterFileTypes:
        state->enabled = file_types_command_enabled(app_entry());
        // Enabled and checked come from separate queries on the same freshly built entry.
        state->check = file_types_command_checked(app_entry()) ? 1 : 0;
        return true;
    case kInteractiveHighlight:
        state->enabled = true;
        state->check = interactive_highlight() ? 1 : 0;
        return true;
    case kThickLines:
        state->enabled = true;
        state->check = thick_lines() ? 1 : 0;
        return true;
    case kLocalHelp:
        state->enabled = help_enabled();
        return true;
    // Reported as handled, so the item shows disabled instead of falling through to another
    // handler.
    case kMakersSite:
        // No web address is known to this build.
        state->enabled = false;
        return true;
    case kSelectAll:
        state->enabled = view->can_select_all();
        return true;
    case kUndo:
        state->enabled = view->can_undo();
        return true;
    case kRedo:
        state->enabled = view->can_redo();
        return true;
    case kCopy:
    case kPrint:
    case kPrintPreview:
        // Copying and printing need the port's block, so they stay disabled without it.
        state->enabled = port_->has_block();
        return true;
    case kToolbar:
        state->enabled = true;
        state->check = frame_->toolbar()->isVisible() ? 1 : 0;
        return true;
    case kStatusBar:
        state->enabled = true;
        state->check = frame_->statusBar()->isVisible() ? 1 : 0;
        return true;
    case kCommandAboutWindow:
    case kCommandHelpWindow:
        // The text windows decide for themselves whether each of their commands is enabled.
        state->enabled = text_windows_->command_enabled(id);
        return true;
    default:
        return false;
    }
}
