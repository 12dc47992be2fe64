// The VK compiler: one minimal text per error with its line and a full
// rollback, the context rules of handlers, the fallbacks for texts that
// are no VK file, the generated `_menuFlags`, keys and definitions, and
// capacity failures that a larger block cures.
#include "runtime/vk/vk_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_records.h"
#include "tests/engine/compiler/source_hooks.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Starts a block with the runtime library table plus optional extra builtins.
struct Compiler : BlockHost {
    void begin(size_t bytes = 4 << 20, const BuiltinRecord* extra = nullptr) {
        ASSERT_EQ(start(bytes, kRuntimeLibraryTable, extra), 0);
    }

    // The text is passed with its length, so no terminator is needed. The new id is discarded
    // unless the caller asks for it, and the file name defaults to "t.vk".
    int compile(const std::string& text, int32_t* id = nullptr, const char* name = "t.vk") {
        int32_t ignored = -1;
        return compile_vk_file(block, text.data(), int64_t(text.size()), id ? id : &ignored, name);
    }

    // The kinds of an instance's records.
    std::vector<int32_t> kinds(int32_t id) {
        std::vector<int32_t> out;
        int32_t p;
        // An instance whose header is not found gives an empty list.
        if (find_instance_header(block, id, &p) != 0) return out;
        const int32_t* w = words(block);
        // The walk steps by each record's size word, w[p + 1], starting at the header. It stops at
        // the fill or at the next record of kind 1, the kind every list begins with.
        do {
            out.push_back(w[p]);
            p += w[p + 1];
        } while (p < block->record_fill && w[p] != 1);
        return out;
    }
};

