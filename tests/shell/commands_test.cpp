// The figure commands and menus on the recording port: the bar's structure
// and its rebuilds, the application's ids, the accelerators, the states
// (mixed included) and their cache while the runtime is busy, the dispatch
// by id, and Paste As and Copy As through the clipboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <set>

#include "fake_port.h"
#include "shell/command_table.h"
#include "shell/commands.h"
#include "shell/text_window.h"
#include "tests/shell/qt_app.h"

namespace {

using Step = RuntimePort::MenuStep;
using List = RuntimePort::MenuList;

// A step that opens a new top-level application menu with the given title.
Step menu_start(const char* title) {
    Step s;
    s.menu_start = true;
    s.titled = true;
    s.title = title;
    return s;
}
// A titled item that runs the application's entry at position.
Step entry(const char* title, int32_t position) {
    Step s;
    s.position = position;
    s.titled = true;
    s.title = title;
    return s;
}
// An untitled default step. The menus show it as a separator, and it still takes an entry with
// position -1.
Step separator() {
    return Step();
}
// A titled step opens a submenu. An untitled one, submenu(nullptr), closes the open submenu, so
// the next step goes back to the parent menu.
Step submenu(const char* title) {
    Step s;
    s.submenu = true;
    s.titled = title != nullptr;
    if (title) s.title = title;
    return s;
}

// An application with two menus (one with a submenu), two figure entries,
// an import, an export and two languages.
void give_application(FakePort& port) {
    // Tools holds Double, a separator and the submenu More with Halve; Data holds Clear. Positions
    // 10, 12 and 20 are what run_command later passes back as "run menu N".
    port.lists[int(List::menus)] = {menu_start("Tools"), entry("Double", 10), separator(),
                                    submenu("More"),     entry("Halve", 12),  submenu(nullptr),
                                    menu_start("Data"),  entry("Clear", 20)};
    port.lists[int(List::figures)] = {entry("Curve", 30), separator(), entry("Table", 31)};
    port.lists[int(List::imports)] = {entry("Paste", 40)};
    port.lists[int(List::exports)] = {entry("Copy", 50)};
    port.lists[int(List::languages)] = {entry("English", 60), entry("Deutsch", 61)};
}

// What an item shows: its text, and after a tab its key.
QString shown(const QAction* a) {
    // The key is read back from the shortcut, so an item shows a key only if it is really bound.
    const QString keys = a->shortcut().toString();
    return keys.isEmpty() ? a->text() : a->text() + '\t' + keys;
}

// The menu as text: one line per item, "title" or "text [id]", indented.
void dump(const QList<QAction*>& actions, int depth, std::string* out) {
    for (QAction* a : actions) {
        out->append(size_t(2 * depth), ' ');
        if (a->isSeparator()) {
            *out += "--\n";
        } else if (a->menu() != nullptr) {
            *out += a->menu()->title().toStdString() + "\n";
            dump(a->menu()->actions(), depth + 1, out);
        } else {
            *out += shown(a).toStdString() + " [" + a->data().toString().toStdString() + "]\n";
        }
    }
}

std::string dump_bar(QMainWindow& frame) {
    std::string out;
    dump(frame.menuBar()->actions(), 0, &out);
    return out;
}

std::vector<std::string> titles(QMainWindow& frame) {
    std::vector<std::string> out;
    for (QAction* a : frame.menuBar()->actions())
        out.push_back(a->menu() ? a->menu()->title().toStdString() : a->text().toStdString());
    return out;
}

// A menu text as it shows: without the '&' that marks its Alt key.
QString plain(QString text) {
    // Each '&' and the character after it become that character alone, so "&&" turns into "&" and
    // "Sa&ve && load" into "Save & load".
    static const QRegularExpression mark(QStringLiteral("&(.)"));
    return text.replace(mark, QStringLiteral("\\1"));
}

// A submenu by its title, with or without its '&'.
QMenu* submenu_in(const QList<QAction*>& actions, const char* title) {
    for (QAction* a : actions)
        if (a->menu() && (a->menu()->title() == QLatin1String(title) ||
                          plain(a->menu()->title()) == QLatin1String(title)))
            return a->menu();
    return nullptr;
}

QMenu* top_menu(QMainWindow& frame, const char* title) {
    return submenu_in(frame.menuBar()->actions(), title);
}

QMenu* submenu_of(QMenu* menu, const char* title) {
    return submenu_in(menu->actions(), title);
}

// The calls that run something, without the state queries.
std::vector<std::string> runs(const FakePort& port) {
    std::vector<std::string> out;
    for (const std::string& line : port.calls)
        if (line.rfind("enabled ", 0) != 0 && line.rfind("checked ", 0) != 0) out.push_back(line);
    return out;
}

struct Commands : ::testing::Test {
    FakePort port;
    QMainWindow frame;
    // commands is declared after port and frame, so it is built from them and destroyed before
    // them.
    FigureCommands commands{port, &frame};
};

TEST_F(Commands, BarOrdersStandardAndApplicationMenus) {
    give_application(port);
    commands.build_menu_bar();
    EXPECT_EQ(titles(frame),
              (std::vector<std::string>{"&File", "&Edit", "&Tools", "&Data", "&Plots", "F&igure",
                                        "&Layout", "&View", "&Help"}));
    std::string edit;
    dump(top_menu(frame, "&Edit")->actions(), 0, &edit);
    // Edit's standard items carry ids with their keys. Copy As, Paste As and Language list the
    // application's export, import and languages at 11800, 11600 and 11400.
    EXPECT_EQ(edit, "&Undo\tCtrl+Z [57643]\n&Redo\tCtrl+Shift+Z [57644]\n--\n"
                    "&Copy\tCtrl+C [57634]\nSelect A&ll\tCtrl+A [57642]\n--\n"
                    "Pr&eferences\n"
                    "  &Interactive Figure Highlight [10108]\n  &Thick Lines [10109]\n"
                    "  Figure &Font... [10110]\n  &Background Color... [10111]\n"
                    "C&opy As\n  &Copy [11800]\n"
                    "&Paste As\n  &Paste [11600]\n"
                    "L&anguage\n  &English [11400]\n  &Deutsch [11401]\n");
    std::string application;
    dump({top_menu(frame, "Tools")->menuAction(), top_menu(frame, "Data")->menuAction(),
          top_menu(frame, "&Plots")->menuAction()},
         0, &application);
    // Menu items number from 11200 across menus and submenus (Double, Halve, Clear). Plots gives
    // Remove 12000 and the figures 12002 and 12003, and no item has 12001.
    EXPECT_EQ(application, "&Tools\n  &Double [11200]\n  --\n  &More\n    &Halve [11201]\n"
                           "&Data\n  &Clear [11202]\n"
                           "&Plots\n  &Remove [12000]\n  --\n  &Curve [12002]\n  --\n"
                           "  &Table [12003]\n");
    ASSERT_EQ(commands.app_entries().size(), 8u) << "the separator takes an entry";
    // Index 1 is the separator after Double, so it has no position.
    EXPECT_EQ(commands.app_entries()[1].position, -1);
    EXPECT_EQ(commands.plot_entries().size(), 3u);
}

TEST_F(Commands, RebuildsOverTheOptionsGiveTheSameBar) {
    give_application(port);
    // The option bits match the userinterface statements: 0x2 drops Plots and Layout, 0x20 keeps
    // only the application's menus with Plots and Layout, and 0x22 leaves only the application's.
    const struct {
        int32_t options;
        std::vector<std::string> titles;
    } cases[] = {
        {0,
         {"&File", "&Edit", "&Tools", "&Data", "&Plots", "F&igure", "&Layout", "&View", "&Help"}},
        {0x2, {"&File", "&Edit", "&Tools", "&Data", "F&igure", "&View", "&Help"}},
        {0x20, {"&Tools", "&Data", "&Plots", "&Layout"}},
        {0x22, {"&Tools", "&Data"}},
    };
    for (const auto& c : cases) {
        port.options = c.options;
        commands.build_menu_bar();
        const std::string first = dump_bar(frame);
        EXPECT_EQ(titles(frame), c.titles) << "options " << c.options;
        for (int k = 0; k < 2; ++k) {
            commands.rebuild_menus(false);
            EXPECT_EQ(dump_bar(frame), first) << "options " << c.options << " rebuild " << k;
        }
        // A full rebuild must come out the same as well.
        commands.rebuild_menus(true);
        EXPECT_EQ(dump_bar(frame), first) << "options " << c.options << " full rebuild";
    }
}

TEST_F(Commands, WithoutAnInstanceRecordEveryStandardMenuGoes) {
    // With options -1 the bar stays empty, and it stays empty when a block is present too.
    port.options = -1;
    commands.build_menu_bar();
    EXPECT_TRUE(frame.menuBar()->actions().isEmpty());
    port.block = false;
    commands.build_menu_bar();
    EXPECT_TRUE(frame.menuBar()->actions().isEmpty());
}

TEST_F(Commands, EachKindKeepsItsIdsAndAllStopAt256) {
    std::vector<Step>& menus = port.lists[int(List::menus)];
    // Of the 230 items, 200 get ids. The language then takes 11400, and the imports fill the rest
    // up to 256 entries: 55 of the 100, ending at 11600 + 54 = 11654.
    for (int k = 0; k < 230; ++k)
        menus.push_back(entry(("Item " + std::to_string(k)).c_str(), 100 + k));
    port.lists[int(List::languages)] = {entry("English", 60)};
    std::vector<Step>& imports = port.lists[int(List::imports)];
    for (int k = 0; k < 100; ++k)
        imports.push_back(entry(("Import " + std::to_string(k)).c_str(), 1000 + k));
    commands.build_menu_bar();

    const std::vector<AppMenuEntry>& entries = commands.app_entries();
    ASSERT_EQ(entries.size(), 256u) << "200 menu items, the language, 55 imports";
    std::set<int> ids;
    for (const AppMenuEntry& e : entries)
        EXPECT_TRUE(ids.insert(e.id).second) << "id " << e.id << " twice";
    EXPECT_EQ(entries[199].id, 11399);
    EXPECT_EQ(entries[200].id, 11400);
    EXPECT_EQ(entries[200].kind, AppMenuEntry::language);
    EXPECT_EQ(entries[255].id, 11654);

    port.calls.clear();
    EXPECT_TRUE(commands.run_command(11400));
    // Runs pass the stored position back: the language at 60, and item 199 at 100 + 199 = 299.
    // Each run is followed by a flags call.
    EXPECT_EQ(runs(port), (std::vector<std::string>{"language 60", "flags"}));
    port.calls.clear();
    EXPECT_TRUE(commands.run_command(11399));
    EXPECT_EQ(runs(port), (std::vector<std::string>{"run menu 299", "flags"}));
}

TEST_F(Commands, TextsPromptsAndAcceleratorsComeFromTheTable) {
    const struct {
        int id;
        const char* text;
        const char* prompt;
        const char* tip;
        const char* keys;
    } cases[] = {
        {57643, "&Undo\tCtrl+Z", "Undoes the last action", "Undo", "Ctrl+Z"},
        {57644, "&Redo\tCtrl+Shift+Z", "Redoes the previously undone action", "Redo",
         "Ctrl+Shift+Z"},
        {57665, "E&xit\tCtrl+Q", "Quits this application", "Exit", "Ctrl+Q"},
        {10002, "&Reset Data\tCtrl+N", "", nullptr, "Ctrl+N"},
        {57607, "&Print...\tCtrl+P", "", nullptr, "Ctrl+P"},
        {57634, "&Copy\tCtrl+C", "Copies the selection to the clipboard", "Copy", "Ctrl+C"},
        {57642, "Select A&ll\tCtrl+A", "Selects everything", "Select All", "Ctrl+A"},
        {10020, "&Manipulate\tCtrl+1", "Manipulates an element in a figure", "Manipulate",
         "Ctrl+1"},
        {10024, "&Select\tCtrl+5", "Selects or move a subplot (shift for multiple selection)",
         "Select subplot", "Ctrl+5"},
        {10213, "VK File Help\tF1", "", nullptr, "F1"},
        {10033, "d&B Y", "Selects a y axis in decibells (toggle)", "dB Y", ""},
        {10152, "2 x 1", "Displays 2 rows x 1 column", "1 x 1 subplots", ""},
        {10159, "&Free", "Displays subplots in free layout mode (relative size)", nullptr, ""},
    };
    // Ten rows have keys. Each keyed action is also added to the frame, so its key works while its
    // menu is closed or absent.
    int with_keys = 0;
    for (const auto& c : cases) {
        QAction* a = commands.action(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->data().toInt(), c.id);
        EXPECT_EQ(shown(a), QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(c.prompt)) << c.id;
        if (c.tip) {
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.tip)) << c.id;
        }
        // An empty keys string gives an empty QKeySequence, so rows without keys check that no
        // shortcut is set.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.keys))) << c.id;
        if (c.keys[0] != 0) {
            ++with_keys;
            EXPECT_TRUE(frame.actions().contains(a)) << c.id << " works without its menu";
        }
    }
    // An id not in the table gives no action.
    EXPECT_EQ(commands.action(12345), nullptr);
    EXPECT_EQ(with_keys, 10);
}

