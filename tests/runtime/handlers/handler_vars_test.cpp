// The handler-variable builtins: values by validity bits, _kz's branches,
// keys and event names, _v, the extent, the setters and _auto.
#include "runtime/handlers/handler_vars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/block/instance_record.h"
#include "tests/runtime/handler_fixture.h"

namespace {

// The top value as "rows x columns: re [im]" and pops it.
std::string shape(EngineContext* ctx) {
    // %g prints each real part. When im is not null, a signed imaginary part with an i follows, so
    // 3 and 4 print as 3+4i. The text is capped at 200 bytes.
    int32_t rows = 0, columns = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (arg_get_matrix(ctx, 0, &rows, &columns, &re, &im) != 0) {
        pop_top(ctx);
        return "?";
    }
    char text[200];
    int n = std::snprintf(text, sizeof text, "%dx%d:", int(rows), int(columns));
    for (int64_t k = 0; k < int64_t(rows) * columns; ++k) {
        n += std::snprintf(text + n, sizeof text - size_t(n), " %g", re[k]);
        if (im) n += std::snprintf(text + n, sizeof text - size_t(n), "%+gi", im[k]);
    }
    pop_top(ctx);
    return text;
}

// Each case sets only event.valid and reads one handler variable. Without its bits a code gives an
// empty 0x0 value, and with more bits it gives more rows: the code shown as 17 yields 1, then 1 2,
// then 1 2 5 from x0, y0 and z0.
TEST(HandlerVars, ValuesByValidityBits) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile("variable a\n"), 0);
    CurrentEvent& e = t.block->event;
    e.x = 3, e.y = 4, e.x0 = 1, e.y0 = 2, e.z0 = 5, e.x1 = 6, e.y1 = 8, e.z1 = 9;
    e.dx = 0.5, e.dy = -0.5, e.q0 = 10, e.q1 = 11;
    struct Case {
        int32_t code;
        uint32_t valid;
        const char* value;
    };
    const Case cases[] = {
        {2, 0x1, "0x0:"},
        {2, 0x9, "1x1: 3+4i"},
        {5, 0x1, "1x1: 3"},
        {9, 0x2, "0x0:"},
        {14, 0x9, "1x1: 5"},
        {17, 0x2 | 0x40, "1x1: 1"},
        {17, 0x2 | 0x10, "2x1: 1 2"},
        {17, 0x2 | 0x10 | 0x40, "3x1: 1 2 5"},
        {18, 0x20, "0x0:"},
        {25, 0x100 | 0x200, "2x1: 10 11"},
        {25, 0x100, "1x1: 10"},
        {22, 0x4000 | 0x1 | 0x4, "1x1: 0.5"},
        {22, 0x1 | 0x4, "1x1: 3"},
        {24, 0x1 | 0x4 | 0x8 | 0x20, "1x1: 3+4i"},
        {19, 0x1 | 0x4, "1x1: 2"},
        {29, 0x0, "0x0:"},
        {28, 0xffff, "0x0:"},
    };
    EngineContext* ctx = block_engine(t.block);
    for (const Case& c : cases) {
        e.valid = c.valid;
        ASSERT_EQ(handler_variable(c.code, t.block, t.id, false), 0);
        EXPECT_EQ(shape(ctx), c.value) << c.code << " " << c.valid;
    }
}

// Code 21 gives (x1 + i y1) / (x + i y): 4+2i over 2 is 2+1i. In the second case, dividing
// 1e300+1i by 1+1e300i by way of x*x + y*y would overflow at 1e600, yet the expected 2e-300-1i
// still comes out. A zero divisor gives NaNs, inf or a bare nan, and a result with no imaginary
// part prints as real.
TEST(HandlerVars, ComplexQuotientBySmith) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile("variable a\n"), 0);
    CurrentEvent& e = t.block->event;
    e.valid = 0x1 | 0x4 | 0x8 | 0x20;
    struct Case {
        double x, y, x1, y1;
        const char* value;
    };
    const Case cases[] = {
        {2, 0, 4, 2, "1x1: 2+1i"},     {1, 1e300, 1e300, 1, "1x1: 2e-300-1i"},
        {0, 0, 1, 1, "1x1: nan+nani"}, {0, 0, 2, 0, "1x1: inf"},
        {0, 0, 0, 0, "1x1: nan"},
    };
    EngineContext* ctx = block_engine(t.block);
    for (const Case& c : cases) {
        e.x = c.x, e.y = c.y, e.x1 = c.x1, e.y1 = c.y1;
        ASSERT_EQ(handler_variable(21, t.block, t.id, false), 0);
        std::string v = shape(ctx);
        // A NaN may print as nan, NAN or -nan depending on the C library and its sign bit, so the
        // text is folded to lower case and any minus sign before nan is removed.
        for (auto& ch : v)
            ch = char(std::tolower(ch));
        for (size_t at; (at = v.find("-nan")) != std::string::npos;)
            v.erase(at, 1);
        EXPECT_EQ(v, c.value) << c.x << " " << c.y;
    }
}

