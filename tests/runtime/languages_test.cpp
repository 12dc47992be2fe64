// Language sections, the removal of an instance's records, the "+readlib"
// hook, vkload and the instance texts.
#include "runtime/languages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/block/app_status.h"
#include "runtime/block/instance_strings.h"
#include "runtime/figure_library.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Each test starts a 2 MiB block with the runtime table and, optionally, one more table.
struct Host : BlockHost {
    void begin(const BuiltinRecord* extra = nullptr) {
        ASSERT_EQ(start(2 << 20, kRuntimeLibraryTable, extra), 0);
    }
    // Gives -1 if the compile does not set the id.
    int32_t compile(const std::string& text, const char* name = "t.vk") {
        int32_t id = -1;
        EXPECT_EQ(compile_vk_file(block, text.data(), int64_t(text.size()), &id, name), 0) << text;
        return id;
    }
    // find_named_entry moves position on to the next entry. A nonzero status in *st ends the list,
    // and the string is then empty; otherwise it is "name|rest".
    std::string entry(int32_t id, int32_t* position, int* st) {
        const char *name, *rest;
        int32_t n, m;
        *st = find_named_entry(block, id, position, &name, &n, &rest, &m);
        return *st ? std::string()
                   : std::string(name, size_t(n)) + "|" + std::string(rest, size_t(m));
    }
    // Pushes the instance's 't' string onto the engine stack and pops it into a 64-byte buffer;
    // "?" if the push fails.
    std::string title(int32_t id) {
        EngineContext* ctx = block_engine(block);
        if (push_instance_string('t', block, id) != 0) return "?";
        char text[64] = {};
        int32_t n = 0;
        pop_string8_copy(ctx, text, sizeof text, &n);
        return std::string(text, size_t(n));
    }
};

// The third section repeats the code en, and "Deutsch" has no ';'.
const char kLanguages[] = "beginlanguage \"English;en\"\ntitle \"Hello\"\nendlanguage\n"
                          "beginlanguage \"French;fr\"\ntitle \"Bonjour\"\nendlanguage\n"
                          "beginlanguage \"More English;en\"\nendlanguage\n"
                          "beginlanguage \"Deutsch\"\ntitle \"Hallo\"\nendlanguage\n";

TEST(Languages, EntriesListedSelectedByNameOrCode) {
    Host t;
    t.begin();
    const int32_t id = t.compile(kLanguages);
    int st = 0;
    int32_t p = -1;
    std::vector<std::string> listed;
    // Loops until the status is nonzero, which at the end of the list is ST_VK_UNDEFINED_ELEMENT.
    for (std::string e; (e = t.entry(id, &p, &st)), st == 0;)
        listed.push_back(e);
    EXPECT_EQ(st, ST_VK_UNDEFINED_ELEMENT);
    // The repeated en section is no entry; a text without ';' is its own code.
    EXPECT_EQ(listed, (std::vector<std::string>{"English|en", "French|fr", "Deutsch|Deutsch"}));
    // The first section is current after compiling, so its title shows.
    EXPECT_EQ(t.title(id), "Hello");

    InstanceRecord* r = find_instance_record(t.block, id);
    const int32_t english = r->current_language;
    for (const char* name : {"FR", "french"}) {
        // Setting English again before each name makes every selection a change, so
        // LANGUAGE_CHANGED is all the flags hold.
        ASSERT_EQ(set_current_language(t.block, id, english), 0);
        r->flags = 0;
        EXPECT_EQ(select_language_by_name(-1, t.block, id, name), 0) << name;
        EXPECT_EQ(r->flags, uint32_t(LANGUAGE_CHANGED)) << name;
        const char *n1, *r1;
        int32_t l1, l2;
        ASSERT_EQ(current_language_name(t.block, id, &n1, &l1, &r1, &l2), 0);
        EXPECT_EQ(std::string(n1, size_t(l1)), "French");
        EXPECT_EQ(t.title(id), "Bonjour");
    }
    r->flags = 0;
    // French is already current here, and with 6 as the first argument the flags stay 0.
    EXPECT_EQ(select_language_by_name(6, t.block, id, "french"), 0);
    EXPECT_EQ(r->flags, 0u);
    EXPECT_EQ(select_language_by_name(-1, t.block, id, "deutsch"), 0);
    EXPECT_EQ(t.title(id), "Hallo");
    EXPECT_EQ(select_language_by_name(-1, t.block, id, "es"), ST_VK_UNDEFINED_ELEMENT);
    EXPECT_EQ(select_language_by_name(-1, t.block, 999, "en"), ST_VK_NO_INSTANCE);
}

