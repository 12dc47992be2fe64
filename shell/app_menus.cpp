// The application's menus in the menu bar: its menu entries as popups
// after "&Edit", its Copy As, Paste As and Language submenus in "&Edit",
// and the plot choice "&Plots". What goes in is remembered, so that a
// rebuild takes out exactly that, whichever standard menus the
// application's options left. Each of its items is reached with Alt and a
// letter: the one after its own '&' (a '&&' shows one '&'), else its first
// letter or digit that no item beside it takes.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "shell/command_table.h"
#include "shell/commands.h"
#include "shell/runtime_port.h"
#include "shell/text_convert.h"

namespace {

using MenuList = RuntimePort::MenuList;
using MenuStep = RuntimePort::MenuStep;

// At most 60 bytes of an item's text, cut between characters.
QString item_text(const std::string& title) {
    const int n = utf8_whole_prefix(title.data(), int(title.size()), kMaxItemBytes);
    return utf8_to_cstring(title.data(), n);
}

QMenu* top_menu(QMenuBar* bar, const char* title) {
    for (QAction* a : bar->actions())
        if (a->menu() != nullptr && a->menu()->title() == QLatin1String(title)) return a->menu();
    return nullptr;
}

// The letter or digit (lower case) after a text's single '&', or none.
QChar mnemonic_of(const QString& text) {
    for (qsizetype k = 0; k + 1 < text.size(); ++k) {
        if (text[k] != u'&') continue;
        if (text[k + 1] != u'&') return text[k + 1].toLower();
        ++k;
    }
    return QChar();
}

QString text_of(const QAction* a) {
    return a->menu() != nullptr ? a->menu()->title() : a->text();
}

// The application's `items` among their `siblings` get a letter each where
// their text names none; what they show stays the same. A letter taken by
// every candidate goes to the first one again (pressed twice, Alt and the
// letter moves on between them).
void give_mnemonics(const QList<QAction*>& siblings, const QList<QAction*>& items) {
    QString taken;
    for (const QAction* a : siblings)
        if (const QChar c = mnemonic_of(text_of(a)); !c.isNull()) taken += c;
    for (QAction* a : items) {
        if (a->isSeparator()) continue;
        const QString text = text_of(a);
        if (!mnemonic_of(text).isNull()) continue;
        qsizetype at = -1;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (!text[k].isLetterOrNumber()) continue;
            if (at < 0) at = k;
            if (!taken.contains(text[k].toLower())) {
                at = k;
                break;
            }
        }
        if (at < 0) continue;
        taken += text[at].toLower();
        const QString marked = text.left(at) + u'&' + text.mid(at);
        if (a->menu() != nullptr)
            a->menu()->setTitle(marked);
        else
            a->setText(marked);
    }
}

// A menu of the application's, its submenus included.
void give_mnemonics(QMenu* menu) {
    const QList<QAction*> items = menu->actions();
    give_mnemonics(items, items);
    for (QAction* a : items)
        if (a->menu() != nullptr) give_mnemonics(a->menu());
}

// Removes a menu from wherever it shows now and deletes it once the
// command that may be running from one of its items has returned.
void take_out(QMenu* menu) {
    const QList<QObject*> holders = menu->menuAction()->associatedObjects();
    for (QObject* holder : holders)
        if (auto* widget = qobject_cast<QWidget*>(holder)) widget->removeAction(menu->menuAction());
    menu->deleteLater();
}

} // namespace

void FigureCommands::remove_app_menus() {
    for (QPointer<QMenu>& menu : inserted_)
        if (menu) take_out(menu);
    inserted_.clear();
    app_entries_.clear();
    plot_entries_.clear();
    has_language_ = has_paste_as_ = has_copy_as_ = false;
}

