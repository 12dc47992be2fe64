// The instance and application builtins: selection, the list of instances,
// progress, idle state, the figure table's window operations, and the
// dialog with queued answers.
#include "runtime/instance_builtins.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_strings.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_library.h"
#include "runtime/gui_commands.h"
#include "runtime/menus.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Adds host callbacks that log what the builtins pass them: dialogs are answered from a queue, and
// window operations are logged and keep a window size.
struct Builtins : InstanceFixture {
    struct Shown {
        std::string title, prompt, text;
        int capacity;
    };
    // One entry per dialog shown, in call order; the tests clear it between evaluations when they
    // compare it.
    std::vector<Shown> shown;
    // An empty queue cancels as well.
    std::deque<const char*> answers; // null cancels
    std::string window_ops;

    // Signature of the block's dialog_callback; begin sets dialog_context to the fixture. It
    // records the title, the prompt, the text offered for editing and its capacity. It returns
    // false (cancel) on an empty queue or a null front, popping the null. Otherwise it copies the
    // answer and its NUL into text, so the answer must be shorter than capacity, and it sets
    // *length. With a null text it still returns true, which is how a yes/no question gets a yes.
    static bool answer(const char* title, int title_length, const char* prompt, int prompt_length,
                       char* text, int capacity, int* length, bool, bool, void* context) {
        auto* t = static_cast<Builtins*>(context);
        t->shown.push_back({std::string(title, size_t(title_length)),
                            std::string(prompt, size_t(prompt_length)),
                            text ? std::string(text, size_t(*length)) : "", capacity});
        if (t->answers.empty() || t->answers.front() == nullptr) {
            if (!t->answers.empty()) t->answers.pop_front();
            return false;
        }
        const std::string a = t->answers.front();
        t->answers.pop_front();
        if (text != nullptr) {
            EXPECT_LT(int(a.size()), capacity);
            std::memcpy(text, a.c_str(), a.size() + 1);
            *length = int(a.size());
        }
        return true;
    }

    // Logs each call as id, op letter and window, plus the text for 't', then a space; for example
    // id 2, op 'u' and window 7 give "2u7 ".
    static bool window_op(InstanceBlockHeader*, int32_t id, int op, void* pointer, int32_t,
                          int32_t window, void* context) {
        auto* t = static_cast<Builtins*>(context);
        t->window_ops += std::to_string(id) + char(op) + std::to_string(window);
        if (op == 't') t->window_ops += static_cast<const char*>(pointer);
        t->window_ops += " ";
        // A window of the size asked last ('S'), read back by 's'.
        int32_t* size = static_cast<int32_t*>(pointer);
        // Because 'S' stores the requested size and 's' reads it back, client acts as the size the
        // host holds.
        if (op == 'S') {
            t->client[0] = size[0];
            t->client[1] = size[1];
        }
        if (op == 's') {
            size[0] = t->client[0];
            size[1] = t->client[1];
        }
        return true;
    }
    // The size reported until a builtin sets another.
    int32_t client[2] = {640, 480};

    // Creates two instance records. The first, other, gets no header record; the second, id, gets
    // the header and becomes the calling instance through environment.instance_id. The callbacks
    // are installed last so that every builtin run sees them.
    void begin(size_t bytes = 2 << 20, const BuiltinRecord* extra = kFigureLibraryTable) {
        ASSERT_EQ(start(bytes, kRuntimeLibraryTable, extra), 0);
        ASSERT_EQ(create_instance_record(block, &other), 0);
        ASSERT_EQ(create_instance_record(block, &id), 0);
        ASSERT_EQ(declare_library("_VK_demo", -1, ctx(), true, &library), 0);
        header = put_header(block, id, library, "demo.vk");
        block->environment.instance_id = id;
        block->callbacks.dialog_callback = answer;
        block->callbacks.dialog_context = this;
        block->callbacks.window_op = window_op;
        block->callbacks.window_context = this;
    }

    // Looked up anew on each call instead of keeping a pointer.
    InstanceRecord* record() { return find_instance_record(block, id); }

