// Stand-in until the figure commands are built.
#include <QMainWindow>

#include "shell/commands.h"
#include "shell/runtime_port.h"

// Only the QObject parent, port and frame are set. action() and plot_menu() return null, so
// callers must check before using them.
FigureCommands::FigureCommands(RuntimePort& port, QMainWindow* frame)
    : QObject(frame), port_(port), frame_(frame) {}
FigureCommands::~FigureCommands() = default;
QAction* FigureCommands::action(int) const {
    return nullptr;
}
void FigureCommands::build_menu_bar() {}
void FigureCommands::fill_toolbar(QToolBar*) {}
QMenu* FigureCommands::plot_menu() {
    return nullptr;
}
void FigureCommands::update_toolbar() {}
