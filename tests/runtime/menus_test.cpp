// The menu lists of compiled VK files (goldens with and without the
// caller's submenu and menu-start bytes), the state cache that `_menuFlags`
// fills, its slots and its guard bytes, and the plot choice.
#include "runtime/menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/context_fields.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/import_export.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Counts the runs of `_menuFlags` whose clauses call it; answers 1.
int g_flag_calls = 0;
// Compiles small VK texts into instances of a test block and checks how menu, import, export,
// language and figure entries are listed, how their enable and checkmark states are computed and
// cached, and how the handlers behind them run. flag_calls is bound as flagcalls through
// kCountingTable, so a clause that calls it bumps g_flag_calls and shows whether _menuFlags ran or
// the cache answered. The Menus fixture must have load run first, since id and header stay -1
// until then. Its helpers find records by kind in the instance's word array and read or write
// variables through the variable store.
int flag_calls(EngineContext* ctx, int, int, uintptr_t) {
    ++g_flag_calls;
    return push_real(ctx, 1);
}
// A table closed by a value-initialized record; its second record binds the script name flagcalls
// to flag_calls.
const BuiltinRecord kCountingTable[] = {
    {nullptr, 0, 0, "!menutest", 0, 0, 0, 0},
    {handler_address(flag_calls), 0, 0, "flagcalls", 0, 0, 1, 1},
    BuiltinRecord{},
};

struct Menus : BlockHost {
    int32_t id = -1;
    int32_t header = -1;

    // Each ASSERT here returns from load only, not from the calling test, so a failed load shows
    // as a failure while the test's later checks still run on a partial setup.
    void load(const std::string& text) {
        ASSERT_EQ(start(4 << 20, kRuntimeLibraryTable, kCountingTable), 0);
        ASSERT_EQ(compile_vk_file(block, text.data(), int64_t(text.size()), &id, "m.vk"), 0);
        ASSERT_EQ(find_instance_header(block, id, &header), 0);
        ASSERT_EQ(run_init_handlers(&block, id), 0);
    }
    InstanceRecord* record() { return find_instance_record(block, id); }

    // The items of a list: "+Title" a menu start, ">Title" a submenu, "<"
    // its end, "-" a separator, else an entry's title.
    std::string list(int32_t which, bool submenus, bool starts) {
        std::string out;
        bool any = false;
        int32_t p = -1, n = 0;
        const char* title = nullptr;
        uint8_t sub = 0, start_byte = 0;
        int st;
        // p starts at -1 and each call moves it to the next item; a null submenu or start pointer
        // asks for the list without those bytes, which changes the items themselves and not only
        // their markers, as the goldens show.
        while ((st = enumerate_menu(block, id, which, &p, &title, &n, submenus ? &sub : nullptr,
                                    starts ? &start_byte : nullptr)) == 0) {
            if (any) out += '|';
            any = true;
            if (start_byte) out += '+';
            if (sub) out += title ? ">" : "<";
            if (!title && !sub) out += '-';
            if (title) out.append(title, size_t(n));
        }
        // The end of the list is reported as ST_VK_UNDEFINED_ELEMENT, not as an empty item.
        EXPECT_EQ(st, ST_VK_UNDEFINED_ELEMENT);
        return out;
    }

    // The position of the n-th record of a kind.
    int32_t position(int32_t kind, int n = 0) {
        int32_t p = header;
        const int32_t* w = words(block);
        // Each record starts with its kind and its length in words: the first step skips the
        // header record, and the walk stops at a record whose first word is 1 or at record_fill.
        // The result is relative to header, the form the enumeration hands back in p.
        for (p += w[p + 1]; p < block->record_fill && w[p] != 1; p += w[p + 1])
            if (w[p] == kind && n-- == 0) return p - header;
        return -1;
    }

