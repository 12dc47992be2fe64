// Exchange texts written by export handlers and read back: matrices with
// each line end, type and link lines, non-ASCII text through the source
// form, a buffer too small, and the refusals of the reader.
#include "runtime/handlers/xdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/block/app_status.h"
#include "tests/runtime/handler_fixture.h"

namespace {

// Export handlers are numbered from 0 in the order they appear: Matrix, Typed, Cell and Text.
// Typed's type holds double quotes, and Cell's string is UTF-8 with multibyte characters.
const char* kExports = "variable m\n"
                       "export \"Matrix\" _xdata = [1 2.5; -3 4]\n"
                       "export \"Typed\" (_xdata, _xdatatype) = typed()\n"
                       "export \"Cell\" (_xdata, _xdatatype) = cells()\n"
                       "export \"Text\" _xdata = 'abc'\n"
                       "functions {@\n"
                       "function [d, t] = typed()\n"
                       "  d = 7; t = 'my \"type\"';\n"
                       "function [d, t] = cells()\n"
                       "  d = {'h\xC3\xA9llo \xE2\x82\xAC\xE2\x82\xAC', 2}; t = 'cells';\n"
                       "@}\n";

struct Exports : Handlers {
    std::string text;
    int status = 0;

    // next_instance_id is set after begin and before compile, so the instance gets the id that the
    // link line prints; -1 keeps the default.
    void load(int32_t id_first = -1) {
        begin();
        if (id_first >= 0) block->next_instance_id = id_first;
        ASSERT_EQ(compile(kExports), 0) << errors;
    }

    // Runs the n-th export handler into a buffer of `capacity` bytes.
    void run(int n, int32_t capacity, int32_t link = -1) {
        // One guard byte past the capacity, filled with '#', shows whether the handler wrote
        // beyond text_size.
        std::vector<char> buffer(size_t(capacity) + 1, '#');
        int32_t length = -1;
        HandlerCall c = call(handler(20, n));
        c.kind = 20;
        c.call_text = buffer.data();
        c.text_size = capacity;
        c.text_length = &length;
        c.link_index = link;
        status = call_handler(c);
        // length is read only on success; a refused export leaves text empty.
        text = status == 0 ? std::string(buffer.data(), size_t(length)) : "";
        EXPECT_EQ(buffer[size_t(capacity)], '#') << "nothing past the buffer";
    }
};

TEST(Xdata, ExportTexts) {
    struct Case {
        int export_index;
        int32_t line_end_mode;
        int32_t id_first;
        int32_t capacity;
        int32_t link;
        int status;
        const char* text;
    };
    // Mode 1 ends lines with \n and mode 2 with \r\n. Ids print with at least two digits, so 7
    // becomes 07 and 123 stays 123, and a link of -1 drops the link line. Double quotes in the
    // type become single quotes. The three bytes of 'abc' fit a capacity of 3 exactly, while 2 is
    // refused, and the matrix is refused at 55.
    const Case cases[] = {
        {0, 1, -1, 200, -1, 0, "1\t2.5\n-3\t4\n"},
        {0, 2, -1, 200, -1, 0, "1\t2.5\r\n-3\t4\r\n"},
        {0, 1, -1, 55, -1, ST_VK_EXHAUSTED, ""},
        {1, 1, 7, 200, 3, 0, "%VK xdata \"my 'type'\"\n%VK link 07 03\n7\n"},
        {1, 1, 123, 200, 3, 0, "%VK xdata \"my 'type'\"\n%VK link 123 03\n7\n"},
        {1, 2, 7, 200, -1, 0, "%VK xdata \"my 'type'\"\r\n7\r\n"},
        {3, 1, -1, 3, -1, 0, "abc"},
        {3, 1, -1, 2, -1, ST_VK_EXHAUSTED, ""},
    };
    for (const Case& c : cases) {
        Exports t;
        t.load(c.id_first);
        t.block->line_end_mode = c.line_end_mode;
        t.run(c.export_index, c.capacity, c.link);
        EXPECT_EQ(t.status, c.status) << c.text << t.errors;
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.calls, 0) << "a short buffer grows no block";
    }
}

TEST(Xdata, NonAsciiTextReadsBack) {
    Exports t;
    t.load();
    // The cell export needs far more room than the others, so it gets 400 bytes.
    t.run(2, 400);
    ASSERT_EQ(t.status, 0) << t.errors;
    ASSERT_EQ(t.text.rfind("%VK xdata \"cells\"\n", 0), 0u) << t.text;
    EngineContext* ctx = block_engine(t.block);
    // Code 38 reads the data and 39 the type. The data is a cell, so element 1 is pushed and read
    // as UTF-16 to check that the UTF-8 bytes came back as the same characters.
    ASSERT_EQ(read_xdata(t.block, 38, t.text.data(), int32_t(t.text.size())), 0) << t.errors;
    ASSERT_EQ(arg_push_element(ctx, 0, 1), 0);
    uint16_t* units = nullptr;
    int32_t n = 0;
    ASSERT_EQ(arg_get_string16(ctx, 0, &units, &n), 0);
    const std::u16string expected = u"h\u00e9llo \u20ac\u20ac";
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(units), size_t(n)), expected);
    stack_drop_below(ctx, 0, 2);
    ASSERT_EQ(read_xdata(t.block, 39, t.text.data(), int32_t(t.text.size())), 0);
    EXPECT_EQ(t.top_text(), "'cells'");
}

TEST(Xdata, Reading) {
    Handlers t;
    t.begin();
    struct Case {
        int32_t code;
        const char* text;
        int status;
        const char* value;
    };
    // Text without a header reads as a string under code 38, with type 'text' under 39. With a
    // header, \r\n line ends and a link line are accepted and the data line is evaluated, so [1 2]
    // gives a numeric row. A call such as exist('x') is refused, and two values count as too many
    // inputs.
    const Case cases[] = {
        {38, "1\t2\n", 0, "'1\t2\n'"},
        {39, "1\t2\n", 0, "'text'"},
        {38, "", 0, "''"},
        {39, "%VK xdata \"t\"\r\n%VK link 07 03\r\n[1 2]\r\n", 0, "'t'"},
        {38, "%VK xdata \"t\"\r\n%VK link 07 03\r\n[1 2]\r\n", 0, "1 2"},
        {38, "%VK xdata \"t\"\nexist('x')\n", ST_BAD_ARGUMENT, ""},
        {38, "%VK xdata \"t\"\n1, 2\n", ST_TOO_MANY_INPUTS, ""},
    };
    EngineContext* ctx = block_engine(t.block);
    for (const Case& c : cases) {
        // Whether it succeeds or fails, the reader must leave the stack at the depth it found and
        // the error location cleared.
        const int32_t depth = ctx->desc_top;
        const int st = read_xdata(t.block, c.code, c.text, int32_t(std::strlen(c.text)));
        EXPECT_EQ(st, c.status) << c.text;
        if (st == 0) {
            EXPECT_EQ(t.top_text(), c.value) << c.text;
        }
        EXPECT_EQ(ctx->desc_top, depth) << c.text;
        EXPECT_EQ(ctx->location.kind, 0u);
    }
}

} // namespace