// After "&Edit"; without it, where the menus after it begin.
int FigureCommands::insertion_point() const {
    const QList<QAction*> top = frame_->menuBar()->actions();
    static const char* const after_edit[] = {"F&igure", "&Layout", "&View", "&Help"};
    for (int k = 0; k < top.size(); ++k)
        if (top[k]->menu() && top[k]->menu()->title() == QLatin1String("&Edit")) return k + 1;
    for (int k = 0; k < top.size(); ++k)
        for (const char* title : after_edit)
            if (top[k]->menu() && top[k]->menu()->title() == QLatin1String(title)) return k;
    return int(top.size());
}

void FigureCommands::insert_app_menus() {
    remove_app_menus();
    if (!port_.has_block()) return;
    QMenuBar* bar = frame_->menuBar();
    int p = insert_menu_list(insertion_point());
    if (QMenu* edit = top_menu(bar, "&Edit")) {
        has_language_ = insert_edit_list(edit, int(MenuList::languages), AppMenuEntry::language,
                                         "Language", kLanguageBase, 8);
        has_paste_as_ = insert_edit_list(edit, int(MenuList::imports), AppMenuEntry::paste_as,
                                         "Paste As", kPasteAsBase, 7);
        has_copy_as_ = insert_edit_list(edit, int(MenuList::exports), AppMenuEntry::copy_as,
                                        "Copy As", kCopyAsBase, 7);
    }
    if ((port_.ui_options() & 0x2) == 0) {
        if (QMenu* plots = build_plot_choice(bar)) {
            bar->insertMenu(bar->actions().value(p, nullptr), plots);
            inserted_.push_back(plots);
        }
    }
    // The titles after the standard ones and "&Plots" took their letters.
    QList<QAction*> in_bar, in_edit;
    for (const QPointer<QMenu>& menu : inserted_) {
        give_mnemonics(menu);
        (menu->parent() == bar ? in_bar : in_edit).push_back(menu->menuAction());
    }
    give_mnemonics(bar->actions(), in_bar);
    if (QMenu* edit = top_menu(bar, "&Edit")) give_mnemonics(edit->actions(), in_edit);
}

// The menu entries: a popup for each menu, inserted from p on; the next
// position after them.
int FigureCommands::insert_menu_list(int p) {
    QMenuBar* bar = frame_->menuBar();
    std::vector<MenuStep> steps;
    port_.menu_steps(MenuList::menus, &steps);
    QMenu* popup = nullptr;
    std::vector<QMenu*> open; // submenus, innermost last
    int ids = 0;
    auto close_submenu = [&] {
        QMenu* sub = open.back();
        open.pop_back();
        (open.empty() ? popup : open.back())->addMenu(sub);
    };
    auto finish_popup = [&] {
        while (!open.empty())
            close_submenu();
        if (popup != nullptr && !popup->actions().isEmpty()) {
            bar->insertMenu(bar->actions().value(p++, nullptr), popup);
            inserted_.push_back(popup);
        } else {
            delete popup;
        }
        popup = nullptr;
    };
    for (const MenuStep& step : steps) {
        if (step.menu_start) {
            finish_popup();
            popup = new_menu(item_text(step.title), bar);
            continue;
        }
        if (popup == nullptr) popup = new_menu(QString(), bar);
        if (step.submenu) {
            if (step.titled)
                open.push_back(new_menu(item_text(step.title), popup));
            else if (!open.empty())
                close_submenu();
            continue;
        }
        if (int(app_entries_.size()) >= kMaxEntries || ids >= kIdsPerKind) break;
        QMenu* target = open.empty() ? popup : open.back();
        if (!step.titled) {
            target->addSeparator();
            app_entries_.push_back({-1, -1, AppMenuEntry::menu});
            continue;
        }
        const int id = kMenuEntryBase + ids++;
        QAction* a = target->addAction(item_text(step.title));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        app_entries_.push_back({id, step.position, AppMenuEntry::menu});
    }
    finish_popup();
    return p;
}