TEST(VkCompiler, EveryErrorRollsBackAndNamesTheLine) {
    Compiler t;
    t.begin();
    int32_t first;
    // An instance compiled before the failures. At the end its records must still be of kinds 1, 8
    // and 49, so no rollback touched it.
    ASSERT_EQ(t.compile("variable a\ninit a = 1\n", &first), 0);
    struct Case {
        const char* text;
        int st;
        int32_t line;
    };
    const Case cases[] = {
        {"variable a, b, c\nmake b = max(a, c)\nmake c = abs(b)\n", ST_VK_CIRCULAR_MAKE, 4},
        {"variable a\ninit zz = 1", ST_VK_VAR_NOT_FOUND, 2},
        {"variable a\nvariable a", ST_VK_VAR_DUPLICATE, 2},
        {"figure \"f\"\ndraw _cursor = 1", ST_VK_UNEXPECTED_STD_VAR, 2},
        {"menu \"m\" _enable a = 1", ST_VK_SYNTAX, 1},
        {"menu \"m\" _enable(a = 1\n", ST_VK_SYNTAX, 1},
        {"title \"t\"\nfoo", ST_VK_UNKNOWN_KEYWORD, 2},
        {"userinterface noresize bogus", ST_VK_UNKNOWN_UI_OPTION, 1},
        {"title \"t\"\n\n#", ST_VK_UNEXPECTED_CHAR, 3},
        {"title \"\"", ST_VK_EMPTY_STRING, 1},
        {"version x", ST_VK_BLOCK_EXPECTED, 1},
        {"version {@ x\n y @", ST_VK_UNTERMINATED_BLOCK, 2},
        {"title x", ST_VK_STRING_EXPECTED, 1},
        {"keydown \"ab\" disp(1)", ST_VK_CHAR_EXPECTED, 1},
        {"keydown \"\xF0\x9F\x98\x80\" disp(1)", ST_VK_CHAR_EXPECTED, 1},
        {"title \"abc\ndef\"", ST_VK_UNTERMINATED_STRING, 1},
        {"variable 5", ST_VK_BAD_VAR_DECL, 1},
        {"define x 3", ST_VK_BAD_DEF, 1},
        {"define x = y", ST_VK_BAD_DEF, 1},
        {"menu \"m\"\n", ST_VK_BAD_FUN_DEF, 1},
        {"title \"t\"\ninit", ST_VK_MISSING_FUN_DECL, 2},
        {"title \"t\"\nuse", ST_VK_BAD_USE, 2},
        {"variable a, b\ninit (a, b", ST_VK_UNTERMINATED_OUT_ARGS, 2},
        {"variable a\ninit (a] = 1", ST_VK_UNBALANCED_OUT_ARGS, 2},
        {"variable a\ninit (a) 1", ST_VK_MISSING_EQUAL, 2},
        {"watch", ST_VK_MISSING_VAR_LIST, 1},
        {"variable a\nwatch {a", ST_VK_UNTERMINATED_VAR_LIST, 2},
        {"variable a\nwatch {a ; }", ST_VK_CHAR_IN_VAR_LIST, 2},
        {"figure \"f\"\ndraw disp(1)\ndraw disp(2)", ST_VK_MULTIPLE_DECL, 3},
        {"title \"t\"\nmousedrag disp(1)", ST_VK_DECL_INVALID_HERE, 2},
        {"endmenu", ST_VK_MENUEND_MISMATCH, 1},
        {"endsubmenu", ST_VK_SUBMENUEND_MISMATCH, 1},
        {"beginmenu \"a\"\nbeginmenu \"b\"", ST_VK_NESTED_MENU, 2},
        {"beginsubmenu \"a\"\nbeginsubmenu \"b\"", ST_VK_NESTED_SUBMENU, 2},
        {"beginmenu \"a\"\n", ST_VK_MISSING_ENDMENU, 2},
        {"beginsubmenu \"a\"", ST_VK_MISSING_ENDSUBMENU, 1},
        {"beginmenu \"a\"\nendmenu\nmenu \"m\" disp(1)", ST_VK_MENU_OUTSIDE, 3},
        {"functions {@\nfunction y = f(x)\n y = x;\n@}\nextension \"e\"", ST_VK_EXT_AFTER_FUNCTIONS,
         5},
        {"// charset=latin1\ntitle \"t\"\nfoo", ST_VK_UNKNOWN_KEYWORD, 2},
        {"title \"t\"\n% charset=latin1\nfoo", ST_VK_UNKNOWN_KEYWORD, 2},
    };
    EngineContext* ctx = block_engine(t.block);
    for (const Case& k : cases) {
        // The fill, the instance count, the variable store's record count and the next id are
        // taken before each compile. A failed compile must restore all four, so it leaves no
        // records and takes no id.
        const int32_t fill = t.block->record_fill;
        const int32_t count = t.block->instance_count;
        const int32_t records = var_store_info(block_region(t.block, 4)).record_count;
        const int32_t next = t.block->next_instance_id;
        // err_line is cleared so that each check sees only the line set by this compile.
        ctx->err_line = 0;
        EXPECT_EQ(t.compile(k.text), k.st) << k.text;
        EXPECT_EQ(ctx->err_line, k.line) << k.text;
        EXPECT_EQ(t.block->record_fill, fill) << k.text;
        EXPECT_EQ(t.block->instance_count, count) << k.text;
        EXPECT_EQ(var_store_info(block_region(t.block, 4)).record_count, records) << k.text;
        EXPECT_EQ(t.block->next_instance_id, next) << k.text;
    }
    EXPECT_EQ(t.kinds(first), (std::vector<int32_t>{1, 8, 49}));
}

TEST(VkCompiler, ContextRules) {
    Compiler t;
    t.begin();
    struct Case {
        const char* text;
        int st;
    };
    // Mousedown handlers for distinct buttons and one with no button may coexist, but two with no
    // button clash. mousedrag with mousedragcont, and fighandler with draw or mouseup, also clash
    // within one figure. A new figure starts a new set, and title after a figure is invalid there.
    const Case cases[] = {
        {"figure \"f\"\nmousedown 3 disp(1)\nmousedown 4 disp(2)\nmousedown disp(3)", 0},
        {"figure \"f\"\nmousedown disp(1)\nmousedown disp(3)", ST_VK_MULTIPLE_DECL},
        {"figure \"f\"\nmousedrag disp(1)\nmousedragcont disp(3)", ST_VK_MULTIPLE_DECL},
        {"figure \"f\"\nfighandler disp(1)\ndraw disp(2)", ST_VK_MULTIPLE_DECL},
        {"figure \"f\"\nmouseup 2 disp(1)\nfighandler disp(2)", ST_VK_MULTIPLE_DECL},
        {"figure \"f\"\nfighandler disp(1)\nfigure \"g\"\nfighandler disp(2)", 0},
        {"keydown disp(1)\nkeydown \"a\" disp(2)\nkeydown disp(3)", ST_VK_MULTIPLE_DECL},
        {"idle disp(1)\nidle disp(2)", ST_VK_MULTIPLE_DECL},
        {"figure \"f\"\ndefine X = 1\nwatch _all disp(1)\ndraw disp(2)", 0},
        {"figure \"f\"\ntitle \"t\"\ndraw disp(2)", ST_VK_DECL_INVALID_HERE},
        {"figure \"f\"\ndraw disp(1)\nfigure \"g\"\ndraw disp(2)", 0},
        {"menu \"a\" disp(1)\nimport \"b\" disp(2)\nmenu \"c\" disp(3)", ST_VK_MULTIPLE_DECL},
    };
    for (const Case& k : cases)
        EXPECT_EQ(t.compile(k.text), k.st) << k.text;
}