// Every item of a menu, submenus' included.
void collect_items(const QList<QAction*>& actions, std::vector<QAction*>* out) {
    for (QAction* a : actions) {
        if (a->menu() != nullptr)
            collect_items(a->menu()->actions(), out);
        else if (!a->isSeparator())
            out->push_back(a);
    }
}

TEST_F(Commands, EveryKeyShownIsBoundAndEveryBindingShown) {
    std::vector<int> handled;
    commands.handler = [&](int id) {
        handled.push_back(id);
        return true;
    };
    commands.build_menu_bar();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    std::vector<QAction*> items;
    collect_items(frame.menuBar()->actions(), &items);
    int keyed = 0;
    for (QAction* a : items) {
        // The text must not name the key, because shown() already adds it after a tab from the
        // shortcut.
        EXPECT_FALSE(a->text().contains('\t'))
            << "a key named in the text: " << shown(a).toStdString();
        if (a->shortcut().isEmpty()) continue;
        ++keyed;
        // The key runs the item's command.
        const int id = a->data().toInt();
        handled.clear();
        port.calls.clear();
        // Presses the key itself. A command with a gui name must reach the port as "gui name"; any
        // other must reach the handler with the item's id.
        QTest::keySequence(&frame, a->shortcut());
        const CommandRow* row = find_command_row(id);
        if (row != nullptr && row->gui != nullptr)
            EXPECT_EQ(runs(port).front(), "gui " + std::string(row->gui)) << shown(a).toStdString();
        else
            EXPECT_EQ(handled, std::vector<int>{id}) << shown(a).toStdString();
    }
    // Each binding shows in its item.
    for (int k = 0; k < kAcceleratorCount; ++k) {
        QAction* a = commands.action(kAccelerators[k].id);
        EXPECT_NE(std::find(items.begin(), items.end(), a), items.end()) << kAccelerators[k].keys;
    }
    EXPECT_EQ(keyed, kAcceleratorCount);
}