// One of the application's submenus of "&Edit", inserted before its item
// `at` (appended past the end): whether it has items.
bool FigureCommands::insert_edit_list(QMenu* edit, int list, AppMenuEntry::Kind kind,
                                      const char* title, int base, int at) {
    std::vector<MenuStep> steps;
    port_.menu_steps(MenuList(list), &steps);
    QMenu* menu = new_menu(QString::fromLatin1(title), edit);
    int ids = 0;
    for (const MenuStep& step : steps) {
        if (int(app_entries_.size()) >= kMaxEntries || ids >= kIdsPerKind) break;
        if (step.submenu || step.menu_start) continue;
        if (!step.titled) {
            menu->addSeparator();
            app_entries_.push_back({-1, -1, kind});
            continue;
        }
        const int id = base + ids++;
        QAction* a = menu->addAction(item_text(step.title));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        app_entries_.push_back({id, step.position, kind});
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return false;
    }
    edit->insertMenu(edit->actions().value(at, nullptr), menu);
    inserted_.push_back(menu);
    return true;
}

// "&Remove", then the figure entries; null when the application has none.
QMenu* FigureCommands::build_plot_choice(QWidget* parent) {
    plot_entries_.clear();
    std::vector<MenuStep> steps;
    port_.menu_steps(MenuList::figures, &steps);
    QMenu* menu = new_menu(QStringLiteral("&Plots"), parent);
    QAction* remove = menu->addAction(QStringLiteral("&Remove"));
    remove->setData(kPlotRemove);
    connect(remove, &QAction::triggered, this, [this] { run_command(kPlotRemove); });
    menu->addSeparator();
    std::vector<QMenu*> open;
    int ids = 0;
    auto close_submenu = [&] {
        QMenu* sub = open.back();
        open.pop_back();
        (open.empty() ? menu : open.back())->addMenu(sub);
    };
    for (const MenuStep& step : steps) {
        if (step.submenu) {
            if (step.titled)
                open.push_back(new_menu(item_text(step.title), menu));
            else if (!open.empty())
                close_submenu();
            continue;
        }
        if (int(plot_entries_.size()) >= kMaxEntries) break;
        QMenu* target = open.empty() ? menu : open.back();
        if (!step.titled) {
            target->addSeparator();
            plot_entries_.push_back({-1, -1});
            continue;
        }
        const int id = kPlotEntryBase + ids++;
        QAction* a = target->addAction(item_text(step.title));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
        plot_entries_.push_back({id, step.position});
    }
    while (!open.empty())
        close_submenu();
    if (plot_entries_.empty()) {
        delete menu;
        return nullptr;
    }
    give_mnemonics(menu);
    return menu;
}

// The view's context menu: the figure options with "&Plots" first, or
// only "&Plots" when the application takes the options away (0x10), or
// nothing (0x10 and 0x1 without "&Plots").
QMenu* FigureCommands::plot_menu() {
    delete context_.data();
    context_ = nullptr;
    if (!port_.has_block()) return nullptr;
    const int32_t options = port_.ui_options();
    if (options < 0 || ((options & 0x10) != 0 && (options & 0x1) != 0)) return nullptr;
    const bool figure_options = (options & 0x10) == 0;
    QMenu* figure = nullptr;
    if (figure_options) {
        figure = new_menu(QStringLiteral("F&igure"), frame_);
        int k = 0;
        fill_menu(figure, kFigureOptionRows, kFigureOptionRowCount, &k);
    }
    QMenu* plots = (options & 0x1) == 0
                       ? build_plot_choice(figure ? static_cast<QWidget*>(figure) : frame_)
                       : nullptr;
    if (figure == nullptr) {
        context_ = plots;
        return plots;
    }
    if (plots != nullptr) {
        QAction* first = figure->actions().value(0, nullptr);
        figure->insertMenu(first, plots);
        figure->insertSeparator(first);
    }
    context_ = figure;
    return figure;
}
