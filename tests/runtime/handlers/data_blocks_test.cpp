// Data blocks without an input handler: the text of the data function,
// values set and left alone, the instance texts, a block that fails and a
// layout value the stand-in refuses.
#include "runtime/handlers/data_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/context_fields.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/import_export.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Test host that compiles one VK text into a block with only the runtime library table, then
// passes that instance's id to the data-block calls under test.
struct Data : BlockHost {
    int32_t id = -1;

    // The order matters: compile first so the instance id exists, then reset the variable store
    // (block region 4) for that id, which every later read and write here uses. The default size 4
    // << 20 is 4 MiB.
    void load(const std::string& text, size_t bytes = 4 << 20) {
        ASSERT_EQ(start(bytes, kRuntimeLibraryTable), 0);
        ASSERT_EQ(compile_vk_file(block, text.data(), int64_t(text.size()), &id, "d.vk"), 0);
        ASSERT_EQ(var_store_reset(id, block_region(block, 4)), 0);
    }
    // Takes the path a host takes. find_data_text gives the data text's byte offset and length in
    // region 2, and compile_input_handler gets both. A lookup status is returned as it is, so an
    // instance with no data record fails before anything compiles. The block goes by address
    // because the compile may grow and move it.
    int apply() {
        int32_t offset = -1, length = -1;
        if (int st = find_data_text(block, id, &offset, &length)) return st;
        return compile_input_handler(&block, id, offset, length);
    }
    // Looks a name up in region 3. c stays -1 when find_var_name does not find it.
    int32_t code(const char* name) {
        int32_t c = -1;
        find_var_name(name, block_region(block, 3), -1, &c);
        return c;
    }
    // The value of a variable as the text `disp` gives, "undefined" when
    // it has none.
    std::string value(const char* name) { return value_of(code(name)); }
    // Reads level 0 only. A defined variable with null data prints "[]". A char value is copied
    // into 64 zeroed bytes, so it always ends in a zero. Anything else is popped as a real scalar
    // and cut by int(), so 2.7 reads as "2", and a non-scalar fails the EXPECT.
    std::string value_of(int32_t c) {
        const uint8_t* store = block_region(block, 4);
        if (!var_store_is_defined(store, id, 0, c)) return "undefined";
        int32_t cells = 0;
        const uint8_t* data = nullptr;
        EXPECT_EQ(var_store_get(id, store, 0, c, &cells, &data), 0);
        EngineContext* ctx = block_engine(block);
        if (data == nullptr) return "[]";
        EXPECT_EQ(push_value_record(ctx, data), 0);
        std::string out;
        if (value_is_char(ctx, 0)) {
            char text[64] = {};
            EXPECT_EQ(pop_string8_copy(ctx, text, sizeof text, nullptr), 0);
            return std::string("'") + text + "'";
        }
        double x = 0;
        EXPECT_EQ(pop_real_scalar(ctx, &x), 0);
        return std::to_string(int(x));
    }
};

// The data text is the body between "data {@" and "@}" without its first newline. The built
// function names a and b in declaration order, followed by the fixed underscore outputs. The
// _nondumpable variable declared between a and b appears nowhere. Declared variables start as
// '_undef', the fixed ones as '', [] or {}, and the data text is appended as written.
TEST(DataBlocks, FunctionText) {
    Data t;
    t.load("variable a\nvariable _nondumpable hidden\nvariable b\ndata {@\n a = 1;\n@}\n");
    int32_t offset, length;
    ASSERT_EQ(find_data_text(t.block, t.id, &offset, &length), 0);
    const std::string data(reinterpret_cast<const char*>(block_region(t.block, 2)) + offset,
                           size_t(length));
    EXPECT_EQ(data, "a = 1;\n");
    ASSERT_EQ(build_data_function(t.block, t.id, data.data(), int32_t(data.size())), 0);
    const std::string expected =
        "function (a,b,_plots,_plotprops,_plot3d,_plotsync,_plotpos,_plotsize,_plotspring,"
        "_plotparam,_title,_version,_help,_winsize)=f; a='_undef'; b='_undef'; "
        "_plots='';_plotprops=[];_plot3d=[];_plotsync=[];_plotpos=[];_plotsize=[];"
        "_plotspring=[];_plotparam={};_title=[];_version=[];_help=[];_winsize=[]; a = 1;\n";
    // build_data_function leaves its text in region 2 at record_fill words of 4 bytes, past the
    // records. The test reads it there; with a record_fill of 100 it would start at byte 400.
    const char* scratch =
        reinterpret_cast<const char*>(block_region(t.block, 2)) + int64_t(t.block->record_fill) * 4;
    EXPECT_EQ(std::string(scratch, expected.size()), expected);
}