// F1 opens the help only when there is a help text, whether its menu was
// opened before or not.
TEST_F(Commands, AcceleratorsActOnTheirStateOfNow) {
    // The help window's commands run through texts, and only the help command's enabled state is
    // asked of it; other ids keep the defaults.
    TextWindows texts(port, &frame);
    commands.handler = [&](int id) {
        texts.run_command(id, QString());
        return true;
    };
    commands.handler_state = [&](int id, CommandState* state) {
        if (id != kCommandHelpWindow) return false;
        state->enabled = texts.command_enabled(id);
        return true;
    };
    commands.build_menu_bar();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QMenu* help = top_menu(frame, "&Help");
    struct Case {
        bool text;        // the application has a help text
        bool menu_opened; // and the Help menu opened before, with a text
        bool shown;
    } const cases[] = {
        {false, false, false},
        {false, true, false},
        {true, false, true},
    };
    // The middle case opens Help while a text exists, then removes the text. F1 must still do
    // nothing, so the state has to be asked again at the key press.
    for (const Case& c : cases) {
        // Hides the window a previous case opened, so each case starts with none visible.
        if (texts.help_window()) texts.help_window()->hide();
        if (c.menu_opened) {
            port.texts['h'] = "Help text";
            commands.update_menu(help);
        }
        if (c.text)
            port.texts['h'] = "Help text";
        else
            port.texts.erase('h');
        QTest::keyClick(&frame, Qt::Key_F1);
        const bool shown = texts.help_window() && texts.help_window()->isVisible();
        EXPECT_EQ(shown, c.shown) << "text " << c.text << ", menu opened " << c.menu_opened;
        EXPECT_EQ(commands.action(kCommandHelpWindow)->isEnabled(), c.text);
    }
}