TEST(VkCompiler, Fallbacks) {
    Compiler t;
    t.begin();
    const int32_t fill = t.block->record_fill;
    int32_t id = -1;
    // Text that is not VK but parses as commands becomes a figure script: a header and a kind 52
    // record, with first_run set.
    ASSERT_EQ(t.compile("ran = 1;\ndisp(ran)\n", &id), 0);
    EXPECT_EQ(t.kinds(id), (std::vector<int32_t>{1, 52}));
    EXPECT_TRUE(is_script_figure(t.block, id));
    EXPECT_EQ(find_instance_record(t.block, id)->first_run, 1);
    EXPECT_EQ(run(t.block, "assert(~exist('ran'))"), 0) << "nothing of it ran";

    const int32_t count = t.block->instance_count;
    const int32_t after = t.block->record_fill;
    // A text that is neither VK nor commands answers the command check's
    // error, shown once where it arose, with no line of the file.
    t.errors.clear();
    // Any positive status below 10000 is accepted: the test compares the exact value only with the
    // next failing text.
    const int garbage = t.compile("x = = 3");
    EXPECT_GT(garbage, 0);
    EXPECT_LT(garbage, 10000) << "the parse error, not a runtime code";
    EXPECT_NE(t.errors, "") << "the engine's error is shown";
    t.errors.clear();
    // A parse error inside a function gives the same status. It is reported with the function's
    // name and line, "(f;4)", and err_line is set to -1.
    EXPECT_EQ(t.compile("x = 1\n\nfunction y = f(x)\n y = (;\n"), garbage);
    EXPECT_EQ(block_engine(t.block)->err_line, -1);
    EXPECT_EQ(t.errors, "Unrecognized token ';' (f;4)\n");
    // A text of only comments, or only functions, gives ST_VK_NO_UNDO_SET and adds no instance or
    // record, yet its functions are still defined, as the run below shows.
    EXPECT_EQ(t.compile("  % nothing\n/* at all */\n"), ST_VK_NO_UNDO_SET);
    EXPECT_EQ(t.compile("function y = plus_one(x)\n y = x + 1;\n"), ST_VK_NO_UNDO_SET);
    EXPECT_EQ(t.block->instance_count, count);
    EXPECT_EQ(t.block->record_fill, after);
    EXPECT_EQ(run(t.block, "assert(plus_one(1) == 2)"), 0) << "a plain library";
    // The fill grew only through the figure script compiled first.
    EXPECT_GT(after, fill);
    // An id with no instance is not a script figure.
    EXPECT_FALSE(is_script_figure(t.block, 77));
}

// The figure events a compile hook receives: 0x86 a figure, 0x87 the end
// of its handlers, 0x38 a filter (its value), 0x2e the end of the file.
struct FigureEvents {
    std::vector<std::string> seen;
    // The hook returns 1234 for the event equal to stop_at and 0 for every other event.
    int stop_at = 0; // the event answered with 1234