    // The value of a real scalar variable at the current level; NaN when it
    // has none.
    double get(const char* name) {
        int32_t code = -1, cells = 0;
        find_var_name(name, block_region(block, 3), -1, &code);
        const uint8_t* data = nullptr;
        // A failing lookup or an empty slot gives NaN.
        if (var_store_get(id, block_region(block, 4), 0, code, &cells, &data) != 0 || !data)
            return std::nan("");
        EngineContext* ctx = block_engine(block);
        double x = std::nan("");
        // The stored bytes form a value record: pushing it and popping a real scalar converts it,
        // and a failed push leaves NaN.
        if (push_value_record(ctx, data) == 0) pop_real_scalar(ctx, &x);
        return x;
    }
    int32_t levels() {
        int32_t n = 0, current = 0;
        var_store_levels(block_region(block, 4), id, &n, &current);
        // Only the current level is returned; the count n is dropped.
        return current;
    }

    void set(const char* name, double v) {
        int32_t code = -1;
        ASSERT_EQ(find_var_name(name, block_region(block, 3), -1, &code), 0);
        EngineContext* ctx = block_engine(block);
        ASSERT_EQ(push_real(ctx, v), 0);
        int32_t units = 0;
        // Sizes the pushed value so var_store_set can reserve that many units at level -1 before
        // value_to_record fills them.
        value_record_size(ctx, 0, &units);
        uint8_t* data = nullptr;
        ASSERT_EQ(var_store_set(block_region(block, 4), id, -1, code, units, &data), 0);
        value_to_record(ctx, 0, data);
        // Popping leaves the engine stack as it was before set.
        pop_top(ctx);
        // Marks the variables as changed so the next state query reruns _menuFlags instead of
        // answering from the cache.
        record()->flags |= VARS_CHANGED;
    }

    uint8_t state(int32_t kind, int n = 0, uint32_t hash = 0) {
        // hash is handed to menu_entry_state as the clipboard hash; a hash that differs from the
        // last one also forces a rerun.
        return menu_entry_state(&block, id, position(kind, n), hash, nullptr, 0);
    }
};

TEST(Menus, EnumerationGoldens) {
    struct Case {
        const char* text;
        int32_t list;
        const char* both;     // submenu and menu-start bytes
        const char* starts;   // menu-start byte only
        const char* submenus; // submenu byte only
        const char* neither;
    };
    const char* loose = "separator\nmenu \"One\" disp(1)\nseparator\nseparator\n"
                        "menu \"Two\" disp(2)\nseparator\n";
    const char* menus = "beginmenu \"File\"\nseparator\nmenu \"Open\" disp(1)\n"
                        "beginsubmenu \"Empty\"\nendsubmenu\nbeginsubmenu \"Recent\"\n"
                        "menu \"r1\" disp(2)\nendsubmenu\nseparator\nendmenu\n"
                        "beginmenu \"Edit\"\nmenu \"Undo\" disp(3)\nendmenu\n";
    const char* languages = "beginlanguage \"English;en\"\nbeginlanguage \"Deutsch;de\"\n"
                            "menu \"Hallo\" disp(1)\nendlanguage\nbeginlanguage \"Anglais;en\"\n"
                            "menu \"Hello\" disp(2)\nendlanguage\nmenu \"Always\" disp(3)\n";
    const char* loose_submenu = "beginsubmenu \"S\"\nmenu \"s1\" disp(1)\nendsubmenu\n"
                                "menu \"m\" disp(2)\n";
    const char* plots = "figure \"A\"\ndraw disp(1)\nfigure \"B\"\n";
    const char* imports = "import \"\" disp(1)\nimport \"Paste\" disp(2)\nimport \"\" disp(3)\n"
                          "export \"Copy\" disp(4)\n";
    // Loose entries get a +Settings menu start when start bytes are asked for; runs of separators
    // collapse and ones at either end drop, so loose gives One|-|Two. Without submenu bytes a
    // submenu's start and end each become a separator before collapsing, so Open|>Recent|r1|<
    // gives Open|-|r1; without start bytes a menu start becomes a separator the same way. An empty
    // submenu never shows, only Hello survives of the language blocks, and untitled imports show
    // as empty items.
    const Case cases[] = {
        {loose, 0, "+Settings|One|-|Two", "+Settings|One|-|Two", "One|-|Two", "One|-|Two"},
        {menus, 0, "+File|Open|>Recent|r1|<|+Edit|Undo", "+File|Open|-|r1|+Edit|Undo",
         "Open|>Recent|r1|<|-|Undo", "Open|-|r1|-|Undo"},
        {languages, 0, "+Settings|Hello|Always", "+Settings|Hello|Always", "Hello|Always",
         "Hello|Always"},
        {loose_submenu, 0, "+Settings|>S|s1|<|m", "+Settings|s1|-|m", ">S|s1|<|m", "s1|-|m"},
        {plots, 1, "A|B", "A|B", "A|B", "A|B"},
        {imports, 2, "|Paste", "|Paste", "|Paste", "|Paste"},
        {imports, 3, "|Paste|", "|Paste|", "|Paste|", "|Paste|"},
        {imports, 4, "Copy", "Copy", "Copy", "Copy"},
    };
    // A fresh fixture per case, since load starts a new block.
    for (const Case& c : cases) {
        Menus t;
        t.load(c.text);
        EXPECT_EQ(t.list(c.list, true, true), c.both) << c.text;
        EXPECT_EQ(t.list(c.list, false, true), c.starts) << c.text;
        EXPECT_EQ(t.list(c.list, true, false), c.submenus) << c.text;
        EXPECT_EQ(t.list(c.list, false, false), c.neither) << c.text;
    }
}

