// The menus on a real runtime loading a small VK application: the bar it
// builds, rebuilds over its user-interface options, the ids of many items
// and a language, the clipboard's text through an import and an export,
// and the states kept while the runtime is busy.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "shell/commands.h"
#include "shell/runtime_port.h"
#include "tests/shell/qt_app.h"

namespace {

// This host throws away everything the runtime prints, so the test output stays quiet.
struct Quiet : RuntimeHost {
    void print(const char*, size_t) override {}
};

// The real port, made busy on demand, counting the calls that reach the
// runtime's menus.
struct BusyPort : AppRuntimePort {
    using AppRuntimePort::AppRuntimePort;
    // A test sets this to make busy() report true. entered counts every state query that got past
    // the busy check into the runtime.
    bool is_busy = false;
    int entered = 0;
    bool busy() const override { return is_busy; }
    bool gui_enabled(const std::string& name) override {
        ++entered;
        return AppRuntimePort::gui_enabled(name);
    }
    bool gui_checked(const std::string& name, bool* mixed) override {
        ++entered;
        return AppRuntimePort::gui_checked(name, mixed);
    }
    uint8_t entry_state(int32_t position, uint32_t hash, const std::string* text) override {
        ++entered;
        return AppRuntimePort::entry_state(position, hash, text);
    }
};

// The application has two figures, two menus, one import, two exports and two languages. a starts
// at 1 and Double doubles it, so the Value export reads it back as text.
const char* const kApplication = R"(title "Menus"
variable a
variable s
init a = 1
figure "Curve"
draw plot(1:3)
figure "Table"
draw plot(3:-1:1)
beginmenu "Tools"
menu "Double" a = 2 * a
endmenu
beginmenu "Data"
menu "One" a = 1
endmenu
import "Text" s = _xdata
export "Text" _xdata = s
export "Value" _xdata = sprintf('%g', a)
beginlanguage "English;en"
title "Menus"
endlanguage
beginlanguage "Deutsch;de"
title "Menus"
endlanguage
)";

// Writes the application to a temporary file named after the running test and starts a runtime
// that prints to the quiet host. It loads the file only if the runtime reported status 0. The busy
// port and the commands are built either way, and messages collects every failure text.
struct App {
    explicit App(const std::string& text) {
        const std::string path = ::testing::TempDir() + "menus_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".vk";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before load_vk opens the file.
        std::ofstream(path) << text;
        AppRuntime::Options options;
        options.host = &host;
        runtime = std::make_unique<AppRuntime>(options);
        status = runtime->status();
        if (status == 0) status = runtime->load_vk(path);
        port = std::make_unique<BusyPort>(*runtime);
        commands = std::make_unique<FigureCommands>(*port, &frame);
        commands->show_message = [this](const QString& text) { messages.push_back(text); };
    }

    // Items by their texts as shown, without the '&' of their Alt key.
    static bool shows(const QString& text, const char* wanted) {
        // Matches either the exact text or the text with every '&' removed, so "Tools" finds
        // "&Tools".
        return text == QLatin1String(wanted) || QString(text).remove(u'&') == QLatin1String(wanted);
    }
    QMenu* top(const char* title) const {
        for (QAction* a : frame.menuBar()->actions())
            if (a->menu() && shows(a->menu()->title(), title)) return a->menu();
        return nullptr;
    }
    QAction* item(QMenu* menu, const char* text) const {
        for (QAction* a : menu->actions())
            if (shows(a->text(), text)) return a;
        return nullptr;
    }
    QMenu* edit_submenu(const char* title) const {
        for (QAction* a : top("&Edit")->actions())
            if (a->menu() && shows(a->menu()->title(), title)) return a->menu();
        return nullptr;
    }
    // The text the export "Value" puts on the clipboard.
    std::string value() {
        // Triggers the Value export, which writes sprintf('%g', a) to the clipboard, then reads
        // the clipboard back.
        item(edit_submenu("Copy As"), "Value")->trigger();
        return QGuiApplication::clipboard()->text().toStdString();
    }

    // Members are destroyed in reverse order. So commands goes before the port it uses, the port
    // before the runtime it wraps, and the frame and host last.
    Quiet host;
    QMainWindow frame;
    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<BusyPort> port;
    std::unique_ptr<FigureCommands> commands;
    std::vector<QString> messages;
    int status = 0;
};