TEST_F(Commands, AcceleratorRunsItsCommandWithTheMenusRemoved) {
    // 0x22 removes every standard menu, yet Ctrl+2 still runs zoom through the frame's copy of the
    // action.
    port.options = 0x22;
    commands.build_menu_bar();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    port.calls.clear();
    QTest::keyClick(&frame, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(runs(port), (std::vector<std::string>{"gui action/zoom", "flags"}));
}

TEST_F(Commands, StatesShowCheckedMixedAndDisabled) {
    give_application(port);
    commands.build_menu_bar();
    // log-y is checked and mixed, while dB Y is only mixed. A mixed state shows as checked with an
    // icon, and state_of reports 2.
    port.checked_names = {"scale/log-x", "scale/log-y"};
    port.mixed_names = {"scale/log-y", "scale/db-y"};
    commands.update_menu(top_menu(frame, "F&igure"));
    const struct {
        int id;
        bool checked;
        bool mixed;
    } cases[] = {
        {10031, true, false},
        {10032, true, true},
        {10033, true, true},
        {10030, false, false},
    };
    for (const auto& c : cases) {
        QAction* a = commands.action(c.id);
        EXPECT_TRUE(a->isEnabled()) << c.id;
        EXPECT_EQ(a->isChecked(), c.checked) << c.id;
        EXPECT_EQ(!a->icon().isNull(), c.mixed) << c.id;
        EXPECT_EQ(commands.state_of(c.id).check, c.mixed ? 2 : c.checked ? 1 : 0) << c.id;
    }
    port.mixed_names.clear();
    commands.update_menu(top_menu(frame, "F&igure"));
    EXPECT_TRUE(commands.action(10032)->icon().isNull()) << "the mark goes with the mix";

    // With the port disabling everything, a Layout item turns off, and the no-op command reports
    // disabled too.
    port.enabled = false;
    commands.update_menu(top_menu(frame, "&Layout"));
    EXPECT_FALSE(commands.action(10153)->isEnabled());
    EXPECT_EQ(commands.state_of(kNothingCommand).enabled, false);
}

TEST_F(Commands, MouseModesAndLayoutsAreExclusiveChoices) {
    commands.build_menu_bar();
    // Mouse modes 10020-10024 (five) and layouts 10150-10160 (eleven) each form an exclusive group
    // of checkable actions.
    const struct { int first, last; } groups[] = {{10020, 10024}, {10150, 10160}};
    for (const auto& g : groups) {
        QActionGroup* group = commands.action(g.first)->actionGroup();
        ASSERT_NE(group, nullptr) << g.first;
        EXPECT_TRUE(group->isExclusive()) << g.first;
        EXPECT_EQ(group->actions().size(), g.last - g.first + 1) << g.first;
        for (int id = g.first; id <= g.last; ++id) {
            EXPECT_EQ(commands.action(id)->actionGroup(), group) << id;
            EXPECT_TRUE(commands.action(id)->isCheckable()) << id;
        }
    }
    EXPECT_EQ(commands.action(10031)->actionGroup(), nullptr) << "Log X is a toggle";

    // The runtime's answer decides; the group keeps one mark.
    port.checked_names = {"action/zoom"};
    // Triggering 10021 asks the runtime, and the zoom answer marks it alone in its group.
    commands.action(10021)->trigger();
    EXPECT_TRUE(commands.action(10021)->isChecked());
    EXPECT_EQ(commands.action(10021)->actionGroup()->checkedAction(), commands.action(10021));
    port.checked_names = {"action/drag"};
    commands.update_toolbar();
    EXPECT_FALSE(commands.action(10021)->isChecked());
    EXPECT_TRUE(commands.action(10023)->isChecked());
    // A free layout whose subplots were moved shows no layout marked.
    port.checked_names = {};
    // Every layout, fixed and free alike, must then be unmarked.
    commands.update_menu(top_menu(frame, "&Layout"));
    for (int id = 10150; id <= 10160; ++id)
        EXPECT_FALSE(commands.action(id)->isChecked()) << id;
}

TEST_F(Commands, WithoutABlockFigureItemsAreDisabledAndTheModeIsManipulate) {
    // Without a block, Manipulate reads as checked and disabled and every other mode or toggle as
    // unchecked, whatever port.checked says. Neither the states nor running Log X call the port.
    port.block = false;
    port.checked = true;
    EXPECT_EQ(commands.state_of(10020).enabled, false);
    EXPECT_EQ(commands.state_of(10020).check, 1);
    EXPECT_EQ(commands.state_of(10021).check, 0);
    EXPECT_EQ(commands.state_of(10031).check, 0);
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(commands.run_command(10031));
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(Commands, ApplicationItemStatesTakeTheClipboardHash) {
    give_application(port);
    commands.build_menu_bar();
    // é is C3 A9 in UTF-8, and its hash is 0x2E = 46. The state call passes the item's position
    // 10, the hash and the text.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00e9"));
    port.calls.clear();
    port.entry_bits = 3;
    // Only Double, the one item directly in Tools, is asked, not Halve in More; with entry_bits 3
    // it shows checked.
    commands.update_menu(top_menu(frame, "Tools"));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"state 10 46 \xC3\xA9"}));
    EXPECT_TRUE(top_menu(frame, "Tools")->actions()[0]->isChecked());

    QGuiApplication::clipboard()->clear();
    port.calls.clear();
    port.plot_bits = 2;
    commands.update_menu(top_menu(frame, "&Plots"));
    // Plots asks -3 first, then each figure's position; the separator between them is not asked.
    EXPECT_EQ(port.calls,
              (std::vector<std::string>{"plot state -3", "plot state 30", "plot state 31"}));
    port.calls.clear();
    commands.update_menu(submenu_of(top_menu(frame, "&Edit"), "Copy As"));
    // An empty clipboard gives hash 0, and its text is recorded as "none" for the export at
    // position 50.
    EXPECT_EQ(port.calls, (std::vector<std::string>{"state 50 0 none"}));
}