TEST(Menus, EnumerationRefusals) {
    Menus t;
    t.load("menu \"One\" disp(1)\n");
    int32_t p = -1, n;
    const char* title;
    // List 5 is refused outright, and an unknown id gets its own status.
    EXPECT_EQ(enumerate_menu(t.block, t.id, 5, &p, &title, &n, nullptr, nullptr), ST_ILLEGAL);
    EXPECT_EQ(enumerate_menu(t.block, t.id + 7, 0, &p, &title, &n, nullptr, nullptr),
              ST_VK_NO_INSTANCE);
    ASSERT_EQ(enumerate_menu(t.block, t.id, 0, &p, &title, &n, nullptr, nullptr), 0);
    // The first item sits at the first kind-24 record as position counts it.
    EXPECT_EQ(p, t.position(24));
    bool uses = true;
    p = -1;
    // uses tells whether the entry assigns _param, which this one does not; the second call runs
    // off the end.
    ASSERT_EQ(next_list_entry(t.block, t.id, 0, &p, &uses), 0);
    EXPECT_FALSE(uses);
    EXPECT_EQ(next_list_entry(t.block, t.id, 0, &p, &uses), ST_VK_UNDEFINED_ELEMENT);
}

TEST(Menus, StatesFromMenuFlags) {
    Menus t;
    t.load("variable a, b\nmenu \"One\" a = 1\n"
           "menu \"Two\" _enable(a > 0) _checkmark(b == 1) a = 2\n"
           "menu \"Three\" _checkmark(flagcalls()) a = 3\n"
           "import \"In\" _enable(b > 1) a = 4\nexport \"Out\" disp(a)\n");
    t.set("a", 1);
    t.set("b", 1);
    g_flag_calls = 0;
    // The first query runs _menuFlags for every clause at once, so Three's flagcalls runs here
    // though entry One was asked for, and the later queries read the cache.
    EXPECT_EQ(t.state(24, 0), kEntryEnabled);
    EXPECT_EQ(g_flag_calls, 1);
    EXPECT_EQ(t.state(24, 1), kEntryEnabled | kEntryChecked);
    EXPECT_EQ(t.state(24, 2), kEntryEnabled | kEntryChecked);
    EXPECT_EQ(t.state(19), 0);
    EXPECT_EQ(t.state(20), kEntryEnabled);
    EXPECT_EQ(g_flag_calls, 1) << "answered from the cache";
    // A query that runs _menuFlags clears VARS_CHANGED and sets REPAINT.
    EXPECT_EQ(t.record()->flags & VARS_CHANGED, 0u);
    EXPECT_NE(t.record()->flags & REPAINT, 0u);

    t.set("a", 0);
    t.set("b", 2);
    // a = 0 disables Two and b = 2 enables the import, both seen only because set marked the
    // variables changed.
    EXPECT_EQ(t.state(24, 1), 0);
    EXPECT_EQ(t.state(19), kEntryEnabled);
    EXPECT_EQ(g_flag_calls, 2) << "VARS_CHANGED runs it again";
    EXPECT_EQ(t.state(24, 1, 99), 0);
    EXPECT_EQ(g_flag_calls, 3) << "so does another clipboard hash";
    EXPECT_EQ(t.state(24, 1, 99), 0);
    EXPECT_EQ(g_flag_calls, 3);
    // The run leaves no instance current in the environment.
    EXPECT_EQ(t.block->environment.instance_id, -1);
}