// Dereferences each bar action's menu, so every action on the bar must carry one.
std::vector<std::string> titles(const QMainWindow& frame) {
    std::vector<std::string> out;
    for (QAction* a : frame.menuBar()->actions())
        out.push_back(a->menu()->title().toStdString());
    return out;
}

// Flattens the bar into one string: a submenu as "(title items)" and an item as "text=data ". A
// rebuild that changes any text or id therefore changes the string.
void dump(const QList<QAction*>& actions, std::string* out) {
    for (QAction* a : actions) {
        if (a->menu() != nullptr) {
            *out += '(';
            *out += a->menu()->title().toStdString();
            *out += ' ';
            dump(a->menu()->actions(), out);
            *out += ")";
        } else {
            *out += a->text().toStdString();
            *out += '=';
            *out += a->data().toString().toStdString();
            *out += ' ';
        }
    }
}

std::string dump_bar(const QMainWindow& frame) {
    std::string out;
    dump(frame.menuBar()->actions(), &out);
    return out;
}

std::vector<std::string> texts(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions())
        out.push_back(a->isSeparator() ? "--" : a->text().toStdString());
    return out;
}

TEST(CommandsOnRuntime, ApplicationMenusJoinTheBar) {
    App app(kApplication);
    ASSERT_EQ(app.status, 0);
    app.commands->build_menu_bar();
    // The application's menus sit between Edit and Plots, in the order the file declares them.
    EXPECT_EQ(titles(app.frame),
              (std::vector<std::string>{"&File", "&Edit", "&Tools", "&Data", "&Plots", "F&igure",
                                        "&Layout", "&View", "&Help"}));
    // Plots opens with Remove and a separator, followed by one item per figure.
    EXPECT_EQ(texts(app.top("&Plots")),
              (std::vector<std::string>{"&Remove", "--", "&Curve", "&Table"}));
    EXPECT_EQ(texts(app.edit_submenu("Copy As")), (std::vector<std::string>{"&Text", "&Value"}));
    EXPECT_EQ(texts(app.edit_submenu("Paste As")), (std::vector<std::string>{"&Text"}));
    EXPECT_EQ(texts(app.edit_submenu("Language")),
              (std::vector<std::string>{"&English", "&Deutsch"}));
}

TEST(CommandsOnRuntime, ItemsRunTheApplicationAndTextsMakeTheRoundTrip) {
    App app(kApplication);
    ASSERT_EQ(app.status, 0);
    app.commands->build_menu_bar();
    int refreshed = 0, updated = 0;
    app.commands->refresh = [&] { ++refreshed; };
    app.commands->update_views = [&] { ++updated; };
    // init sets a to 1, and the two Doubles make it 2 and then 4.
    EXPECT_EQ(app.value(), "1");
    app.item(app.top("Tools"), "Double")->trigger();
    app.item(app.top("Tools"), "Double")->trigger();
    EXPECT_EQ(app.value(), "4");

    const QString text = QString::fromUtf8("h\u00e9llo\n\u20ac \U0001F600\r\nend");
    QGuiApplication::clipboard()->setText(text);
    // Paste As imports the clipboard into s. The clipboard is then cleared, so the text read later
    // can only come from the Text export of s.
    app.item(app.edit_submenu("Paste As"), "Text")->trigger();
    QGuiApplication::clipboard()->clear();
    app.item(app.edit_submenu("Copy As"), "Text")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(refreshed, 3) << "two menu entries and an import";
    // value() ran Copy As twice and the Text export once, which makes three Copy As runs in all.
    EXPECT_EQ(updated, 3) << "Copy As, which leaves nothing to save";
}