// Both a and b start at 1, then b is overwritten with 7, so each case shows which variable the
// data text wrote. An error leaves a at 1 and the title column undefined. A refused _plots value
// still keeps a = 8. A number given to _title is dropped, so the title stays [].
TEST(DataBlocks, SetValuesAndLeaveTheOthers) {
    struct Case {
        const char* data;
        int st;
        const char* a;
        const char* b;
        const char* title;
    };
    const Case cases[] = {
        {"a = 5;", 0, "5", "7", "[]"},
        {"b = 3; a = 'x';", 0, "'x'", "3", "[]"},
        {"a = 6; _title = 'New';", 0, "6", "7", "'New'"},
        {"_title = 3;", 0, "1", "7", "[]"},
        {"a = 9; error('stop');", ST_USER_ERROR, "1", "7", "undefined"},
        {"a = 8; _plots = 'grid';", ST_NOT_SUPPORTED, "8", "7", "undefined"},
    };
    // Each case gets a new Data, so no store carries over from the case before.
    for (const Case& c : cases) {
        Data t;
        t.load(std::string("variable a, b\ndata {@\n") + c.data + "\n@}\n");
        ASSERT_EQ(run(t.block, "0;"), 0);
        EngineContext* ctx = block_engine(t.block);
        ASSERT_EQ(push_real(ctx, 1), 0);
        int32_t units = 0;
        // Both values are real scalars, so the size measured for 1 is also used for 7 and for both
        // names.
        value_record_size(ctx, 0, &units);
        for (const char* name : {"a", "b"}) {
            uint8_t* data = nullptr;
            // var_store_set reserves units and returns where they start. value_to_record then
            // copies the top value there, which stays on the stack until pop_top.
            ASSERT_EQ(var_store_set(block_region(t.block, 4), t.id, 0, t.code(name), units, &data),
                      0);
            value_to_record(ctx, 0, data);
        }
        pop_top(ctx);
        ASSERT_EQ(push_real(ctx, 7), 0);
        uint8_t* data = nullptr;
        ASSERT_EQ(var_store_set(block_region(t.block, 4), t.id, 0, t.code("b"), units, &data), 0);
        value_to_record(ctx, 0, data);
        pop_top(ctx);
        // Measured after every push has been popped. apply must leave the descriptor stack at this
        // depth whether it succeeds or fails.
        const int32_t depth = block_engine(t.block)->desc_top;
        EXPECT_EQ(t.apply(), c.st) << c.data;
        EXPECT_EQ(t.value("a"), c.a) << c.data;
        EXPECT_EQ(t.value("b"), c.b) << c.data;
        EXPECT_EQ(t.value_of(104), c.title) << c.data;
        EXPECT_EQ(block_engine(t.block)->desc_top, depth) << c.data;
        // Whatever the status, apply must clear the current instance and must leave no _d_
        // variable in the engine workspace.
        EXPECT_EQ(t.block->environment.instance_id, -1) << c.data;
        EXPECT_EQ(run(t.block, "assert(~exist('_d_'))"), 0) << c.data;
    }
}

// An instance with no data record gives ST_VK_UNDEFINED_ELEMENT, and an id one past it gives
// ST_VK_NO_INSTANCE. compile_input_handler called with an offset of 4 and the whole records size
// still reports the missing data record, so it refuses the instance before it uses either number.
TEST(DataBlocks, NoDataRecord) {
    Data t;
    t.load("variable a\n");
    int32_t offset, length;
    EXPECT_EQ(find_data_text(t.block, t.id, &offset, &length), ST_VK_UNDEFINED_ELEMENT);
    EXPECT_EQ(find_data_text(t.block, t.id + 1, &offset, &length), ST_VK_NO_INSTANCE);
    EXPECT_EQ(compile_input_handler(&t.block, t.id, 4, t.block->records_size),
              ST_VK_UNDEFINED_ELEMENT);
}

TEST(DataBlocks, InputHandlerReadsTheText) {
    // The handler reads the data text line by line from the input
    // descriptor; the block grows and moves while it reads.
    Data t;
    // The block is 1 MiB. Each loop pass allocates 20000 * (n + 1) doubles, which is 160 KB, then
    // 320 KB, then 480 KB, enough to force growth while reading. numel(big) / numel(big) is always
    // 1, so after the three lines count is 3.
    t.load("variable lines, count\n"
           "input (lines, count) = read_lines(1024)\n"
           "data {@\nalpha\nbeta\ngamma\n@}\n"
           "functions {@\nfunction [s, n] = read_lines(fd)\n  s = '';\n  n = 0;\n"
           "  line = fgetl(fd);\n  while ~isempty(line)\n    big = ones(1, 20000 * (n + 1));\n"
           "    s = [s, line, ';'];\n    n = n + numel(big) / numel(big);\n    line = fgetl(fd);\n"
           "  end\n@}\n",
           1 << 20);
    // The input line's argument, 1024, becomes the block's input descriptor at compile time.
    ASSERT_EQ(t.block->input_fd, 1024);
    // The test takes a rise in t.calls across apply as proof that the block was moved.
    const int moves = t.calls;
    ASSERT_EQ(t.apply(), 0) << t.errors;
    EXPECT_GT(t.calls, moves) << "the block moved";
    EXPECT_EQ(t.value("lines"), "'alpha;beta;gamma;'");
    EXPECT_EQ(t.value("count"), "3");
    // After the handler, input_text is -1, and a later read on descriptor 1024 through
    // input_text_hook gives ST_END_OF_FILE. The data text is handed out only once.
    EXPECT_EQ(t.block->input_text, -1);
    char buffer[4];
    int n = 0;
    EXPECT_EQ(input_text_hook(block_engine(t.block), 1024, buffer, 4, &n,
                              reinterpret_cast<uintptr_t>(&t.block->environment)),
              ST_END_OF_FILE);
}

} // namespace
