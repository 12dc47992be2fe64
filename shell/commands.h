// The figure commands and the menus: one table of ids, texts, prompts,
// tooltips and accelerators; the menu bar with the application's menus,
// the toolbar's actions and the plot menu; their states updated from the
// runtime.
#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QString;
class QToolBar;
class RuntimePort;
struct MenuRow;

// The status line's text when no prompt shows.
inline constexpr const char* kReadyPrompt = "Ready";

// What an item shows: enabled, and its mark (0 none, 1 checked, 2 mixed:
// checked with the mixed icon, when the selected subplots differ).
struct CommandState {
    bool enabled = false;
    int check = 0;
};

// The application's items: ids from 11200 (menu entries), 11400
// (languages), 11600 (Paste As) and 11800 (Copy As), at most 200 of each
// kind and 256 in all; the plot choice: 12000 Remove, figure entries from
// 12002. Ids hold until the next rebuild.
struct AppMenuEntry {
    enum Kind { menu, paste_as, copy_as, language };
    int id;
    int32_t position; // -1 for separators
    Kind kind;
};
struct PlotMenuEntry {
    int id;           // -1 for separators
    int32_t position; // -1 for separators
};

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

    // The states of the handler's commands (false: enabled, no mark).
    std::function<bool(int id, CommandState* state)> handler_state;
    // After a command changed the figures: the views are updated and the
    // document is marked modified.
    std::function<void()> refresh;
    // After a command that changed nothing to keep (Copy As, a language):
    // the views are updated, the document not marked.
    std::function<void()> update_views;
    // A failed command's message (unset: a message box on the frame).
    std::function<void(const QString& text)> show_message;
    // The errors the handlers wrote meanwhile, with where they happened: a
    // failed command shows these rather than its status's text.
    std::function<QString()> take_error_output;

    // The document's menu rebuild (after loading, after the texts changed):
    // the application's menus again, and with `full` the whole bar.
    void rebuild_menus(bool full);
    // Takes out exactly what insert_app_menus put in and empties the tables.
    void remove_app_menus();
    void insert_app_menus();
    // Runs a command as its item would: true when it was this object's or
    // the handler took it.
    bool run_command(int id);
    // Sets the states of a menu's items (its aboutToShow).
    void update_menu(QMenu* menu);
    // The state of an item now: while the runtime is busy the last one
    // shown, without entering it.
    CommandState state_of(int id);

    const std::vector<AppMenuEntry>& app_entries() const { return app_entries_; }
    const std::vector<PlotMenuEntry>& plot_entries() const { return plot_entries_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Clipboard;
    CommandState state_of(int id, Clipboard* clipboard);
    CommandState compute_state(int id, Clipboard* clipboard);
    void apply_state(QAction* action, const CommandState& state);
    QMenu* new_menu(const QString& title, QWidget* parent);
    void fill_menu(QMenu* menu, const MenuRow* rows, int count, int* k);
    int insertion_point() const;
    int insert_menu_list(int p);
    bool insert_edit_list(QMenu* edit, int list, AppMenuEntry::Kind kind, const char* title,
                          int base, int at);
    QMenu* build_plot_choice(QWidget* parent);
    bool run_app_item(int id);
    bool run_plot_item(int id);
    void finish(int status, const char* fallback, bool keeps = true);

protected:
    RuntimePort& port_;
    QMainWindow* frame_;

private:
    QHash<int, QAction*> actions_;
    QHash<int, CommandState> shown_;
    QIcon mixed_icon_;
    std::vector<QPointer<QMenu>> standard_menus_;
    std::vector<QPointer<QMenu>> inserted_;
    QPointer<QMenu> context_;
    std::vector<AppMenuEntry> app_entries_;
    std::vector<PlotMenuEntry> plot_entries_;
    bool has_language_ = false, has_paste_as_ = false, has_copy_as_ = false;
};