    // A further instance compiled from VK text; its id.
    int32_t compile(const std::string& file) {
        int32_t made = -1;
        EXPECT_EQ(compile_vk_file(block, file.data(), int64_t(file.size()), &made, "t.vk"), 0);
        return made;
    }

    // Returns the status of the run; t.errors holds any messages.
    int eval(const std::string& text) { return run(block, text.c_str()); }
};

// The 2 by 2 grid makes subplots 1 to 4 valid. Subplot k sets bit k-1, so [1 3] gives 0b101 and 4
// gives 0b1000. The failing cases follow vkselect([]), so selection stays 0. 'a' is read as its
// character code 97, which is out of range, not a wrong type.
TEST(InstanceBuiltins, SelectionOnTheGrid) {
    Builtins t;
    t.begin();
    t.record()->grid_rows = 2;
    t.record()->grid_columns = 2;
    struct Case {
        const char* text;
        int st;
        int32_t selection;
    };
    const Case cases[] = {
        {"s = vkselect([1 3]); assert(isequal(s, [1 3]))", 0, 0b101},
        {"vkselect(int8(4)); assert(isequal(vkselect, 4))", 0, 0b1000},
        {"vkselect([]); assert(isempty(vkselect))", 0, 0},
        {"vkselect(5)", ST_OUT_OF_RANGE, 0},
        {"vkselect(0)", ST_OUT_OF_RANGE, 0},
        {"vkselect(1.5)", ST_NON_INTEGER, 0},
        {"vkselect('a')", ST_OUT_OF_RANGE, 0},
        {"vkselect({1})", ST_WRONG_ARG_TYPE, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.eval(c.text), c.st) << c.text << t.errors;
        EXPECT_EQ(t.record()->selection, c.selection) << c.text;
    }
    // After the successful selections, both DISPLAY_CHANGED and REPAINT are set.
    EXPECT_EQ(t.record()->flags & (DISPLAY_CHANGED | REPAINT), DISPLAY_CHANGED | REPAINT);
    // A subplot outside the grid is not listed.
    t.record()->selection = 0b100001;
    EXPECT_EQ(t.eval("assert(isequal(vkselect, 1))"), 0) << t.errors;
    // No instance has id 99, so there is no calling instance.
    t.block->environment.instance_id = 99;
    EXPECT_EQ(t.eval("vkselect"), ST_BAD_CONTEXT);
}

// The graphics table provides vkwindowsize. After each case, client shows what the host holds: the
// first query reads the default 640 by 480. A column is accepted and read back as a row, and
// logical values become 1 and 0. An empty argument, three numbers or a cell leave the last size
// (1, 0).
TEST(InstanceBuiltins, WindowSizeThroughTheHost) {
    Builtins t;
    t.begin(2 << 20, kGraphicsLibraryTable);
    struct Case {
        const char* text;
        int st;
        int32_t width, height; // the size the host holds after it
    };
    const Case cases[] = {
        {"assert(isequal(vkwindowsize, [640 480]))", 0, 640, 480},
        {"vkwindowsize([800 600]); assert(isequal(vkwindowsize, [800 600]))", 0, 800, 600},
        {"s = vkwindowsize([300; 200]); assert(isequal(s, [300 200]))", 0, 300, 200},
        {"vkwindowsize(logical([1 0])); assert(isequal(vkwindowsize, [1 0]))", 0, 1, 0},
        {"vkwindowsize([]); assert(isequal(vkwindowsize, [1 0]))", 0, 1, 0},
        {"vkwindowsize([1 2 3])", ST_BAD_SIZE, 1, 0},
        {"vkwindowsize({1, 2})", ST_WRONG_ARG_TYPE, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.eval(c.text), c.st) << c.text << t.errors;
        EXPECT_EQ(t.client[0], c.width) << c.text;
        EXPECT_EQ(t.client[1], c.height) << c.text;
    }
    // Without the host's window operation there is no size to tell.
    t.block->callbacks.window_op = nullptr;
    // Setting without the callback is not an error, and a query then returns empty.
    EXPECT_EQ(t.eval("vkwindowsize([10 20]); assert(isempty(vkwindowsize))"), 0) << t.errors;
    t.block->environment.instance_id = 99;
    EXPECT_EQ(t.eval("vkwindowsize"), ST_BAD_CONTEXT);
}