TEST_F(Commands, BusyRuntimeShowsCachedStatesAndIsNotEntered) {
    give_application(port);
    QToolBar bar;
    commands.fill_toolbar(&bar);
    commands.build_menu_bar();
    port.checked_names = {"scale/log-x", "action/drag"};
    commands.update_menu(top_menu(frame, "F&igure"));
    commands.update_menu(top_menu(frame, "Tools"));
    commands.update_toolbar();
    ASSERT_TRUE(commands.action(10031)->isChecked());
    ASSERT_TRUE(commands.action(10023)->isChecked());

    // While busy, the port would report everything unchecked and disabled. Updates and runs must
    // leave the cached marks, make no call, and leave the engine-entry count unchanged.
    port.is_busy = true;
    port.checked_names.clear();
    port.enabled = false;
    port.calls.clear();
    const int entries = port.engine_entries;
    commands.update_menu(top_menu(frame, "F&igure"));
    commands.update_menu(top_menu(frame, "Tools"));
    commands.update_toolbar();
    // Runs while busy still report true, though nothing reaches the port.
    EXPECT_TRUE(commands.run_command(10031));
    EXPECT_TRUE(commands.run_command(11200));
    EXPECT_TRUE(commands.action(10031)->isChecked());
    EXPECT_TRUE(commands.action(10031)->isEnabled());
    EXPECT_TRUE(commands.action(10023)->isChecked());
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(port.engine_entries, entries);

    // Once idle, the next update takes the port's current answers.
    port.is_busy = false;
    commands.update_menu(top_menu(frame, "F&igure"));
    EXPECT_FALSE(commands.action(10031)->isChecked());
    EXPECT_FALSE(commands.action(10031)->isEnabled());
}