TEST(Menus, FailingMenuFlagsKeepsTheCache) {
    Menus t;
    t.load("variable a\nmenu \"One\" _enable(flagcalls() && a(3) > 0) _checkmark(1) a = 1\n");
    InstanceRecord* r = t.record();
    // 0xEE fills the cache so any byte the failed run wrote would show.
    std::memset(r->menu_state, 0xEE, sizeof r->menu_state);
    t.set("a", 1);
    g_flag_calls = 0;
    // The clause indexes a(3) on a scalar and fails; the query still answers kEntryEnabled.
    EXPECT_EQ(t.state(24), kEntryEnabled);
    EXPECT_EQ(t.state(24), kEntryEnabled);
    EXPECT_EQ(g_flag_calls, 2) << "each query tries again";
    // Byte 4 is the first menu byte of the cache, as the range checks in the import test show.
    EXPECT_EQ(r->menu_state[4], 0xEE) << "the cache stays";
    EXPECT_FALSE(t.errors.empty());
    // The engine's error location is cleared after the failure.
    EXPECT_EQ(block_engine(t.block)->location.kind, 0u);
    EXPECT_EQ(run(t.block, "assert(true)"), 0) << "the engine runs on";
}

TEST(Menus, ParamEntriesNeedOneSelectedSubplot) {
    Menus t;
    t.load("variable a\nmenu \"Set\" _param = 1\nmenu \"Plain\" _enable(1) a = 1\n"
           "export \"Out\" _param = 2\n");
    InstanceRecord* r = t.record();
    r->grid_rows = 2;
    r->grid_columns = 2;
    struct Case {
        int32_t selection;
        uint8_t param_entry;
    };
    // Bit k of selection is subplot k: 0x6 selects subplots 1 and 2, 0x4 only subplot 2. Entries
    // that assign _param, menu or export alike, are enabled only with exactly one selected, while
    // the plain entry stays enabled.
    for (const Case c : {Case{0, 0}, Case{0x6, 0}, Case{0x4, kEntryEnabled}}) {
        r->selection = c.selection;
        // Set each round, else the cache would answer with the previous selection's states.
        r->flags |= VARS_CHANGED;
        EXPECT_EQ(t.state(24, 0), c.param_entry) << c.selection;
        EXPECT_EQ(t.state(24, 1), kEntryEnabled) << c.selection;
        EXPECT_EQ(t.state(20), c.param_entry) << c.selection;
    }
    int32_t p = -1;
    bool uses = false;
    // Set assigns _param and the next entry, Plain, does not.
    ASSERT_EQ(next_list_entry(t.block, t.id, 0, &p, &uses), 0);
    EXPECT_TRUE(uses);
    ASSERT_EQ(next_list_entry(t.block, t.id, 0, &p, &uses), 0);
    EXPECT_FALSE(uses);
}

