// The figure commands: the actions made from the command table, their
// dispatch by id, and their states. A state is asked of the runtime only
// when the runtime is not busy; otherwise the item shows what it showed
// last, so that opening a menu while a handler waits in a dialog enters no
// engine code. States are asked when a menu opens and again before an
// accelerator fires, so that a key does what its grey item would not.
#include "shell/commands.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <utility>

#include "shell/clipboard_text.h"
#include "shell/command_table.h"
#include "shell/icons.h"
#include "shell/message_box.h"
#include "shell/runtime_port.h"
#include "shell/text_convert.h"

namespace {

constexpr const char* kMixedProperty = "ozm_mixed";

QIcon make_mixed_icon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(3, 7, 10, 3), QColor(32, 32, 32));
    return QIcon(picture);
}

bool is_app_item(int id) {
    return id >= kMenuEntryBase && id <= kAppItemLast;
}

bool is_plot_item(int id) {
    return id >= kPlotRemove && id <= kPlotItemLast;
}

// The commands that carry a check or radio mark.
bool is_marked(const CommandRow& row) {
    return row.gui != nullptr && row.id != 10084;
}

// The rows and columns of a grid command "layout/RxC"; false for others.
bool grid_of(const CommandRow& row, int* rows, int* columns) {
    const QLatin1String name(row.gui);
    if (row.id < 10150 || row.id > 10158 || name.size() != 10) return false;
    *rows = row.gui[7] - '0';
    *columns = row.gui[9] - '0';
    return true;
}

} // namespace

// The clipboard's text and hash, read once for all items of a menu.
struct FigureCommands::Clipboard {
    bool read = false;
    bool has_text = false;
    std::string text;
    uint32_t hash = 0;

    void fetch() {
        if (read) return;
        read = true;
        has_text = clipboard_text(&text);
        hash = has_text ? clipboard_hash(text) : 0;
    }
};

FigureCommands::FigureCommands(RuntimePort& port, QMainWindow* frame)
    : QObject(frame), port_(port), frame_(frame), mixed_icon_(make_mixed_icon()) {
    for (int k = 0; k < kCommandRowCount; ++k) {
        const CommandRow& row = kCommandRows[k];
        auto* a = new QAction(QString::fromUtf8(row.text), this);
        a->setData(row.id);
        if (row.prompt != nullptr) {
            const QString prompt = QString::fromUtf8(row.prompt);
            const qsizetype line = prompt.indexOf(u'\n');
            a->setStatusTip(prompt.left(line));
            if (line >= 0) {
                a->setToolTip(prompt.mid(line + 1));
                a->setIconText(prompt.mid(line + 1));
            }
        }
        a->setCheckable(is_marked(row));
        a->setIcon(command_icon(row.id));
        // A menu shows a mode's radio mark, not its picture.
        if (a->isCheckable()) a->setIconVisibleInMenu(false);
        const int id = row.id;
        connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        actions_.insert(id, a);
    }
    // The mouse modes and the layouts are one choice each: radio items.
    for (const auto& [first, last] :
         {std::pair(kManipulate, kSelectMode), std::pair(kFirstLayout, kLastLayout)}) {
        auto* group = new QActionGroup(this);
        for (int id = first; id <= last; ++id)
            group->addAction(actions_.value(id));
    }
    // Accelerators work whichever menus the application leaves.
    for (int k = 0; k < kAcceleratorCount; ++k) {
        QAction* a = actions_.value(kAccelerators[k].id);
        a->setShortcut(QKeySequence(QString::fromLatin1(kAccelerators[k].keys)));
        if (frame_ != nullptr) frame_->addAction(a);
    }
    // A key is offered to the focus widget before the shortcuts are matched.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

bool FigureCommands::eventFilter(QObject* watched, QEvent* event) {
    // A disabled action's key goes past it: its state is asked first.
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
        for (int k = 0; k < kAcceleratorCount; ++k) {
            QAction* a = actions_.value(kAccelerators[k].id);
            if (a->shortcut().matches(keys) == QKeySequence::ExactMatch)
                apply_state(a, state_of(kAccelerators[k].id));
        }
    }
    return QObject::eventFilter(watched, event);
}

FigureCommands::~FigureCommands() = default;

QAction* FigureCommands::action(int id) const {
    return actions_.value(id, nullptr);
}

QMenu* FigureCommands::new_menu(const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { update_menu(menu); });
    return menu;
}