TEST_F(Commands, CommandsRunByIdAndTheRestGoToTheHandler) {
    give_application(port);
    commands.build_menu_bar();
    std::vector<int> handled;
    int refreshed = 0;
    commands.handler = [&](int id) {
        handled.push_back(id);
        return true;
    };
    commands.refresh = [&] { ++refreshed; };
    // 10153 and 10158 are fixed grids, sent as grid 2 2 and grid 4 4; 10160 goes by its gui name
    // instead.
    const struct {
        int id;
        std::vector<std::string> runs;
    } cases[] = {
        {10022, {"gui action/zoom-x", "flags"}},
        {10031, {"gui scale/log-x", "flags"}},
        {10061, {"gui grid/basic", "flags"}},
        {10083, {"gui scale-sync/xy", "flags"}},
        {10130, {"gui figure-style/centered-labels", "flags"}},
        {10090, {"gui vk/sandbox", "flags"}},
        {10153, {"grid 2 2", "flags"}},
        {10158, {"grid 4 4", "flags"}},
        {10160, {"gui layout/fixed", "flags"}},
        {12000, {"choose -1", "flags"}},
        {12003, {"choose 31", "flags"}},
        {11201, {"run menu 12", "flags"}},
        {kNothingCommand, {}},
        {12001, {}},
        {11250, {}},
    };
    // The first twelve cases reach the port and each is followed by refresh. kNothingCommand,
    // 12001 and 11250 (past the three items) run nothing.
    for (const auto& c : cases) {
        port.calls.clear();
        EXPECT_TRUE(commands.run_command(c.id)) << c.id;
        EXPECT_EQ(runs(port), c.runs) << c.id;
    }
    EXPECT_EQ(refreshed, 12);
    EXPECT_TRUE(handled.empty());

    port.calls.clear();
    // Ids outside the runtime's commands go to the handler alone, with no port call.
    for (int id : {57664, 57634, 10002, 57643, 10213, 59392})
        commands.action(id)->trigger();
    EXPECT_EQ(handled, (std::vector<int>{57664, 57634, 10002, 57643, 10213, 59392}));
    EXPECT_TRUE(runs(port).empty());
    // With no handler set, such an id reports not handled.
    commands.handler = nullptr;
    EXPECT_FALSE(commands.run_command(57607));

    // The items of the application's menus reach the same dispatch.
    port.calls.clear();
    // Triggering the menu's action directly takes the same route as run_command(11202).
    top_menu(frame, "Data")->actions()[0]->trigger();
    EXPECT_EQ(runs(port), (std::vector<std::string>{"run menu 20", "flags"}));
}