    static int hook(EngineContext*, int event, int, int, const char* text, int length,
                    uintptr_t arg) {
        auto* self = reinterpret_cast<FigureEvents*>(arg);
        // A 0x38 event carries its number as the raw bytes of a double in text, so length must
        // equal sizeof(double).
        if (event == 0x38) {
            double value = 0;
            EXPECT_EQ(length, int(sizeof value));
            std::memcpy(&value, text, sizeof value);
            self->seen.push_back("filter " + std::to_string(int(value)));
        } else if (event == 0x86) {
            self->seen.push_back("figure " + std::string(text, size_t(length)));
        } else if (event == 0x87) {
            self->seen.push_back("end");
        } else if (event == 0x2e) {
            self->seen.push_back("eof");
        }
        return event == self->stop_at ? 1234 : 0;
    }
};

TEST(VkCompiler, FigureEventsReachTheCompileHook) {
    Compiler t;
    t.begin();
    EngineContext* ctx = block_engine(t.block);
    FigureEvents events;
    ctx->compile_hook = FigureEvents::hook;
    ctx->compile_hook_arg = reinterpret_cast<uintptr_t>(&events);
    // The engine reports the numbers it compiles as 0x38 too: the handler
    // bodies have none, the line "define X=7" has one.
    ASSERT_EQ(t.compile("figure \"f\"\nmousedown 3 disp('a')\ndefine X = 7\nmouseup X disp('b')\n"
                        "watch _all disp('c')\ntitle \"t\"\nfigure \"g\"\nfigure \"h\"\n"
                        "mouseout disp('d')"),
              0);
    // Figure f reports its button 3, then 7 twice: once for the define line and once for mouseup
    // X. Each figure's end comes before the next figure or before the end of the file.
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"figure f", "filter 3", "filter 7", "filter 7", "end",
                                        "figure g", "end", "figure h", "end", "eof"}));

    // A nonzero answer from the hook becomes the status of compile_vk_file, and the fill is rolled
    // back, whether the answer comes at the end of a figure's handlers or at a filter.
    events.stop_at = 0x87;
    const int32_t fill = t.block->record_fill;
    EXPECT_EQ(t.compile("figure \"f\"\ndraw disp('a')\ntitle \"t\""), 1234);
    EXPECT_EQ(t.block->record_fill, fill);
    events.stop_at = 0x38;
    EXPECT_EQ(t.compile("figure \"f\"\nmousedown 2 disp('a')"), 1234);
    EXPECT_EQ(t.block->record_fill, fill);
    ctx->compile_hook = nullptr;
}