TEST(Languages, LanguageInitRunsTheCurrentSectionsInits) {
    Host t;
    t.begin();
    const int32_t id = t.compile("variable n\n"
                                 "beginlanguage \"English;en\"\ninit n = 1\nendlanguage\n"
                                 "beginlanguage \"French;fr\"\ninit n = n + 2\nendlanguage\n"
                                 "init n = 100\n"
                                 "beginlanguage \"Encore;fr\"\ninit n = n * 10\nendlanguage\n");
    // Makes French current first; its inits are the ones run_language_init should run.
    ASSERT_EQ(select_language_by_name(-1, t.block, id, "fr"), 0);
    int32_t code = -1;
    ASSERT_EQ(find_var_name("n", block_region(t.block, 3), -1, &code), 0);
    uint8_t* data = nullptr;
    EngineContext* ctx = block_engine(t.block);
    // Stores 1 in n directly, bypassing any init, as the starting value.
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(var_store_set(block_region(t.block, 4), id, 0, code, 3, &data), 0);
    value_to_record(ctx, 0, data);
    pop_top(ctx);
    // Initialised already, so that the redraw runs no init handlers.
    find_instance_record(t.block, id)->initialised = 1;
    run_language_init(&t.block, id);
    // Both French sections' inits, in order; neither English nor the
    // instance's own init.
    int32_t cells = 0;
    const uint8_t* value = nullptr;
    ASSERT_EQ(var_store_get(id, block_region(t.block, 4), 0, code, &cells, &value), 0);
    ASSERT_NE(value, nullptr);
    double n = 0;
    ASSERT_EQ(push_value_record(ctx, value), 0);
    arg_get_real_scalar(ctx, 0, &n);
    pop_top(ctx);
    // The two French inits run in file order: (1 + 2) * 10 = 30. English would set 1 and the
    // instance's own init 100.
    EXPECT_EQ(n, 30);
    const uint32_t flags = find_instance_record(t.block, id)->flags;
    EXPECT_EQ(flags & LANGUAGE_CHANGED, 0u);
    EXPECT_NE(flags & TEXTS_CHANGED, 0u);
}

TEST(Languages, RemovingTheMiddleInstanceKeepsTheOthers) {
    Host t;
    t.begin();
    const int32_t a = t.compile("title \"A\"\n", "a.vk");
    const int32_t b = t.compile("title \"B\"\nvariable x\ninit x = 1\n", "b.vk");
    const int32_t c = t.compile(kLanguages, "c.vk");
    int32_t ha, hb, hc;
    ASSERT_EQ(find_instance_header(t.block, a, &ha), 0);
    ASSERT_EQ(find_instance_header(t.block, b, &hb), 0);
    ASSERT_EQ(find_instance_header(t.block, c, &hc), 0);
    const int32_t* w = words(t.block);
    // first holds a's records, from its header up to b's header; last holds c's records, up to the
    // fill.
    const std::vector<int32_t> first(w + ha, w + hb), last(w + hc, w + t.block->record_fill);
    // b's records run from hb to hc, so the fill should drop by hc - hb.
    const int32_t fill = t.block->record_fill - (hc - hb);
    remove_instance_records(t.block, b);
    EXPECT_EQ(find_instance_header(t.block, b, nullptr), ST_VK_NO_INSTANCE);
    EXPECT_EQ(t.block->record_fill, fill);
    w = words(t.block);
    EXPECT_EQ(std::vector<int32_t>(w + ha, w + hb), first);
    ASSERT_EQ(find_instance_header(t.block, c, &hc), 0);
    // c's records now start where b's did.
    EXPECT_EQ(hc, hb);
    EXPECT_EQ(std::vector<int32_t>(w + hc, w + t.block->record_fill), last);
    // Offsets from the header stay right: the languages of c still work.
    EXPECT_EQ(t.title(c), "Hello");
    EXPECT_EQ(select_language_by_name(-1, t.block, c, "fr"), 0);
    EXPECT_EQ(t.title(c), "Bonjour");
    EXPECT_EQ(t.title(a), "A");
    // Nothing happens for an instance without records.
    remove_instance_records(t.block, b);
    EXPECT_EQ(t.block->record_fill, fill);
}

TEST(Languages, ReadlibServesTheFunctionsOfAnInstance) {
    Host t;
    t.begin();
    const std::string functions = "function y = twice(x)\n y = 2 * x;\n";
    t.compile("title \"T\"\nvariable q\nfunctions {@\n" + functions + "@}\n", "demo.vk");
    const uintptr_t data = reinterpret_cast<uintptr_t>(&t.block->environment);
    EngineContext* ctx = block_engine(t.block);
    struct Case {
        const char* name;
        const char* ext;
        bool buffer;
        int offset;
        int size;
        int st;
        std::string text;
        int count;
    };
    const int all = int(functions.size());
    // Only the name _VK_demo with extension lml is served. A null buffer returns just the full
    // length. An offset and size return that slice, and an offset past the end returns 0 bytes.
    const Case cases[] = {
        {"demo", "lml", true, 0, 256, ST_NOT_HERE, "", 0},
        {"_VK_demo", "m", true, 0, 256, ST_NOT_HERE, "", 0},
        {"_VK_other", "lml", true, 0, 256, ST_NOT_HERE, "", 0},
        {"_VK_demo", "lml", false, 0, 0, 0, "", all},
        {"_VK_demo", "lml", true, 0, 256, 0, functions, all},
        {"_VK_demo", "lml", true, 9, 5, 0, functions.substr(9, 5), 5},
        {"_VK_demo", "lml", true, all + 10, 256, 0, "", 0},
    };
    for (const Case& k : cases) {
        char buffer[256] = {};
        int count = -1, line = 1;
        // Starts at 9 so the check that it ends at 0 shows the hook wrote it.
        uint8_t sandboxed = 9;
        const int st = vk_readlib_hook(ctx, k.name, k.ext, nullptr, k.buffer ? buffer : nullptr,
                                       k.size, &count, k.offset, &line, &sandboxed, data);
        EXPECT_EQ(st, k.st) << k.name << " " << k.offset;
        if (st != 0) continue;
        EXPECT_EQ(count, k.count) << k.offset;
        EXPECT_EQ(std::string(buffer, size_t(k.buffer ? count : 0)), k.text);
        EXPECT_EQ(line, 4);
        EXPECT_EQ(sandboxed, 0);
    }
}