TEST_F(Commands, HandlerStatesAreAskedOfTheHandler) {
    // Undo is disabled and View's 59392 is checked; every other id is enabled and unchecked.
    commands.handler_state = [](int id, CommandState* state) {
        state->enabled = id != 57643;
        state->check = id == 59392 ? 1 : 0;
        return true;
    };
    QToolBar bar;
    // Filling the toolbar already applies the handler's states to its actions.
    commands.fill_toolbar(&bar);
    EXPECT_FALSE(commands.action(57643)->isEnabled());
    EXPECT_TRUE(commands.action(57644)->isEnabled());
    commands.build_menu_bar();
    commands.update_menu(top_menu(frame, "&View"));
    EXPECT_TRUE(commands.action(59392)->isChecked());
    EXPECT_FALSE(commands.action(59393)->isChecked());
}

TEST_F(Commands, FailuresShowTheRuntimeTextOrTheirOwn) {
    give_application(port);
    commands.build_menu_bar();
    std::vector<std::string> shown;
    commands.show_message = [&](const QString& text) { shown.push_back(text.toStdString()); };
    // With this menu result and no runtime message, an item shows "Menu error" and a plot choice
    // "Choose Plot error". Once a message is set, that message is shown instead.
    port.menu_result = 10041;
    commands.run_command(11200);
    commands.run_command(12002);
    port.message = "Undefined element \xC3\xA9";
    commands.run_command(11200);
    EXPECT_EQ(shown, (std::vector<std::string>{"Menu error", "Choose Plot error",
                                               "Undefined element \xC3\xA9"}));
}

TEST_F(Commands, PasteAsReadsUnicodeTextAndCopyAsPutsItBack) {
    give_application(port);
    commands.build_menu_bar();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("h\u00e9llo\n\u20ac"));
    port.calls.clear();
    submenu_of(top_menu(frame, "&Edit"), "Paste As")->actions()[0]->trigger();
    // The import receives the clipboard's text as UTF-8 bytes, with its LF kept.
    EXPECT_EQ(runs(port),
              (std::vector<std::string>{"import 40 h\xC3\xA9llo\n\xE2\x82\xAC", "flags"}));

    QGuiApplication::clipboard()->clear();
    port.calls.clear();
    // 11600 is the same Paste As item. With nothing on the clipboard, only the flags call remains.
    commands.run_command(11600);
    EXPECT_EQ(runs(port), (std::vector<std::string>{"flags"})) << "no text: nothing imported";

    port.exported = "a\nb\r\nc \xC3\xA9";
    // 11800 is Copy As's export, and its CRLF and UTF-8 reach the clipboard unchanged.
    commands.run_command(11800);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("a\nb\r\nc \u00e9"));
}