// The menu handlers are kind 24, counted in order. Key 0xF700 reads as two codes, 117 112, 'a'
// reads as 97, and 0 gives [], compared as "". Only kinds 31 and 41 give an event name. The _v
// check writes an empty e, a nondumpable hidden and w, then expects k, ev, w and e in store order.
TEST(HandlerVars, BuiltinsInHandlers) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile("variable k, ev, v, w, e, u, cnt\n"
                        "variable _nondumpable hidden\n"
                        "menu \"Key\" k = double(_key)\n"
                        "menu \"Event\" ev = _event\n"
                        "menu \"V\" (v, cnt) = fields(_v)\n"
                        "menu \"W\" w = [_width _height _fd]\n"
                        "menu \"Set\" _idletime(2)\n"
                        "define D = _auto\n"
                        "menu \"Auto\" u = D\n"
                        "functions {@\n"
                        "function [f, n] = fields(s)\n"
                        "  c = fieldnames(s); f = sprintf('%s,', c{:}); n = numel(c);\n"
                        "@}\n"),
              0)
        << t.errors;
    struct KeyCase {
        uint16_t key;
        const char* value;
    };
    for (const KeyCase& c : {KeyCase{0xF700, "117 112"}, KeyCase{'a', "97"}, KeyCase{0, ""}}) {
        HandlerCall call = t.call(t.handler(24, 0));
        call.key = c.key;
        ASSERT_EQ(call_handler(call), 0) << t.errors;
        std::string v = t.value("k");
        EXPECT_EQ(v == "[]" ? "" : v, c.value);
    }
    struct EventCase {
        int32_t kind;
        const char* name;
    };
    for (const EventCase& c : {EventCase{31, "'mousedown'"}, EventCase{41, "'draw'"},
                               EventCase{33, "''"}, EventCase{24, "''"}}) {
        HandlerCall call = t.call(t.handler(24, 1));
        call.kind = c.kind;
        ASSERT_EQ(call_handler(call), 0) << t.errors;
        EXPECT_EQ(t.value("ev"), c.name);
    }
    // _v: an empty value is listed, an undefined or a nondumpable one is not.
    uint8_t* data = nullptr;
    ASSERT_EQ(var_store_set(block_region(t.block, 4), t.id, 0, t.code("e"), 0, &data), 0);
    t.set("hidden", 1);
    t.set("w", 2);
    ASSERT_EQ(call_handler(t.call(t.handler(24, 2))), 0) << t.errors;
    EXPECT_EQ(t.value("v"), "'k,ev,w,e,'") << "in store order";
    ASSERT_EQ(call_handler(t.call(t.handler(24, 3))), 0) << t.errors;
    EXPECT_EQ(t.value("w"), "1 1 1") << "the extent 0 to 1 at creation";
    ASSERT_EQ(call_handler(t.call(t.handler(24, 4))), 0) << t.errors;
    EXPECT_EQ(find_instance_record(t.block, t.id)->idle_mode, 1);
    EXPECT_EQ(find_instance_record(t.block, t.id)->idle_parameter, 2.0);
    ASSERT_EQ(call_handler(t.call(t.handler(24, 5))), 0) << t.errors;
    EXPECT_NE(t.value("u"), "undefined");
    // Outside a definition, and without a calling instance.
    EXPECT_EQ(run(t.block, "_auto"), ST_BAD_CONTEXT);
    EXPECT_EQ(run(t.block, "_msg('x')"), ST_BAD_CONTEXT);
    EXPECT_EQ(run(t.block, "_idleprop(1)"), ST_BAD_CONTEXT);
    EXPECT_EQ(run(t.block, "assert(isempty(_x) && ~firstrun && _width == 0)"), 0) << t.errors;
}

} // namespace