// Without a text the source comes through the "+readlib" hooks under the
// empty name (no extension: the file "."), into the library-source record.
TEST(VkCompiler, SourceReadThroughTheHooks) {
    SourceHooks hooks;
    Compiler t;
    t.begin(4 << 20, hooks.table());
    // Lets the compiler measure the leading byte-order mark so it can be dropped from the stored
    // text.
    block_engine(t.block)->bom_length_fn = utf8_bom_length; // as the hosts do
    const std::string kept = "title \"t\"\nfunctions {@\nfunction y = twice(x)\n y = 2 * x;\n@}\n"
                             "functions {@\nfunction y = thrice(x)\n y = 3 * x;\n@}\n";
    hooks.add(".", "\xEF\xBB\xBF// charset=utf-8\n" + kept, 1, true);
    int32_t id = -1;
    ASSERT_EQ(compile_vk_file(t.block, nullptr, 0, &id), 0);
    EXPECT_EQ(t.kinds(id), (std::vector<int32_t>{1, 49, 2}));
    int32_t p = -1;
    ASSERT_EQ(find_record(t.block, id, &p, 49), 0);
    const int32_t* w = words(t.block);
    // The kind 49 record, as checked here: word 1 is its size; words 2 to 4 hold the start, length
    // and line of the first functions part; word 5 is the text's byte length; the text starts at
    // word 6.
    const auto n = size_t(w[p + 5]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + p + 6), n), kept)
        << "no byte-order mark, no charset line";
    // (n + 4) / 4 whole words hold the text with at least one byte to spare. For example, n = 100
    // gives 26 words, so the record takes 26 + 6 = 32 words.
    EXPECT_EQ(w[p + 1], int32_t((n + 4) / 4 + 6));
    // The first functions part: its start, length and line.
    EXPECT_EQ(w[p + 2], int32_t(kept.find("function y = twice")));
    EXPECT_EQ(w[p + 3], int32_t(std::strlen("function y = twice(x)\n y = 2 * x;\n")));
    EXPECT_EQ(w[p + 4], 3);
    EXPECT_EQ(find_instance_record(t.block, id)->sandboxed, 1);
    EXPECT_EQ(run(t.block, "assert(twice(2) == 4 && thrice(2) == 6)"), 0);

    // Lines count without the charset line; a failure removes the record.
    const int32_t fill = t.block->record_fill;
    hooks.add(".", "% charset=utf-8\ntitle \"t\"\nfoo\n");
    EngineContext* ctx = block_engine(t.block);
    EXPECT_EQ(compile_vk_file(t.block, nullptr, 0, &id), ST_VK_UNKNOWN_KEYWORD);
    EXPECT_EQ(ctx->err_line, 2);
    EXPECT_EQ(t.block->record_fill, fill);

    // A figure script keeps the text the hooks read.
    const std::string script = "ran = 1;\ndisp(ran)\n";
    hooks.add(".", script);
    t.errors.clear();
    ASSERT_EQ(compile_vk_file(t.block, nullptr, 0, &id), 0) << t.errors;
    EXPECT_EQ(t.kinds(id), (std::vector<int32_t>{1, 52}));
    // (p = -1) restarts the search from the start. In the script record, word 2 is the byte length
    // and the text follows from word 3.
    ASSERT_EQ(find_record(t.block, id, &(p = -1), 52), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + p + 3), size_t(w[p + 2])), script);
    EXPECT_EQ(find_instance_record(t.block, id)->sandboxed, 0);

    hooks.remove(".");
    const int32_t before = t.block->record_fill;
    // With no source under ".", nothing is added and the status is ST_LIBRARY_NOT_FOUND.
    EXPECT_EQ(compile_vk_file(t.block, nullptr, 0, &id), ST_LIBRARY_NOT_FOUND);
    EXPECT_EQ(t.block->record_fill, before);

    // A text larger than the room left asks for a larger block.
    Compiler small;
    small.begin(1 << 20, hooks.table());
    hooks.add(".", kept);
    const int32_t region = record_region_words(small.block);
    // A record of kind 99, sized in word 1 to span all but 30 words of the region, leaves too
    // little room for the text. Growing the block for the status ST_VK_FILE_MEMORY lets the retry
    // succeed.
    words(small.block)[0] = 99;
    words(small.block)[1] = region - 30;
    small.block->record_fill = region - 30;
    EXPECT_EQ(compile_vk_file(small.block, nullptr, 0, &id), ST_VK_FILE_MEMORY);
    EXPECT_EQ(small.block->record_fill, region - 30);
    ASSERT_TRUE(grow_instance_block(&small.block, ST_VK_FILE_MEMORY));
    ASSERT_EQ(compile_vk_file(small.block, nullptr, 0, &id), 0);
    EXPECT_EQ(small.kinds(id), (std::vector<int32_t>{1, 49, 2}));
}

TEST(VkCompiler, KeysDefinesAndOptions) {
    Compiler t;
    t.begin();
    int32_t id;
    const std::string long_name(100, 'n');
    // A define whose name is 100 characters long is rejected as a bad define.
    EXPECT_EQ(t.compile(std::string("define ").append(long_name).append(" = 3")), ST_VK_BAD_DEF);
    ASSERT_EQ(t.compile("userinterface noappmenus, appmenus\n"
                        "define A = _auto\ndefine B = _auto\ndefine C = B\n"
                        "figure \"f\"\nmousedown B disp(1)\nkeydown \"up\" disp(2)\n"
                        "keydown \"\xC3\xA9\" disp(3)",
                        &id),
              0);
    EXPECT_EQ(find_instance_record(t.block, id)->ui_options, 2);
    int32_t p = -1;
    const int32_t* w = words(t.block);
    std::vector<int32_t> values;
    // Each call continues from p to the next kind 47 record; the last word of each record is
    // collected. A and B, both _auto, give 1 and 2, and C = B copies 2.
    while (find_record(t.block, id, &p, 47) == 0)
        values.push_back(w[p + w[p + 1] - 1]);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 2}));
    p = -1;
    // The kind 31 record for mousedown B holds B's value, 2, as its filter at word 2.
    ASSERT_EQ(find_record(t.block, id, &p, 31), 0);
    EXPECT_EQ(w[p + 2], 2) << "the filter of the second define";
    p = -1;
    // Kind 45 records are checked as stored: word 2, then the key bytes from word 3. The second
    // search continues past the first record.
    ASSERT_EQ(find_record(t.block, id, &p, 45), 0);
    EXPECT_EQ(w[p + 2], 3);
    EXPECT_EQ(std::memcmp(w + p + 3, "\xEF\x9C\x80", 4), 0);
    ASSERT_EQ(find_record(t.block, id, &p, 45), 0);
    EXPECT_EQ(w[p + 2], 2);
    // The run shows that C took B's value and that defines are visible as constants.
    EXPECT_EQ(run(t.block, "assert(C == 2)"), 0) << "defines are constants of the file";
}

