// Stand-in until the main frame is built.
#include <QToolBar>

#include "shell/main_frame.h"
#include "shell/runtime_port.h"
#include "shell/view.h"

// Only the view, as the central widget, and the toolbar are made here; there are no status panes,
// timers, shortcuts or stored placement.
VKMainFrame::VKMainFrame(RuntimePort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
    view_ = new VKView(port, this);
    setCentralWidget(view_);
    toolbar_ = addToolBar("Toolbar");
}
VKMainFrame::~VKMainFrame() = default;
// Status text is dropped and the engine timer never starts.
void VKMainFrame::set_status_text(const QString&) {}
void VKMainFrame::start_engine_timer() {}