TEST_F(Commands, ContextMenuFollowsTheFigureOptions) {
    give_application(port);
    const struct {
        int32_t options;
        std::vector<std::string> first; // the first items shown, "" for none
    } cases[] = {
        {0, {"&Plots", "--", "&Locked Scale"}},
        {0x1, {"&Locked Scale", "--", "Log &X"}},
        {0x10, {"&Remove", "--", "&Curve"}},
        {0x11, {}},
        {-1, {}},
    };
    // Bit 0x1 drops the Plots submenu from the head and 0x10 leaves only the plot choice. Both
    // together, or -1, give no menu at all.
    for (const auto& c : cases) {
        port.options = c.options;
        QMenu* menu = commands.plot_menu();
        std::vector<std::string> first;
        if (menu != nullptr) {
            for (QAction* a : menu->actions().mid(0, 3))
                first.push_back(a->isSeparator() ? "--"
                                : a->menu()      ? a->menu()->title().toStdString()
                                                 : a->text().toStdString());
        }
        EXPECT_EQ(first, c.first) << "options " << c.options;
    }
    port.options = 0;
    QMenu* menu = commands.plot_menu();
    ASSERT_NE(menu, nullptr);
    std::string whole;
    // Skips the Plots submenu and its separator to dump the figure items that follow.
    dump(menu->actions().mid(2), 0, &whole);
    EXPECT_EQ(whole, "&Locked Scale [10030]\n--\nLog &X [10031]\nLog &Y [10032]\nd&B Y [10033]\n"
                     "--\n&Perspective [10040]\nAutomatic &View\n  &Target [10041]\n"
                     "  &View Point [10042]\n  &Up Vector [10043]\n--\n"
                     "&Options\n  &Frame [10050]\n  &Margin [10051]\n  &Label [10052]\n"
                     "  L&egend [10053]\n"
                     "&Grid\n  &None [10060]\n  &Basic [10061]\n  &Full [10062]\n  --\n"
                     "  &X Grid [10070]\n  &Y Grid [10071]\n  &Z Grid [10072]\n"
                     "S&cale Sync\n  &No [10080]\n  &X Axis [10081]\n  &Y Axis [10082]\n"
                     "  &Both Axes [10083]\n  --\n  &Select Group [10084]\n");
}

TEST_F(Commands, LongItemTextsAreCutBetweenCharactersAt60Bytes) {
    // The 59 x's fill bytes 0-58, and é takes bytes 59 and 60. Cutting at 60 bytes would split é,
    // so it goes whole and the text ends after the x's.
    const std::string long_title = std::string(59, 'x') + "\xC3\xA9" + "tail";
    port.lists[int(List::menus)] = {menu_start("Tools"), entry(long_title.c_str(), 10)};
    commands.build_menu_bar();
    EXPECT_EQ(plain(top_menu(frame, "Tools")->actions()[0]->text()), QString(59, u'x'));
}

// Alt and a letter reach every menu and item of the application's: its
// own '&' where its text has one, else its first letter or digit that the
// menus or items beside it leave free. What the items show stays.
TEST_F(Commands, ApplicationMenusAndItemsTakeAltKeys) {
    port.lists[int(List::menus)] = {menu_start("Plant"), entry("1/(s+1)", 10),
                                    entry("Poles", 11),  entry("Print poles", 12),
                                    entry("-", 13),      entry("Sa&ve && load", 14),
                                    menu_start("&Gain"), entry("Halve", 20)};
    port.lists[int(List::figures)] = {entry("Response", 30)};
    port.lists[int(List::languages)] = {entry("English", 60), entry("\xC3\x89"
                                                                    "cole",
                                                                    61)};
    // Plant's P is held by Plots and its l by Layout, so it takes a; "&Gain" keeps its own mark.
    commands.build_menu_bar();
    // "&Plots" holds P, "&Layout" L.
    EXPECT_EQ(titles(frame),
              (std::vector<std::string>{"&File", "&Edit", "Pl&ant", "&Gain", "&Plots", "F&igure",
                                        "&Layout", "&View", "&Help"}));
    std::string plant;
    dump(top_menu(frame, "Plant")->actions(), 0, &plant);
    // In Plant, "1/(s+1)" takes the digit 1 and Poles takes P, so Print poles moves on to r. "-"
    // has no letter or digit and gets no mark. "Sa&ve && load" keeps its own '&', with "&&" as a
    // literal ampersand.
    EXPECT_EQ(plant, "&1/(s+1) [11200]\n&Poles [11201]\nP&rint poles [11202]\n- [11203]\n"
                     "Sa&ve && load [11204]\n");
    EXPECT_EQ(plain(top_menu(frame, "Plant")->actions()[4]->text()), "Save & load");
    EXPECT_EQ(top_menu(frame, "&Plots")->actions()[2]->text(), "R&esponse") << "R is Remove's";
    QMenu* language = submenu_of(top_menu(frame, "&Edit"), "Language");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->title(), "L&anguage") << "l is Select All's";
    // A letter outside ASCII can take the mark: É comes first and is free.
    EXPECT_EQ(language->actions()[1]->text(), QString::fromUtf8("&\xC3\x89"
                                                                "cole"));

    // The keys open the menus: Alt+A the first of the application's.
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Alt+A opens Plant through the mark it was given, and qWaitFor allows up to five seconds for
    // the popup.
    QTest::keyClick(&frame, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return top_menu(frame, "Plant")->isVisible(); }, 5000));
    // Closes the popup so it does not outlive the test.
    top_menu(frame, "Plant")->close();
}

} // namespace