// other was created before id, so vkinstances lists it first, and vkcurrentinstance is the calling
// id.
TEST(InstanceBuiltins, InstancesInRecordOrder) {
    Builtins t;
    t.begin();
    std::string ids = std::to_string(t.other);
    ids += ' ';
    ids += std::to_string(t.id);
    EXPECT_EQ(t.eval("assert(isequal(vkinstances, [" + ids + "]))"), 0) << t.errors;
    EXPECT_EQ(t.eval("assert(vkcurrentinstance == " + std::to_string(t.id) + ")"), 0) << t.errors;
    // A block holding only the runtime table and no instance gives an empty list and -1.
    BlockHost empty;
    ASSERT_EQ(empty.start(1 << 20, kRuntimeLibraryTable), 0);
    EXPECT_EQ(run(empty.block, "assert(isempty(vkinstances) && vkcurrentinstance == -1)"), 0)
        << empty.errors;
}

TEST(InstanceBuiltins, InstanceTitles) {
    Builtins t;
    t.begin();
    // The UTF-8 bytes C3 A9 in the VK text come back as the single byte E9, one byte per
    // character, as 233 in the doubles below.
    const int32_t titled = t.compile("title \"Plot \xC3\xA9\"\n");
    const char* text = nullptr;
    int32_t n = 0;
    ASSERT_EQ(instance_string_by_code(t.block, titled, 't', &text, &n), 0);
    EXPECT_EQ(std::string(text, size_t(n)), "Plot \xE9");
    // other has a record but no compiled text, so 'v' is undefined there. Id 99 has no record at
    // all, and 'x' is not a known string code.
    EXPECT_EQ(instance_string_by_code(t.block, t.other, 'v', &text, &n), ST_VK_UNDEFINED_ELEMENT);
    EXPECT_EQ(instance_string_by_code(t.block, 99, 't', &text, &n), ST_VK_NO_INSTANCE);
    EXPECT_EQ(instance_string_by_code(t.block, t.other, 'x', &text, &n), ST_ILLEGAL);

    const std::string own = std::to_string(titled);
    EXPECT_EQ(
        t.eval("assert(isequal(double(vkinstancetitle(" + own + ")), [80 108 111 116 32 233]))"), 0)
        << t.errors;
    // Each case checks the identifier and message of the error the builtin raises. Because
    // e.identifier is set to '' after the call, a call that raises no error fails the assert.
    const struct {
        std::string id;
        const char* identifier;
        const char* message;
    } cases[] = {
        {"99", "vk:badInstanceId", "Bad VK instance ID"},
        {std::to_string(t.other), "vk:title", "Cannot get title of VK instance"},
    };
    for (const auto& c : cases) {
        const std::string text = "try, vkinstancetitle(" + c.id +
                                 "); e.identifier = ''; catch e, end; " +
                                 "assert(strcmp(e.identifier, '" + c.identifier + "')); " +
                                 "assert(strcmp(e.message, '" + c.message + "'))";
        EXPECT_EQ(t.eval(text), 0) << c.id << t.errors;
    }
    EXPECT_EQ(t.eval("vkinstancetitle(1.5)"), ST_NON_INTEGER);
}

// Values above 1 become 1 and any negative value becomes -1. Failing calls leave the previous
// 0.25.
TEST(InstanceBuiltins, ProgressIsClamped) {
    Builtins t;
    t.begin();
    const struct {
        const char* text;
        int st;
        double fraction;
    } cases[] = {
        {"progress(2)", 0, 1},
        {"progress(-0.5)", 0, -1},
        {"progress(0.25)", 0, 0.25},
        {"progress('x')", ST_WRONG_TYPE, 0.25},
        {"progress([1 2])", ST_WRONG_ARG_TYPE, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.eval(c.text), c.st) << c.text;
        EXPECT_EQ(t.record()->progress_fraction, c.fraction) << c.text;
    }
    // -1 means no calling instance.
    t.block->environment.instance_id = -1;
    EXPECT_EQ(t.eval("progress(1)"), ST_BAD_CONTEXT);
}

