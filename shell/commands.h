// The figure commands and the menus: one table of ids, texts, prompts,
// tooltips and accelerators; the menu bar with the application's menus,
// the toolbar's actions and the plot menu; their states updated from the
// runtime.
#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class RuntimePort;

class FigureCommands : public QObject {
    Q_OBJECT
public:
    FigureCommands(RuntimePort& port, QMainWindow* frame);
    ~FigureCommands() override;

    // The action of a command id (ids in QAction::data), or null.
    QAction* action(int id) const;
    // Builds the frame's menu bar, the application's menus included.
    void build_menu_bar();
    void fill_toolbar(QToolBar* bar);
    // The plot menu (108) for the view's right click.
    QMenu* plot_menu();
    // Updates the toolbar's states after a command.
    void update_toolbar();
    // Commands that the document or the frame carry out (new, about, help,
    // copy, print, ...): true when taken.
    std::function<bool(int id)> handler;

protected:
    RuntimePort& port_;
    QMainWindow* frame_;
};