TEST(CommandsOnRuntime, RebuildsOverTheOptionsGiveTheSameBar) {
    const struct {
        const char* statement;
        std::vector<std::string> titles;
    } cases[] = {
        {"",
         {"&File", "&Edit", "&Tools", "&Data", "&Plots", "F&igure", "&Layout", "&View", "&Help"}},
        {"userinterface noplotchoice\n",
         {"&File", "&Edit", "&Tools", "&Data", "F&igure", "&View", "&Help"}},
        {"userinterface noappmenus, plotchoice\n", {"&Tools", "&Data", "&Plots", "&Layout"}},
        {"userinterface noappmenus\n", {"&Tools", "&Data"}},
    };
    for (const auto& c : cases) {
        // Each statement is prefixed to the same application. noplotchoice drops Plots and Layout;
        // noappmenus drops the standard menus and keeps only the application's; plotchoice brings
        // Plots and Layout back.
        App app(std::string(c.statement) + kApplication);
        ASSERT_EQ(app.status, 0) << c.statement;
        app.commands->build_menu_bar();
        EXPECT_EQ(titles(app.frame), c.titles) << c.statement;
        const std::string first = dump_bar(app.frame);
        for (int k = 0; k < 2; ++k) {
            // Two rebuilds in a row must reproduce the first bar exactly, texts and ids alike.
            app.commands->rebuild_menus(false);
            EXPECT_EQ(dump_bar(app.frame), first) << c.statement << " rebuild " << k;
        }
    }
}

TEST(CommandsOnRuntime, ManyItemsAndALanguageKeepDistinctIds) {
    std::string text = "variable a\ninit a = 0\n";
    // There are 230 menu statements, more than the 200 items that get ids.
    for (int k = 0; k < 230; ++k)
        text += "menu \"Item " + std::to_string(k) + "\" a = " + std::to_string(k) + "\n";
    text += "export \"Value\" _xdata = sprintf('%g', a)\n"
            "beginlanguage \"English;en\"\ntitle \"E\"\nendlanguage\n"
            "beginlanguage \"Deutsch;de\"\ntitle \"D\"\nendlanguage\n";
    App app(text);
    ASSERT_EQ(app.status, 0);
    app.commands->build_menu_bar();
    std::set<int> ids;
    int menu_items = 0;
    for (const AppMenuEntry& e : app.commands->app_entries()) {
        EXPECT_TRUE(ids.insert(e.id).second) << "id " << e.id << " twice";
        menu_items += e.kind == AppMenuEntry::menu ? 1 : 0;
    }
    EXPECT_EQ(menu_items, 200);
    EXPECT_EQ(app.commands->action(11399), nullptr) << "items live in their menus";
    // 11399 is 11200 plus 199, the last item, and it sets a to 199.
    ASSERT_TRUE(app.commands->run_command(11399));
    EXPECT_EQ(app.value(), "199");

    // Languages start at 11400, so 11401 is Deutsch; choosing it checks it and unchecks English.
    ASSERT_TRUE(app.commands->run_command(11401));
    EXPECT_EQ(app.commands->state_of(11401).check, 1);
    EXPECT_EQ(app.commands->state_of(11400).check, 0);
    EXPECT_EQ(app.value(), "199") << "the language ran no menu entry";
}

TEST(CommandsOnRuntime, FigureStatesFollowTheRuntimeAndWaitWhileItIsBusy) {
    App app(kApplication);
    ASSERT_EQ(app.status, 0);
    app.commands->build_menu_bar();
    QMenu* figure = app.top("F&igure");
    // Runs mode 10023, so its mark is on and Manipulate's (10020) is off before the runtime turns
    // busy.
    app.commands->run_command(10023);
    app.commands->update_menu(figure);
    EXPECT_TRUE(app.commands->action(10023)->isChecked());
    EXPECT_FALSE(app.commands->action(10020)->isChecked());
    const bool log_x = app.commands->action(10031)->isChecked();

    app.port->is_busy = true;
    app.port->entered = 0;
    // While busy, the runtime itself still changes its zoom mode and log-x scale. The menu and
    // toolbar updates must not ask it, so the marks stay as cached.
    ASSERT_EQ(app.runtime->gui_command("action/zoom"), 0);
    ASSERT_EQ(app.runtime->gui_command("scale/log-x"), 0);
    app.commands->update_menu(figure);
    app.commands->update_menu(app.top("Tools"));
    app.commands->update_toolbar();
    EXPECT_EQ(app.port->entered, 0);
    EXPECT_TRUE(app.commands->action(10023)->isChecked());
    EXPECT_EQ(app.commands->action(10031)->isChecked(), log_x);

    app.port->is_busy = false;
    // Once the runtime is free again, the update asks it and shows zoom, 10021, in place of 10023.
    app.commands->update_menu(figure);
    EXPECT_TRUE(app.commands->action(10021)->isChecked());
    EXPECT_FALSE(app.commands->action(10023)->isChecked());
    EXPECT_GT(app.port->entered, 0);
}

} // namespace