TEST(InstanceBuiltins, IdleState) {
    Builtins t;
    t.begin();
    EXPECT_EQ(t.eval("assert(idlestate)"), 0) << t.errors;
    // The state was true before, so a being false shows that idlestate(false) returns the new
    // state, not the old one.
    EXPECT_EQ(t.eval("a = idlestate(false); assert(~a && ~idlestate)"), 0) << t.errors;
    EXPECT_EQ(t.record()->idle_enabled, 0);
    EXPECT_EQ(t.eval("idlestate(true)"), 0) << t.errors;
    EXPECT_EQ(t.record()->idle_enabled, 1);
    t.block->environment.instance_id = 99;
    EXPECT_EQ(t.eval("idlestate"), ST_BAD_CONTEXT);
}

TEST(InstanceBuiltins, CurrentLanguage) {
    Builtins t;
    t.begin();
    // Three sections: the first two give a name and a code after ';', and "Deutsch" has no code.
    // The second name is UTF-8 with ç.
    const int32_t id = t.compile("beginlanguage \"English;en\"\nendlanguage\n"
                                 "beginlanguage \"Fran\xC3\xA7\x61is;fr\"\nendlanguage\n"
                                 "beginlanguage \"Deutsch\"\nendlanguage\n");
    t.block->environment.instance_id = id;
    InstanceRecord* r = find_instance_record(t.block, id);
    EXPECT_EQ(
        t.eval("[n, c] = vkcurrentlanguage; assert(isequal(n, 'English') && isequal(c, 'en'))"), 0)
        << t.errors;
    // Clears the flags so the check below sees only what vkcurrentlanguage('FR') sets.
    r->flags = 0;
    // 'FR' matches the code fr regardless of case. The name comes back one byte per character,
    // with ç as 231.
    EXPECT_EQ(t.eval("vkcurrentlanguage('FR'); n = vkcurrentlanguage; "
                     "assert(isequal(double(n), [70 114 97 110 231 97 105 115]))"),
              0)
        << t.errors;
    EXPECT_EQ(r->flags & LANGUAGE_CHANGED, uint32_t(LANGUAGE_CHANGED));
    // 'deutsch' matches the name regardless of case, and a section without ';' reports its name as
    // its code.
    EXPECT_EQ(t.eval("[n, c] = vkcurrentlanguage('deutsch'); "
                     "assert(isequal(n, 'Deutsch') && isequal(c, 'Deutsch'))"),
              0)
        << t.errors;
    // An unknown language leaves the current one.
    EXPECT_EQ(t.eval("vkcurrentlanguage('Latin')"), ST_VK_UNDEFINED_ELEMENT);
    // A number is not a language name.
    EXPECT_EQ(t.eval("vkcurrentlanguage(3)"), ST_WRONG_ARG_TYPE);
    EXPECT_EQ(t.eval("assert(isequal(vkcurrentlanguage, 'Deutsch'))"), 0) << t.errors;
    // Without language sections the name is empty.
    t.block->environment.instance_id = t.id;
    EXPECT_EQ(t.eval("assert(isempty(vkcurrentlanguage))"), 0) << t.errors;
    t.block->environment.instance_id = 99;
    EXPECT_EQ(t.eval("vkcurrentlanguage"), ST_BAD_CONTEXT);
}