TEST(Menus, ImportSlotsStayInTheCache) {
    // An untitled import first takes slot 0; alternatives after a titled
    // entry share its slot. Nothing outside the import array changes.
    Menus t;
    t.load("variable a\nimport \"\" _enable(a == 1) a = 1\nimport \"Paste\" _enable(a == 2) a = 2\n"
           "import \"\" _enable(a == 3) a = 3\nimport \"Other\" _enable(0) a = 4\n");
    InstanceRecord* r = t.record();
    std::memset(r->menu_state, 0xEE, sizeof r->menu_state);
    const uint8_t init_failed = r->init_failed;
    struct Case {
        double a;
        uint8_t first, paste, alternative;
    };
    // With a = 2 or 3 the Paste entry and the untitled alternative after it read one shared slot,
    // so both show 1 whichever of the two clauses holds; the untitled import before Paste has its
    // own slot, and Other's _enable(0) keeps it at 0.
    for (const Case c : {Case{1, 1, 0, 0}, Case{2, 0, 1, 1}, Case{3, 0, 1, 1}, Case{4, 0, 0, 0}}) {
        t.set("a", c.a);
        EXPECT_EQ(t.state(19, 0), c.first) << c.a;
        EXPECT_EQ(t.state(19, 1), c.paste) << c.a;
        EXPECT_EQ(t.state(19, 2), c.alternative) << c.a;
        EXPECT_EQ(t.state(19, 3), 0) << c.a;
    }
    // Bytes from 4 hold the menu entries and from 4 + 3 * kMenuStateEntries the tail; the import
    // states must stay between them.
    for (int k = 4; k < 4 + kMenuStateEntries; ++k)
        EXPECT_EQ(r->menu_state[k], 0xEE) << "menu byte " << k;
    for (size_t k = 4 + 3 * kMenuStateEntries; k < sizeof r->menu_state; ++k)
        EXPECT_EQ(r->menu_state[k], 0xEE) << "tail byte " << k;
    // Import states must not spill into init_failed either.
    EXPECT_EQ(r->init_failed, init_failed);
}

TEST(Menus, LanguageEntriesAndOtherPositions) {
    Menus t;
    t.load("beginlanguage \"English;en\"\nbeginlanguage \"Deutsch;de\"\nendlanguage\n"
           "figure \"F\"\n");
    // The first language entry comes back checked, the second only enabled.
    EXPECT_EQ(t.state(16, 0), kEntryEnabled | kEntryChecked);
    EXPECT_EQ(t.state(16, 1), kEntryEnabled);
    EXPECT_EQ(t.state(29), kEntryEnabled);
    // An unknown id gives 0.
    EXPECT_EQ(menu_entry_state(&t.block, t.id + 5, 0, 0, nullptr, 0), 0);
}