// What the window callbacks were given.
struct Windows {
    bool answer = true;
    std::vector<int32_t> created;
    std::string title;

    static bool create(InstanceBlockHeader*, int32_t id, int32_t* window, void* context) {
        auto* w = static_cast<Windows*>(context);
        w->created.push_back(id);
        *window = 9;
        return w->answer;
    }
    static bool op(InstanceBlockHeader*, int32_t, int op, void* text, int32_t, int32_t window,
                   void* context) {
        if (op == 't' && window == 9) static_cast<Windows*>(context)->title = (char*)text;
        return true;
    }
};

TEST(Languages, VkloadOpensANewWindow) {
    Host t;
    t.begin(kFigureLibraryTable);
    // sprintf turns the \n escapes into line ends before vkload compiles the text.
    const char kCall[] = "id = vkload(sprintf('title \"T\"\\nvariable q\\ninit q = 1\\n'));";
    // Both failures are checked against this fill and an instance count of 0, to show nothing was
    // left compiled.
    const int32_t fill = t.block->record_fill;
    // No create_window: nothing is compiled.
    EXPECT_EQ(run(t.block, kCall), ST_VK_NEW_FIGURE_UNSUPPORTED);
    EXPECT_EQ(t.block->record_fill, fill);
    EXPECT_EQ(t.block->instance_count, 0);

    Windows windows;
    t.block->callbacks.create_window = Windows::create;
    t.block->callbacks.window_op = Windows::op;
    t.block->callbacks.window_context = &windows;
    windows.answer = false;
    EXPECT_EQ(run(t.block, kCall), ST_VK_CANNOT_CREATE_FIGURE);
    EXPECT_EQ(t.block->record_fill, fill);
    EXPECT_EQ(t.block->instance_count, 0);

    windows.answer = true;
    ASSERT_EQ(run(t.block, kCall), 0);
    ASSERT_EQ(t.block->instance_count, 1);
    const InstanceRecord* r = instance_record_at(t.block, 0);
    EXPECT_EQ(run(t.block, ("assert(id == " + std::to_string(r->id) + ")").c_str()), 0);
    // A new instance carries only the RESET flag and the window that create reported.
    EXPECT_EQ(r->flags, uint32_t(RESET));
    EXPECT_EQ(r->host_window, 9);
    EXPECT_EQ(windows.title, "T");
}

TEST(InstanceStrings, TitleSetAndReadBack) {
    Host t;
    t.begin();
    const int32_t id = t.compile("title \"Demo\"\n");
    // Without a calling instance.
    EXPECT_EQ(run(t.block, "vktitle('x');"), ST_BAD_CONTEXT);
    t.block->environment.instance_id = id;
    EXPECT_EQ(run(t.block, "assert(isequal(vktitle(), 'Demo'))"), 0);
    // The later call wins.
    EXPECT_EQ(run(t.block, "vktitle('Shown'), vktitle('Set');"), 0);
    EXPECT_EQ(t.title(id), "Set");
    EXPECT_EQ(run(t.block, "vktitle('New title'); assert(isequal(vktitle(), 'New title'))"), 0);
    // A non-string stores the empty value: the file's title shows again.
    EXPECT_EQ(run(t.block, "vktitle(3); assert(isequal(vktitle(), 'Demo'))"), 0);
    // After vktitle(3), the store entry for code 104 is defined and holds kRefEmpty.
    const uint8_t* store = block_region(t.block, 4);
    EXPECT_TRUE(var_store_is_defined(store, id, 0, 104));
    int32_t ref = 0;
    ASSERT_EQ(var_store_reference(store, id, 0, 104, &ref), 0);
    EXPECT_EQ(ref, kRefEmpty);
    // Without a version in the text vkversion is empty, while vkhelp still returns text.
    EXPECT_EQ(run(t.block, "assert(isempty(vkversion()) && ischar(vkhelp()))"), 0);
    // The 5 UTF-8 bytes of "café" read back as 4 characters, with é as 233.
    ASSERT_EQ(set_instance_string("caf\xC3\xA9", t.block, id, 5, 'v'), 0);
    EXPECT_EQ(run(t.block, "assert(isequal(double(vkversion()), [99 97 102 233]))"), 0);
    EXPECT_EQ(push_instance_string('x', t.block, id), ST_ILLEGAL);
}

} // namespace