void FigureCommands::fill_menu(QMenu* menu, const MenuRow* rows, int count, int* k) {
    while (*k < count) {
        const MenuRow& row = rows[(*k)++];
        switch (row.kind) {
        case MenuRowKind::menu: {
            QMenu* sub = new_menu(QString::fromUtf8(row.title), menu);
            fill_menu(sub, rows, count, k);
            menu->addMenu(sub);
            break;
        }
        case MenuRowKind::item:
            menu->addAction(actions_.value(row.id));
            break;
        case MenuRowKind::separator:
            menu->addSeparator();
            break;
        case MenuRowKind::end:
            return;
        case MenuRowKind::options: {
            int j = 0;
            fill_menu(menu, kFigureOptionRows, kFigureOptionRowCount, &j);
            break;
        }
        }
    }
}

void FigureCommands::build_menu_bar() {
    QMenuBar* bar = frame_->menuBar();
    remove_app_menus();
    // The command that asked for the rebuild may run from one of these.
    for (QPointer<QMenu>& menu : standard_menus_)
        if (menu) menu->deleteLater();
    standard_menus_.clear();
    bar->clear();
    // Without an instance record every standard menu goes.
    const int32_t options = port_.has_block() ? port_.ui_options() : -1;
    for (int k = 0; k < kMainMenuRowCount;) {
        const MenuRow& row = kMainMenuRows[k++];
        QMenu* menu = new_menu(QString::fromUtf8(row.title), bar);
        fill_menu(menu, kMainMenuRows, kMainMenuRowCount, &k);
        const bool layout = menu->title() == QLatin1String("&Layout");
        if (options < 0 || (options & (layout ? 0x2 : 0x20)) != 0) {
            delete menu;
            continue;
        }
        bar->addMenu(menu);
        standard_menus_.push_back(menu);
    }
    insert_app_menus();
}

void FigureCommands::rebuild_menus(bool full) {
    if (full)
        build_menu_bar();
    else
        insert_app_menus();
}

void FigureCommands::fill_toolbar(QToolBar* bar) {
    for (int k = 0; k < kToolbarIdCount; ++k) {
        if (kToolbarIds[k] == 0)
            bar->addSeparator();
        else
            bar->addAction(actions_.value(kToolbarIds[k]));
    }
    update_toolbar();
}

void FigureCommands::update_toolbar() {
    for (int k = 0; k < kToolbarIdCount; ++k)
        if (kToolbarIds[k] != 0)
            apply_state(actions_.value(kToolbarIds[k]), state_of(kToolbarIds[k]));
}

void FigureCommands::update_menu(QMenu* menu) {
    Clipboard clipboard;
    for (QAction* a : menu->actions()) {
        bool ok = false;
        const int id = a->data().toInt(&ok);
        if (!ok || a->isSeparator() || a->menu() != nullptr) continue;
        apply_state(a, state_of(id, &clipboard));
    }
}

CommandState FigureCommands::state_of(int id) {
    Clipboard clipboard;
    return state_of(id, &clipboard);
}

// The handler's commands answer for themselves while the runtime is busy
// (Exit, for one, is always there); the runtime's show their last state.
CommandState FigureCommands::state_of(int id, Clipboard* clipboard) {
    const CommandRow* row = find_command_row(id);
    const bool runtime_state =
        is_app_item(id) || is_plot_item(id) || (row != nullptr && row->gui != nullptr);
    if (runtime_state && port_.busy()) return shown_.value(id);
    const CommandState state = compute_state(id, clipboard);
    shown_.insert(id, state);
    return state;
}

CommandState FigureCommands::compute_state(int id, Clipboard* clipboard) {
    const bool block = port_.has_block();
    if (is_app_item(id)) {
        if (!block) return {};
        for (const AppMenuEntry& entry : app_entries_) {
            if (entry.id != id) continue;
            clipboard->fetch();
            const uint8_t bits = port_.entry_state(
                entry.position, clipboard->hash, clipboard->has_text ? &clipboard->text : nullptr);
            return {(bits & 1) != 0, (bits & 2) != 0 ? 1 : 0};
        }
        return {};
    }
    if (is_plot_item(id)) {
        int32_t position = -3;
        if (!block) return {};
        if (id != kPlotRemove) {
            position = -1;
            for (const PlotMenuEntry& entry : plot_entries_)
                if (entry.id == id) position = entry.position;
            if (position < 0) return {};
        }
        const uint8_t bits = port_.plot_state(position);
        return {(bits & 1) != 0, (bits & 2) != 0 ? 1 : 0};
    }
    const CommandRow* row = find_command_row(id);
    if (id == kNothingCommand) return {};
    if (row == nullptr || row->gui == nullptr) {
        CommandState state{true, 0};
        if (handler_state) handler_state(id, &state);
        return state;
    }
    // Without a block the mouse mode is Manipulate.
    if (!block) return {false, id == kManipulate ? 1 : 0};
    const std::string name = row->gui;
    CommandState state;
    state.enabled = port_.gui_enabled(name);
    if (is_marked(*row)) {
        bool mixed = false;
        const bool on = port_.gui_checked(name, &mixed);
        state.check = mixed ? 2 : on ? 1 : 0;
    }
    return state;
}