TEST(Menus, PlotChoiceAndSingleSelection) {
    Menus t;
    t.load("figure \"A\"\nfigure \"B\"\n");
    InstanceRecord* r = t.record();
    const int32_t a = t.position(29, 0), b = t.position(29, 1);
    struct Case {
        int32_t rows, columns, selection;
        uint8_t free_layout;
        int32_t shown_in_1; // figure entry of subplot 1
        int32_t single;
        uint8_t a, b;
    };
    // single is -1 unless exactly one subplot counts, and 0x1 << 5 selects a subplot outside the 2
    // x 2 grid. The values for A and B follow the figure entry of the single subplot: with 0x2,
    // subplot 1 shows B, so b is 3 and a is 1; with no single subplot both are 1, except a 2 x 2
    // grid with nothing selected, which gives 0.
    const Case cases[] = {
        {1, 1, 0, 0, a, 0, 3, 1},         // a 1 x 1 grid: subplot 0 shows A
        {2, 2, 0, 0, a, -1, 0, 0},        // nothing selected
        {2, 2, 0x2, 0, b, 1, 1, 3},       // subplot 1 shows B
        {2, 2, 0x3, 0, b, -1, 1, 1},      // two selected: enabled, none checked
        {3, 1, 0, 1, b, -1, 1, 1},        // free layout with room
        {3, 1, 0x2, 1, b, 1, 1, 3},       // free layout, one selected
        {2, 2, 0x1 << 5, 0, b, -1, 1, 1}, // a bit outside the grid
    };
    for (const Case& c : cases) {
        r->grid_rows = c.rows;
        r->grid_columns = c.columns;
        r->selection = c.selection;
        r->free_layout = c.free_layout;
        r->subplots[0].figure_entry_pos = a;
        r->subplots[1].figure_entry_pos = c.shown_in_1;
        EXPECT_EQ(single_selected_subplot(t.block, t.id), c.single) << c.rows << c.selection;
        EXPECT_EQ(plot_choice_state(t.block, t.id, a), c.a) << c.rows << c.selection;
        EXPECT_EQ(plot_choice_state(t.block, t.id, b), c.b) << c.rows << c.selection;
    }
    r->free_layout = 1;
    r->selection = 0;
    // An unknown position or id gives 0, and single_selected_subplot gives -1 for an unknown id.
    EXPECT_EQ(plot_choice_state(t.block, t.id, -2), 0);
    EXPECT_EQ(plot_choice_state(t.block, t.id + 3, a), 0);
    EXPECT_EQ(single_selected_subplot(t.block, t.id + 3), -1);
}

TEST(Menus, EachInstanceRunsItsOwnMenuFlags) {
    Menus t;
    t.load("menu \"One\" _enable(0) disp(1)\n");
    const int32_t first = t.id;
    const std::string other = "menu \"One\" _checkmark(1) disp(1)\n";
    // Compiling a second file into the same block gives it its own id; its variable store is reset
    // before its clause runs.
    ASSERT_EQ(compile_vk_file(t.block, other.data(), int64_t(other.size()), &t.id, "n.vk"), 0);
    ASSERT_EQ(find_instance_header(t.block, t.id, &t.header), 0);
    ASSERT_EQ(var_store_reset(t.id, block_region(t.block, 4)), 0);
    EXPECT_EQ(t.state(24), kEntryEnabled | kEntryChecked);
    t.id = first;
    ASSERT_EQ(find_instance_header(t.block, t.id, &t.header), 0);
    // The first instance still answers from its own _enable(0), not from the other's clause.
    EXPECT_EQ(t.state(24), 0);
}

TEST(Menus, MenuHandlersRunInAnUndoStep) {
    Menus t;
    t.load("variable a\nmenu \"Double\" a = 2 * a\nmenu \"Fail\" a = fail(a)\n"
           "menu \"Stop\" a = stop()\nfunctions {@\nfunction y = stop()\n  cancel;\n  y = 0;\n"
           "function y = fail(x)\n  y = x;\n  error('no');\n@}\n");
    t.set("a", 3);
    // a = 3 doubles to 6, and the variable store is back at one level after the handler's step.
    ASSERT_EQ(run_menu_handler(&t.block, t.id, t.position(24, 0)), 0);
    EXPECT_EQ(t.get("a"), 6);
    EXPECT_EQ(t.levels(), 1);
    // error('no') makes the run fail and adds a message carrying "in menu handler".
    EXPECT_NE(run_menu_handler(&t.block, t.id, t.position(24, 1)), 0);
    EXPECT_EQ(t.get("a"), 6) << "the failing handler's level is dropped";
    EXPECT_EQ(t.levels(), 1);
    EXPECT_NE(t.errors.find("in menu handler"), std::string::npos) << t.errors;
    EXPECT_EQ(run_menu_handler(&t.block, t.id, t.position(24, 2)), 0) << "cancel stops quietly";
    EXPECT_EQ(t.get("a"), 6);
    t.block->handler_running = 1;
    EXPECT_EQ(run_menu_handler(&t.block, t.id, t.position(24, 0)), 0) << "402 counts as done";
    t.block->handler_running = 0;
    EXPECT_EQ(t.get("a"), 6);
    EXPECT_EQ(t.levels(), 1);
    // Position 1 is no entry, and an unknown id gets its own status.
    EXPECT_EQ(run_menu_handler(&t.block, t.id, 1), ST_VK_UNDEFINED_ELEMENT);
    EXPECT_EQ(run_menu_handler(&t.block, t.id + 9, t.position(24, 0)), ST_VK_NO_INSTANCE);
}