TEST(VkCompiler, LanguageSections) {
    Compiler t;
    t.begin();
    int32_t id;
    ASSERT_EQ(t.compile("beginlanguage \"English;en\"\ntitle \"t\"\nbeginlanguage \"Francais;fr\"\n"
                        "beginlanguage \"Anglais;en\"\nendlanguage",
                        &id),
              0);
    int32_t header;
    ASSERT_EQ(find_instance_header(t.block, id, &header), 0);
    const int32_t* w = words(t.block);
    // current_language equals the offset stored in the kind 17 record below.
    EXPECT_EQ(find_instance_record(t.block, id)->current_language, 12);
    // The first two beginlanguage lines add kind 16 records. The third repeats "en" and adds kind
    // 17 instead, and endlanguage is followed by kind 18.
    EXPECT_EQ(t.kinds(id), (std::vector<int32_t>{1, 16, 2, 16, 17, 18, 49}));
    // The repeated language: [17][3][offset of the first].
    int32_t p = header;
    while (w[p] != 17)
        p += w[p + 1];
    EXPECT_EQ(w[p + 1], 3);
    EXPECT_EQ(w[p + 2], 12);
}

// The text of `_menuFlags` lies in the largest free block of the heap.
std::string menu_text(Compiler& t, int64_t n) {
    int32_t position, capacity;
    // The walk gives the position of the largest free block, and n bytes are read from its slots.
    graphics_heap_walk(block_region(t.block, 1), false, &position, &capacity, nullptr);
    const char* text =
        reinterpret_cast<const char*>(graphics_heap_slots(block_region(t.block, 1), position));
    return std::string(text, size_t(n));
}

TEST(VkCompiler, MenuFlags) {
    Compiler t;
    t.begin();
    ASSERT_EQ(t.compile("variable a, b\nmenu \"One\" a = 1\n"
                        "menu \"Two\" _checkmark(b > 1) :enable(a == 1) b = 2\n"
                        "menu \"Three\" a = 3\nimport \"In\" a = 4\n"),
              0);
    // A row of each entry on the entry's line, so that an error names it.
    const std::string body = ";\n_r0=[1,0];\n_r1=[(a == 1),(b > 1)];\n_r2=[1,0];_M=[_r0;_r1;_r2];"
                             "\n_r3=[1];_I=[_r3];\n_E=[];\n";
    const std::string text = menu_text(t, 4096 + int64_t(body.size()));
    // The parameters are the variables read, followed by _xdatatype and _param.
    const std::string head = "function (_M,_I,_E)=_menuFlags(a,b,_xdatatype,_param)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The header is padded with blanks so that the body starts at byte 4096.
    EXPECT_EQ(text.find_first_not_of(' ', head.size()), 4096u);
    EXPECT_EQ(text.substr(4096), body);
    // With a = 1 and b = 2, every menu row's enable is 1. The second row's checkmark b > 1 is also
    // 1, so m is [1 0; 1 1; 1 0]. The import entry alone makes up _I, and there is no export, so
    // _E is empty.
    EXPECT_EQ(run(t.block,
                  "[m, i, e] = _menuFlags(1, 2, '', 0); assert(isequal(m, [1 0; 1 1; 1 0]));"
                  "assert(isequal(i, 1)); assert(isempty(e))"),
              0);

    Compiler plain;
    plain.begin();
    ASSERT_EQ(plain.compile("menu \"a\" disp(1)\nexport \"b\" disp(2)"), 0);
    EXPECT_EQ(run(plain.block, "assert(~exist('_menuFlags'))"), 0) << "no clause, no function";
}