void FigureCommands::apply_state(QAction* a, const CommandState& state) {
    if (a == nullptr) return;
    a->setEnabled(state.enabled);
    if (state.check != 0) a->setCheckable(true);
    if (a->isCheckable()) a->setChecked(state.check != 0);
    const bool mixed = state.check == 2;
    if (mixed != a->property(kMixedProperty).toBool()) {
        a->setIcon(mixed ? mixed_icon_ : QIcon());
        a->setProperty(kMixedProperty, mixed);
    }
}

bool FigureCommands::run_command(int id) {
    const CommandRow* row = find_command_row(id);
    const bool own = (row != nullptr && row->gui != nullptr) || id == kNothingCommand ||
                     is_app_item(id) || is_plot_item(id);
    if (!own) {
        const bool taken = handler && handler(id);
        update_toolbar();
        return taken;
    }
    // A handler waiting in a dialog: no engine code runs under it.
    if (port_.busy() || !port_.has_block() || id == kNothingCommand) return true;
    if (is_app_item(id)) {
        run_app_item(id);
    } else if (is_plot_item(id)) {
        run_plot_item(id);
    } else {
        // The figure commands report nothing: a command that cannot act
        // leaves the figure as it was.
        int rows = 0, columns = 0;
        if (grid_of(*row, &rows, &columns))
            port_.change_grid(rows, columns);
        else
            port_.gui_command(row->gui);
        port_.process_flags();
        if (refresh) refresh();
    }
    update_toolbar();
    return true;
}

bool FigureCommands::run_app_item(int id) {
    const AppMenuEntry* found = nullptr;
    for (const AppMenuEntry& entry : app_entries_)
        if (entry.id == id) found = &entry;
    if (found == nullptr || found->position < 0) return false;
    const AppMenuEntry entry = *found;
    int status = 0;
    switch (entry.kind) {
    case AppMenuEntry::menu:
        status = port_.run_menu(entry.position);
        break;
    case AppMenuEntry::paste_as: {
        std::string text;
        if (clipboard_text(&text)) status = port_.import_text(entry.position, text);
        break;
    }
    case AppMenuEntry::copy_as: {
        std::string text;
        status = port_.export_text(entry.position, &text);
        if (status == 0 && !put_text_on_clipboard(int(text.size()), text.data())) {
            finish(-1, "Menu error");
            return true;
        }
        break;
    }
    case AppMenuEntry::language:
        status = port_.set_language(entry.position);
        break;
    }
    // What Copy As and a language change leave is nothing to save.
    finish(status, "Menu error",
           entry.kind != AppMenuEntry::copy_as && entry.kind != AppMenuEntry::language);
    return true;
}

bool FigureCommands::run_plot_item(int id) {
    int32_t position = -1;
    if (id != kPlotRemove) {
        position = -2;
        for (const PlotMenuEntry& entry : plot_entries_)
            if (entry.id == id) position = entry.position;
        if (position < 0) return false;
    }
    finish(port_.choose_plot(position), "Choose Plot error");
    return true;
}

void FigureCommands::finish(int status, const char* fallback, bool keeps) {
    if (status == 0) {
        port_.process_flags();
        const std::function<void()>& after = keeps ? refresh : update_views;
        if (after) after();
        return;
    }
    QString message = take_error_output ? take_error_output() : QString();
    if (message.isEmpty()) {
        const std::string text = status > 0 ? port_.error_text(status) : std::string();
        message = text.empty() ? QString::fromLatin1(fallback)
                               : utf8_to_cstring(text.data(), int(text.size()));
    }
    if (show_message)
        show_message(message);
    else
        show_message_box(frame_, caption_of(frame_), message);
}