TEST(Menus, StatesWhileAHandlerRunsComeFromTheCache) {
    // A shell pumps its events while a long handler runs: a state asked for
    // from the progress callback must not touch the engine.
    Menus t;
    t.load("variable a, n\nmenu \"Count\" _enable(flagcalls() > 0 && a > 0) n = slow()\n"
           "functions {@\nfunction y = slow()\n  y = 0;\n  for k = 1:300000\n    y = y + 1;\n"
           "  end\n@}\n");
    t.set("a", 1);
    g_flag_calls = 0;
    ASSERT_EQ(t.state(24), kEntryEnabled);
    ASSERT_EQ(g_flag_calls, 1);
    struct Pump {
        Menus* t;
        double now = 0;
        int calls = 0;
        uint8_t state = 0xFF;
    } pump{&t};
    HostCallbacks& cb = t.block->callbacks;
    // Each clock read moves time on by 0.25, so the progress callback fires during the loop; a
    // reset sets it back to 0.
    cb.host_clock = [](void*, int, int reset, uintptr_t arg) {
        auto* p = reinterpret_cast<Pump*>(arg);
        return reset ? (p->now = 0) : (p->now += 0.25);
    };
    cb.clock_context = reinterpret_cast<uintptr_t>(&pump);
    cb.progress_callback = [](int flag, double, double, void* context) {
        auto* p = static_cast<Pump*>(context);
        // Only flag 1 is handled; each such call asks for the entry's state mid-run.
        if (flag != 1) return;
        ++p->calls;
        p->state = p->t->state(24);
    };
    cb.progress_context = &pump;
    // VARS_CHANGED is set before the run, yet the queries made during it still do not run
    // _menuFlags.
    t.record()->flags |= VARS_CHANGED;
    ASSERT_EQ(run_menu_handler(&t.block, t.id, t.position(24)), 0);
    EXPECT_GT(pump.calls, 0);
    EXPECT_EQ(pump.state, kEntryEnabled);
    EXPECT_EQ(g_flag_calls, 1) << "no _menuFlags while the handler ran";
    EXPECT_EQ(t.get("n"), 300000) << "the handler finished";
}