TEST(InstanceBuiltins, GuiCommands) {
    Builtins t;
    t.begin();
    // Starts in manipulate mode so the zoom command makes a visible change.
    t.block->mouse_action_mode = kMouseManipulate;
    const std::string other = std::to_string(t.other);
    struct Case {
        std::string text;
        int st;
    };
    // The options read as Checked and Enabled and match on their first letter in any case. The
    // second output of 'c' is a mixed flag. A leading number picks the instance the command acts
    // on. An empty, unknown or numeric option and an unknown command all give ST_UNKNOWN_OPTION.
    const Case cases[] = {
        {"vkguicmd('action/zoom')", 0},
        {"assert(vkguicmd('action/zoom', 'Checked'))", 0},
        {"[c, mixed] = vkguicmd('action/zoom', 'c'); assert(c && ~mixed)", 0},
        {"assert(~vkguicmd('action/manipulate', 'checked'))", 0},
        {"assert(vkguicmd('action/manipulate', 'E') && islogical(vkguicmd('action/drag', 'e')))",
         0},
        {"on = vkguicmd('action/drag'); assert(on)", 0},
        {"vkguicmd(" + other + ", 'action/select')", 0},
        {"vkguicmd('action/zoom', '')", ST_UNKNOWN_OPTION},
        {"vkguicmd('action/zoom', 'x')", ST_UNKNOWN_OPTION},
        {"vkguicmd('action/zoom', 3)", ST_UNKNOWN_OPTION},
        {"vkguicmd('no/such')", ST_UNKNOWN_OPTION},
        {"vkguicmd(1.5, 'action/zoom')", ST_NON_INTEGER},
        {"vkguicmd({1})", ST_WRONG_ARG_TYPE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.eval(c.text), c.st) << c.text << t.errors;
    // The mouse mode is shared by the block, so the last command, given for other, still switches
    // it to select.
    EXPECT_EQ(t.block->mouse_action_mode, kMouseSelect);

    // The sandbox command turns sandboxing on and never off.
    InstanceRecord* r = t.record();
    r->flags = 0;
    // The first call turns sandboxing on and returns true; the second returns false because it is
    // already on.
    EXPECT_EQ(t.eval("assert(vkguicmd('vk/sandbox') && ~vkguicmd('vk/sandbox'))"), 0) << t.errors;
    EXPECT_EQ(r->sandboxed, 1);
    EXPECT_EQ(r->flags & VARS_CHANGED, uint32_t(VARS_CHANGED));
    // Once on, the command reads as checked and no longer enabled.
    EXPECT_EQ(t.eval("assert(vkguicmd('vk/sandbox', 'c') && ~vkguicmd('vk/sandbox', 'e'))"), 0)
        << t.errors;
    EXPECT_EQ(r->sandboxed, 1);
    // Without a compiled header there is nothing to protect.
    EXPECT_EQ(t.eval("assert(vkguicmd(" + other + ", 'vk/sandbox'))"), 0) << t.errors;
    // The call on other returns true, yet other stays unsandboxed.
    EXPECT_EQ(find_instance_record(t.block, t.other)->sandboxed, 0);
}

TEST(InstanceBuiltins, FigureEntryByName) {
    Builtins t;
    t.begin();
    const int32_t id = t.compile("figure \"One\"\nfigure \"Two\"\n");
    int32_t p = -1;
    const char* title;
    int32_t n;
    // Two steps of the enumeration move p to the second figure, "Two".
    ASSERT_EQ(enumerate_menu(t.block, id, kFigureList, &p, &title, &n, nullptr, nullptr), 0);
    ASSERT_EQ(enumerate_menu(t.block, id, kFigureList, &p, &title, &n, nullptr, nullptr), 0);
    EXPECT_EQ(find_menu_entry_by_name(t.block, id, "Two", 3), p);
    // The name must match exactly, case and length included; a miss or an unknown instance gives
    // -2.
    EXPECT_EQ(find_menu_entry_by_name(t.block, id, "two", 3), -2);
    EXPECT_EQ(find_menu_entry_by_name(t.block, id, "Tw", 2), -2);
    EXPECT_EQ(find_menu_entry_by_name(t.block, 99, "One", 3), -2);
}

TEST(InstanceBuiltins, FigureWindows) {
    Builtins t;
    t.begin();
    const std::string id = std::to_string(t.id);
    // Without an open window.
    EXPECT_EQ(t.eval("currentfigure(" + id + ")"), ST_VK_INVALID_FIGURE);
    EXPECT_EQ(t.eval("drawnow(" + id + ")"), ST_VK_INVALID_FIGURE);
    EXPECT_EQ(t.eval("drawnow"), ST_VK_INVALID_FIGURE);
    EXPECT_EQ(t.eval("figuretitle('x')"), ST_ILLEGAL);
    EXPECT_EQ(t.eval("assert(currentfigure == -1)"), 0) << t.errors;
    // A host window number of 7 lets the log below show which window each operation targeted.
    t.record()->window_open = 1;
    t.record()->host_window = 7;
    EXPECT_EQ(t.eval("f = currentfigure(" + id + "); assert(f == " + id + ")"), 0) << t.errors;
    EXPECT_EQ(t.block->current_figure, t.id);
    EXPECT_EQ(t.eval("drawnow; drawnow(" + id + "); figuretitle('Plot')"), 0) << t.errors;
    // Each drawnow logs an update 'u' for window 7, and figuretitle logs 't' followed by its text.
    EXPECT_EQ(t.window_ops, id + "u7 " + id + "u7 " + id + "t7Plot ");
    EXPECT_EQ(t.eval("drawnow('a')"), ST_WRONG_TYPE);
    EXPECT_EQ(t.eval("figuretitle(3)"), ST_WRONG_ARG_TYPE);
}

TEST(InstanceBuiltins, DialogEditsValues) {
    Builtins t;
    t.begin();
    struct Case {
        const char* text;
        std::vector<const char*> answers;
        int st;
        std::vector<std::string> shown; // the texts the dialog showed
    };
    // Values are shown joined by ',' without spaces, with matrix rows on separate lines. A cancel
    // fails the call with one output, but with the extra ok output it gives an empty value and
    // false. A rejected answer is shown again as the new text, spaces kept, as with "sin(1)" and
    // then "5, 6" for a single value. An answer may change a value's shape. Two values need two
    // outputs, one value allows two (ok counts), and both count errors come before any dialog.
    const Case cases[] = {
        {"v = dialog('Value', 3); assert(v == 4)", {"4"}, 0, {"3"}},
        {"[a, b] = dialog('Two', 1, 'x'); assert(a == 2 && isequal(b, 'y'))",
         {"2, 'y'"},
         0,
         {"1,'x'"}},
        {"v = dialog('Value', 3)", {nullptr}, ST_CANCELLED, {"3"}},
        {"[v, ok] = dialog('Value', 3); assert(isempty(v) && isequal(ok, false))",
         {nullptr},
         0,
         {"3"}},
        {"[v, ok] = dialog('Value', 3); assert(v == 6 && ok)", {"6"}, 0, {"3"}},
        // A function call, or too few values, shows the dialog again.
        {"v = dialog('Value', 3); assert(v == 5)",
         {"sin(1)", "5, 6", "5"},
         0,
         {"3", "sin(1)", "5, 6"}},
        {"v = dialog('Value', [1 2; 3 4]); assert(isequal(v, [1; 2]))",
         {"[1; 2]"},
         0,
         {"[1,2\n3,4]"}},
        {"dialog('Value', 1, 2)", {}, ST_TOO_FEW_ARGOUT, {}},
        {"[a, b, c] = dialog('Value', 1)", {}, ST_TOO_MANY_OUTPUTS, {}},
    };
    for (const Case& c : cases) {
        t.shown.clear();
        t.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(t.eval(c.text), c.st) << c.text << t.errors;
        std::vector<std::string> texts;
        for (const auto& s : t.shown)
            texts.push_back(s.text);
        EXPECT_EQ(texts, c.shown) << c.text;
        // Every queued answer was used, so no case shows the dialog fewer times than expected.
        EXPECT_TRUE(t.answers.empty()) << c.text;
    }
}

TEST(InstanceBuiltins, DialogQuestionsAndOptions) {
    Builtins t;
    t.begin();
    // With no values the dialog is a yes/no question: the answer "" means yes, and a null means
    // no.
    t.answers = {"", nullptr};
    EXPECT_EQ(t.eval("assert(dialog('Sure?')); assert(~dialog('Sure?'))"), 0) << t.errors;
    ASSERT_EQ(t.shown.size(), 2u);
    EXPECT_EQ(t.shown[0].prompt, "Sure?");
    t.shown.clear();
    t.answers = {"2"};
    // With NPrec 3, pi is shown as "3.14" in fewer than 6 characters; Title and Prompt replace the
    // defaults.
    EXPECT_EQ(t.eval("o = dialogset('Title', 'T', 'Prompt', 'P', 'NPrec', 3); "
                     "v = dialog(o, pi); assert(v == 2)"),
              0)
        << t.errors;
    ASSERT_EQ(t.shown.size(), 1u);
    EXPECT_EQ(t.shown[0].title, "T");
    EXPECT_EQ(t.shown[0].prompt, "P");
    EXPECT_EQ(t.shown[0].text.substr(0, 4), "3.14");
    EXPECT_LT(t.shown[0].text.size(), 6u);
    // Without arguments dialogset returns the options with their fields in sorted order.
    EXPECT_EQ(t.eval("o = dialogset; assert(isequal(fieldnames(o), {'NPrec', 'Prompt', 'Title'}))"),
              0)
        << t.errors;
    // Without a dialog, every question is cancelled.
    t.block->callbacks.dialog_callback = nullptr;
    EXPECT_EQ(t.eval("[v, ok] = dialog('Value', 3); assert(~ok && isempty(v))"), 0) << t.errors;
}

TEST(InstanceBuiltins, DialogNoChangeIsCancel) {
    Builtins t;
    t.begin();
    const char* text = "o = dialogset('NoChangeIsCancel', true); [v, ok] = dialog(o, 3);";
    // A longer edit that is refused, then the original text: unchanged.
    t.answers = {"3 + sin(1) + sin(2) + sin(3)", "3"};
    EXPECT_EQ(t.eval(std::string(text) + "assert(~ok && isempty(v))"), 0) << t.errors;
    EXPECT_EQ(t.shown.size(), 2u);
    // A changed answer is taken even when it is a long number.
    t.answers = {"33333333333333"};
    EXPECT_EQ(t.eval(std::string(text) + "assert(ok && v == 33333333333333)"), 0) << t.errors;
    // The edit may use all the room but the copy's.
    EXPECT_EQ(t.shown.back().capacity + 2, t.shown.front().capacity + 2);
}

TEST(InstanceBuiltins, DialogValuesThatOutgrowTheRoom) {
    Builtins t;
    t.begin();
    // A display list takes all of the heap but 2000 doubles.
    uint8_t* heap = block_region(t.block, 1);
    // Closes a display list for other that leaves 2000 doubles of the graphics heap free.
    graphics_heap_close_list(heap, 2, t.other, graphics_heap_capacity(heap) - 2000);
    double* data;
    int64_t bytes;
    graphics_heap_free_block(t.block, &data, &bytes);
    ASSERT_LT(bytes, 20000);
    // The text limit is set by the free bytes; with 16000 free bytes, c would be 3199.
    const int64_t c = bytes / 5 - 1;
    // Both dialogs are cancelled; only the texts they were shown matter.
    t.answers = {nullptr, nullptr};
    EXPECT_EQ(t.eval("[v, ok] = dialog('Big', rand(1, " + std::to_string(c) + "));"), 0)
        << t.errors;
    // The text leaves 45 characters of room: too little for another value.
    EXPECT_EQ(
        t.eval("[a, b, ok] = dialog('Two', repmat('a', 1, " + std::to_string(c - 47) + "), 1);"), 0)
        << t.errors;
    ASSERT_EQ(t.shown.size(), 2u);
    for (const auto& s : t.shown) {
        // Each text was cut to at most c characters and ends in "...".
        ASSERT_GT(s.text.size(), 3u);
        EXPECT_EQ(s.text.substr(s.text.size() - 3), "...");
        EXPECT_LE(int64_t(s.text.size()), c);
    }
    // The second value did not fit after the first.
    EXPECT_EQ(t.shown[1].text.find(",1"), std::string::npos);
}

} // namespace