TEST(VkCompiler, MenuFlagsHeaderTooLong) {
    Compiler t;
    t.begin(8 << 20);
    std::string text = "variable";
    // 150 names of 27 characters each make the header too long. The compile still succeeds, but no
    // _menuFlags is generated.
    for (int k = 0; k < 150; ++k)
        text.append(" v").append(20, 'x').append(std::to_string(100000 + k));
    text += "\nmenu \"m\" _enable(1) disp(1)\n";
    ASSERT_EQ(t.compile(text), 0);
    EXPECT_EQ(run(t.block, "assert(~exist('_menuFlags'))"), 0);
}

TEST(VkCompiler, MenuFlagsBoundedByTheFreeBlock) {
    // A display list takes all of the heap but a block of 9000 bytes: the
    // body of many long clauses does not fit there, and region 1 is asked
    // for room for the whole text.
    Compiler t;
    t.begin(1 << 20);
    uint8_t* heap = block_region(t.block, 1);
    // Heap units are 8 bytes. The list with id 99, closed at position 2, leaves 1125 units (9000
    // bytes) free beyond the room kept for an instance record.
    const int32_t after_instance = graphics_heap_capacity(heap) - kInstanceRecordBytes / 8;
    graphics_heap_close_list(heap, 2, 99, after_instance - 1125 - 2);
    std::string text = "variable a\n";
    for (int k = 0; k < 60; ++k)
        text.append("menu \"m\" _enable(a == ").append(80, '1').append(") disp(1)\n");
    const int32_t fill = t.block->record_fill;
    EXPECT_EQ(t.compile(text), ST_VK_PLOT_OVERFLOW);
    // grow_need asks for more than the whole text would take, header and bodies included.
    EXPECT_GT(t.block->grow_need, 4096 + 60 * 100);
    EXPECT_EQ(t.block->record_fill, fill);
    int32_t position, length;
    // The display list stays at position 2 after the failed compile.
    ASSERT_TRUE(graphics_heap_find_list(heap, 99, &position, &length));
    EXPECT_EQ(position, 2);
}

TEST(VkCompiler, CapacityAndRecompilation) {
    const std::string text = "variable a, b\ntitle \"t\"\ninit (a, b) = size(ones(2, 3))\n";
    Compiler roomy;
    roomy.begin();
    int32_t id;
    ASSERT_EQ(roomy.compile(text, &id), 0);

    Compiler t;
    t.begin(1 << 20);
    // A record of no instance fills region 2 but for a few words.
    const int32_t region = record_region_words(t.block);
    words(t.block)[0] = 99;
    words(t.block)[1] = region - 20;
    t.block->record_fill = region - 20;
    EXPECT_EQ(t.compile(text, &id), ST_VK_FILE_MEMORY);
    EXPECT_EQ(t.block->record_fill, region - 20);
    EXPECT_EQ(t.block->instance_count, 0);
    ASSERT_TRUE(grow_instance_block(&t.block, ST_VK_FILE_MEMORY));
    ASSERT_EQ(t.compile(text, &id), 0);
    // The retry in the grown block gets id 0.
    EXPECT_EQ(id, 0) << "the rolled-back compilation took no id";
    const int32_t base = region - 20;
    EXPECT_EQ(t.kinds(id), roomy.kinds(0));
    // The records take as many words after the base as the same text took in the roomy block.
    EXPECT_EQ(t.block->record_fill - base, roomy.block->record_fill);
    // Word 3 of the header is compared with the roomy block's to show the same library is used.
    EXPECT_EQ(words(t.block)[base + 3], words(roomy.block)[3]) << "the same library";

    int32_t again;
    ASSERT_EQ(t.compile(text, &again), 0) << "the library declared before is found";
    EXPECT_NE(again, id);
    // fill minus the roomy block's fill, plus 3, is word 3 of the newest header, since each
    // compile of this text appends that many words. It must name the same library as the first
    // compile.
    EXPECT_EQ(words(t.block)[t.block->record_fill - roomy.block->record_fill + 3],
              words(t.block)[base + 3])
        << "the same library";
}

} // namespace