TEST(Menus, ImportAlternativesByType) {
    Menus t;
    t.load("variable which\n"
           "import \"Paste\" _enable(strcmp(_xdatatype, 'text')) which = 1\n"
           "import \"\" _enable(strcmp(_xdatatype, 'matrix')) which = 2\n"
           "import \"\" _enable(strcmp(_xdatatype, 'list')) which = 3\n"
           "import \"Other\" which = 4\n");
    struct Case {
        const char* text;
        int st;
        double which;
    };
    // A text without an "%VK xdata" first line has type text; that line sets the type, ended by \n
    // or \r\n. No clause accepts table, so that run fails and which keeps 3.
    const Case cases[] = {
        {"1 2 3", 0, 1},
        {"%VK xdata \"matrix\"\n[1 2]", 0, 2},
        {"%VK xdata \"list\"\r\n{1, 2}", 0, 3},
        {"%VK xdata \"table\"\n1", ST_VK_UNDEFINED_ELEMENT, 3},
    };
    const int32_t paste = t.position(19, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(run_import_handler(c.text, &t.block, t.id, paste, -1), c.st)
            << c.text << t.errors;
        EXPECT_EQ(t.get("which"), c.which) << c.text;
    }
    EXPECT_EQ(pick_import_entry(5, "1 2 3", &t.block, t.id, t.position(19, 1)), -2)
        << "the alternatives end at the next titled entry";
    // Other has no _enable clause, so it picks itself.
    EXPECT_EQ(pick_import_entry(5, "1 2 3", &t.block, t.id, t.position(19, 3)), t.position(19, 3));
    // An unknown id gives -2 as well.
    EXPECT_EQ(pick_import_entry(5, "1 2 3", &t.block, -1, paste), -2);

    // The link line goes to the link words of the entry that ran; a text
    // whose second line is no link line leaves them.
    const int32_t* w = words(t.block) + t.header;
    const std::string linked = "%VK xdata \"matrix\"\n%VK link 03 12\n[1 2]";
    ASSERT_EQ(run_import_handler(linked.c_str(), &t.block, t.id, paste, -1), 0);
    // Words are read again after each run, since a handler may move the block.
    w = words(t.block) + t.header;
    // The matrix text ran the untitled entry after Paste, so its link words at 2 and 3 take 3 and
    // 12.
    EXPECT_EQ(w[t.position(19, 1) + 2], 3);
    EXPECT_EQ(w[t.position(19, 1) + 3], 12);
    ASSERT_EQ(run_import_handler("%VK xdata \"matrix\"\n[3 4]", &t.block, t.id, paste, -1), 0);
    w = words(t.block) + t.header;
    EXPECT_EQ(w[t.position(19, 1) + 2], 3);
    // A text of the xdata line alone sets both link words back to -1.
    ASSERT_EQ(run_import_handler("%VK xdata \"matrix\"", &t.block, t.id, paste, -1), 0);
    w = words(t.block) + t.header;
    EXPECT_EQ(w[t.position(19, 1) + 2], -1);
    EXPECT_EQ(w[t.position(19, 1) + 3], -1);
}

TEST(Menus, ExportFromAHandlerThatGrowsTheBlock) {
    Menus t;
    t.load("variable a\nexport \"Count\" _xdata = sprintf('%d;', numel(ones(1, 400000)), 7)\n"
           "export \"Long\" _xdata = repmat('abc', 1, 3000)\n");
    // The count before the run, so the check below shows the block grew and text and n are read
    // after that.
    const int moves = t.calls;
    const char* text = nullptr;
    int32_t n = 0;
    ASSERT_EQ(run_export_handler(&t.block, t.id, t.position(20, 0), &text, &n), 0) << t.errors;
    EXPECT_GT(t.calls, moves) << "the block moved";
    // sprintf repeats '%d;' for both arguments, giving 400000;7;.
    EXPECT_EQ(std::string(text, size_t(n)), "400000;7;");
    ASSERT_EQ(run_export_handler(&t.block, t.id, t.position(20, 1), &text, &n), 0);
    std::string expected;
    for (int k = 0; k < 3000; ++k)
        expected += "abc";
    EXPECT_EQ(std::string(text, size_t(n)), expected);
}

TEST(Menus, FailingImportLeavesTheVariables) {
    Menus t;
    t.load("variable v\nimport \"In\" v = fail()\n"
           "functions {@\nfunction y = fail()\n  y = 1;\n  error('no');\n@}\n");
    t.set("v", 5);
    const int32_t level = t.levels();
    // v keeps 5 and the level count is kept, so the failed import leaves no change behind.
    EXPECT_NE(run_import_handler("x", &t.block, t.id, t.position(19), -1), 0);
    EXPECT_EQ(t.get("v"), 5);
    EXPECT_EQ(t.levels(), level);
    EXPECT_NE(t.errors.find("in import handler"), std::string::npos) << t.errors;
}

} // namespace
