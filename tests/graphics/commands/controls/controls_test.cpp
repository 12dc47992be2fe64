// The figure-control records, double for double, over a list with guard
// slots after its capacity: label and tab segmentation, colours from
// styles, the text-field conversions and radix, the room rules (all at once
// for sliders, row by row for buttons and fields) and the argument faults.
#include "graphics/commands/controls/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Fills every slot from the capacity on. guards_intact finds any change there, so a write past the
// capacity shows up.
constexpr double kGuard = -777.25;
constexpr int32_t kGuards = 16;
// Red sets the lowest byte and blue bits 16 to 23, with 0xff in the top byte of each, black
// included.
constexpr double kRed = 0xff0000ffu;
constexpr double kGreen = 0xff008000u;
constexpr double kBlue = 0xffff0000u;

using List = std::vector<double>;

// A text as the doubles that hold it, 8 bytes to a double, zero padded.
List bytes(const std::string& t, size_t length = 0) {
    // Holds ceil(max(size, length) / 8) doubles: 'OK' takes one, a 6-byte text padded to 19 takes
    // three, and an empty text with no length takes none.
    List out((std::max(t.size(), length) + 7) / 8, 0.0);
    if (!t.empty()) std::memcpy(out.data(), t.data(), t.size());
    return out;
}
// a is taken by value, so the caller's list is left as it was.
List cat(List a, const List& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Push named(const std::string& name, Push value) {
    // Interns the name, pushes the named-argument marker and then the value, returning the first
    // non-zero status.
    return [=](EngineContext* c) {
        int32_t sym = 0;
        const int len = int(name.size());
        if (int st = sym_intern(c, name.c_str(), len, len, &sym)) return st;
        if (int st = push_named_arg_marker(c, sym)) return st;
        return value(c);
    };
}
Push column(std::vector<double> x) {
    return [x](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, int32_t(x.size()), 1, &re, nullptr)) return st;
        std::copy(x.begin(), x.end(), re);
        return 0;
    };
}
Push matrix(int32_t rows, int32_t cols, std::vector<double> x) {
    // x is copied into the real part in the order given.
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(x.begin(), x.end(), re);
        return 0;
    };
}
Push utf8(std::string s) {
    return [s](EngineContext* c) { return push_string_utf8(c, int32_t(s.size()), s.c_str()); };
}
Push truth(bool b) {
    return [b](EngineContext* c) { return push_bool(c, b); };
}

enum class Kind { slider, button, pushbutton, popupmenu, textfield, settabs, vertcontrols };

// An engine, a reset subplot and a list of `capacity` doubles whose first
// `used` hold a start record, with guards after the capacity.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    List mem;
    int32_t wi;
    // The descriptor top at construction. Inputs pushed later are counted from it, and stack_clear
    // compares against it.
    int32_t mark = ctx->desc_top;
    PlotStyle draw;

    explicit Canvas(int32_t cap = 4096, int32_t used = 5)
        : capacity(cap), mem(size_t(cap) + kGuards, kGuard), wi(used) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        init_plot_style(&draw);
        if (used >= 5) {
            const double start[5] = {77, -1, -1, 1, 0};
            std::copy(start, start + 5, mem.begin());
        }
    }
    // The view ends at the capacity, not at the guards, and carries wi so that the worker moves it
    // past what it writes.
    ListView view() { return {mem.data(), capacity, &wi}; }

    int call(Kind kind, const std::vector<Push>& args) {
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        // Each input takes three descriptor slots, so the division gives the input count the
        // worker sees.
        const int n = (ctx->desc_top - mark) / 3;
        switch (kind) {
        case Kind::slider:
            return slider_worker(ctx, n, &sp, view());
        case Kind::button:
            return button_worker(ctx, n, &sp, view());
        case Kind::pushbutton:
            return pushbutton_worker(ctx, n, &sp, view());
        case Kind::popupmenu:
            return popupmenu_worker(ctx, n, &sp, view());
        case Kind::textfield:
            return textfield_worker(ctx, n, &sp, view(), &draw);
        case Kind::settabs:
            return settabs_worker(ctx, n, &sp, view());
        case Kind::vertcontrols:
            return vertcontrols_worker(ctx, n, &sp, view());
        }
        // Reached only for a Kind value outside the enumerators.
        return -1;
    }
    // What the call wrote after the start record.
    List written() const { return List(mem.begin() + 5, mem.begin() + wi); }
    // The records after the start record, one list each.
    std::vector<List> records() const {
        std::vector<List> out;
        // Reads from index 5, after the start record, up to wi. Each record is 4 header doubles
        // (opcode, id, index and payload count) plus its payload.
        ListReader reader(mem.data(), wi, 5);
        ListRecord r;
        while (reader.next(&r))
            out.emplace_back(mem.begin() + r.position, mem.begin() + r.position + 4 + r.n);
        return out;
    }
    bool stack_clear() const { return ctx->desc_top == mark; }
    // Scans from the capacity to the end of mem; any slot that is no longer kGuard means a write
    // went past the view.
    bool guards_intact() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kGuard) return false;
        return true;
    }
};

// The text of a text field: label, NUL, value, up to the next NUL.
struct FieldText {
    std::string label, value;
    double length;
};
FieldText field_text(const List& record) {
    // The text follows the fixed payload as label, NUL, value. room counts its bytes, so a label
    // that fills the room yields an empty value.
    const double length = record[4 + dl::TextField::length];
    const char* text = reinterpret_cast<const char*>(record.data() + 4 + dl::TextField::fixed);
    const size_t room = (record.size() - 4 - dl::TextField::fixed) * 8;
    const size_t label = strnlen(text, room);
    const size_t value = label < room ? strnlen(text + label + 1, room - label - 1) : 0;
    return FieldText{std::string(text, label), std::string(text + label + 1, value), length};
}

TEST(SliderRecords, TabSeparatedPairSharesARow) {
    Canvas cv;
    ASSERT_EQ(cv.call(Kind::slider, {text("a\tb"), column({1, 2}), row({0, 10})}), 0);
    // After the 4 header doubles, the 12 payload doubles hold the range 0 to 10, column 0 (2 for
    // 'b'), the value (1, then 2), one thumb colour 1, the label length 1 and the label's double.
    const List first = cat({66, -1, 1, 12, 0, 10, 0, 0, 0, 0, 0, 1, 1, 1, 1}, bytes("a"));
    const List second = cat({66, -1, 2, 12, 0, 10, 2, 0, 0, 0, 0, 1, 2, 1, 1}, bytes("b"));
    EXPECT_EQ(cv.written(), cat(first, second));
    EXPECT_TRUE(cv.stack_clear()) << "inputs left on the stack";
}

TEST(SliderRecords, KindsColumnsColoursAndIds) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        std::vector<int32_t> opcodes;
        std::vector<double> columns;
        std::vector<std::string> labels;
        List colours; // of the first slider's thumbs
        double id;
    };
    // Kind letters go to the sliders in turn and start over, so 'Lx' over three sliders gives 67,
    // 66, 67. In the same way, two style structures colour three thumbs red, blue, red.
    const Case cases[] = {
        {"'l' is logarithmic",
         {text("x"), real(5), row({1, 100}), text("l")},
         {67},
         {-1},
         {"x"},
         {1},
         -1},
        {"the kind cycles",
         {text("a\nb\nc"), column({1, 2, 3}), row({0, 5}), text("Lx")},
         {67, 66, 67},
         {-1, -1, -1},
         {"a", "b", "c"},
         {1},
         -1},
        {"rows and columns of labels; the last label serves the sliders after it",
         {text("a\tb\tc\nd"), column({1, 2, 3, 4, 5}), row({0, 5})},
         {66, 66, 66, 66, 66},
         {0, 2, 4, -1, -1},
         {"a", "b", "c", "d", "d"},
         {1},
         -1},
        {"a style structure colours the thumbs in turn",
         {text("x"), row({1, 2, 3}), row({0, 5}),
          struct_row({strct({{"Color", text("red")}}), strct({{"Color", text("blue")}})})},
         {66},
         {-1},
         {"x"},
         {kRed, kBlue, kRed},
         -1},
        {"kind, style string and a sixth input, the id",
         {text("x"), row({1, 2}), row({0, 5}), text("l"), text("g"), real(9)},
         {67},
         {-1},
         {"x"},
         {kGreen, kGreen},
         9},
        {"a named id",
         {text("x"), real(1), row({0, 5}), named("id", real(4))},
         {66},
         {-1},
         {"x"},
         {1},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        // A fresh canvas per case keeps one case's records out of the next.
        ASSERT_EQ(cv.call(Kind::slider, c.args), 0);
        const std::vector<List> records = cv.records();
        ASSERT_EQ(records.size(), c.opcodes.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const List& r = records[i];
            // For m thumbs, m values and then m thumb colours follow the fixed payload, and the
            // label's length and bytes follow those.
            const auto m = size_t(r[4 + dl::Slider::count]);
            EXPECT_EQ(r[0], c.opcodes[i]) << "slider " << i;
            EXPECT_EQ(r[1], c.id);
            // Sliders are numbered from 1 in the index slot.
            EXPECT_EQ(r[2], double(i + 1));
            EXPECT_EQ(r[6], c.columns[i]) << "slider " << i;
            const double* label = r.data() + 4 + dl::Slider::fixed + 2 * m;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 1), size_t(label[0])),
                      c.labels[i]);
            if (i == 0) {
                EXPECT_EQ(List(label - m, label), c.colours);
            }
        }
    }
}

// Labels are the UTF-8 bytes of the text, cut only at tabs and line feeds.
TEST(SliderRecords, LabelsAreUtf8) {
    Canvas cv;
    cv.ctx->charset_encode_fn = utf8_encode_chars;
    ASSERT_EQ(cv.call(Kind::slider, {utf8("\xc3\xa9\t\xe4\xb8\xad"), column({1, 2}), row({0, 1})}),
              0);
    const std::vector<List> records = cv.records();
    ASSERT_EQ(records.size(), 2u);
    // Index 14 is the label length, after the 4 header and 10 payload doubles. It counts bytes (2
    // and 3 here), not characters.
    EXPECT_EQ(List(records[0].begin() + 14, records[0].end()), cat({2}, bytes("\xc3\xa9")));
    EXPECT_EQ(List(records[1].begin() + 14, records[1].end()), cat({3}, bytes("\xe4\xb8\xad")));
}

TEST(SliderRecords, RangeRowsAndShapes) {
    struct Case {
        const char* what;
        Push value, range;
        int status;
        size_t records;
    };
    // A range is either one row for all sliders or one row per slider, two columns wide. In the
    // per-slider case the second slider gets 5 and 6 in payload 0 and 1.
    const Case cases[] = {
        {"three ranges for one slider", row({1, 2}), matrix(3, 2, {0, 1, 0, 2, 0, 3}),
         ST_INCOMPATIBLE_SIZE, 0},
        {"a range of three columns", real(1), row({0, 1, 2}), ST_BAD_SIZE, 0},
        {"an empty range writes nothing", real(1), matrix(0, 0, {}), 0, 0},
        {"a range per slider", column({1, 2}), matrix(2, 2, {0, 1, 5, 6}), 0, 2},
        {"no values, no sliders", matrix(0, 0, {}), row({0, 1}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        EXPECT_EQ(cv.call(Kind::slider, {text("x"), c.value, c.range}), c.status);
        EXPECT_EQ(cv.records().size(), c.records);
        if (c.records == 2) {
            EXPECT_EQ(cv.records()[1][4], 5);
            EXPECT_EQ(cv.records()[1][5], 6);
        }
    }
}

TEST(ButtonRecords, CheckBoxRowKeepsItsValue) {
    Canvas cv;
    ASSERT_EQ(cv.call(Kind::button, {text("on"), real(1), text("c")}), 0);
    // Payload 0 holds the value 1, and payload 5 counts one colour, 1. The label length 2 and one
    // double of text follow, 9 in all.
    EXPECT_EQ(cv.written(), cat({69, -1, 1, 9, 1, 0, 0, 0, 0, 1, 1, 2}, bytes("on")));
    EXPECT_TRUE(cv.stack_clear());
}

TEST(ButtonRecords, KindsValuesAndRows) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        int status;
        std::vector<int32_t> opcodes;
        List values;
        std::vector<std::string> labels;
    };
    // Without a kind, or with an empty one, a push button is made and its value is written as 0.
    // Radio labels keep their tabs, and a second value with no line of its own gets an empty
    // label.
    const Case cases[] = {
        {"push buttons follow the label's lines",
         {text("a\nb"), matrix(0, 0, {}), text("b")},
         0,
         {68, 68},
         {0, 0},
         {"a", "b"}},
        {"radio rows follow the values",
         {text("r\t1\t2"), column({2, 0}), text("R")},
         0,
         {70, 70},
         {2, 0},
         {"r\t1\t2", ""}},
        {"a check-box bit set as given", {text("c"), real(5), text("Check")}, 0, {69}, {5}, {"c"}},
        {"a logical value", {text("c"), truth(true), text("c")}, 0, {69}, {1}, {"c"}},
        {"an empty kind", {text("p"), real(3), text("")}, 0, {68}, {0}, {"p"}},
        {"no kind", {text("p"), real(3)}, 0, {68}, {0}, {"p"}},
        {"an unknown kind", {text("a"), real(1), text("q")}, ST_UNKNOWN_OPTION, {}, {}, {}},
        {"a value of two columns", {text("a"), row({1, 2}), text("c")}, ST_BAD_SIZE, {}, {}, {}},
        {"a label that is not text", {real(1), real(1)}, ST_WRONG_TYPE, {}, {}, {}},
        {"too many inputs",
         {text("a"), real(1), text("c"), text("r"), real(1), named("id", real(2))},
         ST_TOO_MANY_INPUTS,
         {},
         {},
         {}},
        {"another named argument",
         {text("a"), real(1), named("Color", text("r"))},
         ST_UNKNOWN_NAMED_ARG,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        ASSERT_EQ(cv.call(Kind::button, c.args), c.status);
        const std::vector<List> records = cv.records();
        // A fault writes no record, since the expected opcode list is then empty.
        ASSERT_EQ(records.size(), c.opcodes.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const List& r = records[i];
            EXPECT_EQ(r[0], c.opcodes[i]);
            EXPECT_EQ(r[2], double(i + 1));
            EXPECT_EQ(r[4], c.values[i]);
            const double* label = r.data() + 4 + dl::Button::fixed + 1;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 1), size_t(label[0])),
                      c.labels[i]);
        }
    }
}

TEST(ButtonRecords, PushButtonsTakeEveryColourOfTheStyle) {
    Canvas cv;
    ASSERT_EQ(cv.call(Kind::pushbutton, {text("OK\nCancel"), text("r,g"), real(7)}), 0);
    // Payload 5 counts the style's two colours, and both colours follow before the label length.
    // 'OK' and 'Cancel' each fit one double, so both payloads are 10.
    const List ok = cat({68, 7, 1, 10, 0, 0, 0, 0, 0, 2, kRed, kGreen, 2}, bytes("OK"));
    const List cancel = cat({68, 7, 2, 10, 0, 0, 0, 0, 0, 2, kRed, kGreen, 6}, bytes("Cancel"));
    EXPECT_EQ(cv.written(), cat(ok, cancel));
}

// Each row asks for its own room: a list that holds one row keeps it.
TEST(ButtonRecords, RoomForOneOfTwoRowsKeepsTheFirst) {
    const int32_t row = 4 + 9; // payload 0-5, a colour, L, "OK"
    // The capacity is 30 doubles: the start record, one 13-double row and 12 more. That is one
    // short of the second row, which 'No' also makes 13.
    Canvas cv(5 + row + row - 1);
    EXPECT_EQ(cv.call(Kind::pushbutton, {text("OK\nNo")}), kPlotOverflow);
    ASSERT_EQ(cv.records().size(), 1u);
    EXPECT_EQ(cv.wi, 5 + row);
    EXPECT_TRUE(cv.guards_intact());
}

TEST(PopupRecords, LabelThenItemsEachEndedByNul) {
    Canvas cv;
    ASSERT_EQ(cv.call(Kind::popupmenu, {text("mode"), list({text("a"), text("b")}), real(2)}), 0);
    // The label and the two NUL-ended items take 8 bytes, one double, so the payload count is 15;
    // payload 13 holds the colour.
    const List expected = cat({71, -1, 0, 15, 2, -1, 2, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                              bytes(std::string("modea\0b\0", 8)));
    EXPECT_EQ(cv.written(), expected);
    EXPECT_TRUE(cv.stack_clear());
}

TEST(PopupRecords, SelectionItemsStyleAndId) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        int status;
        double colour, id;
    };
    const Push items = list({text("a"), text("b")});
    const Case cases[] = {
        {"selected 3 of 2", {text("m"), items, real(3)}, ST_INDEX_OUT_OF_RANGE, 0, 0},
        {"selected 0", {text("m"), items, real(0)}, ST_INDEX_OUT_OF_RANGE, 0, 0},
        {"no items", {text("m"), list({}), real(1)}, ST_INDEX_OUT_OF_RANGE, 0, 0},
        {"an item that is not text",
         {text("m"), list({text("a"), real(2)}), real(1)},
         ST_WRONG_TYPE,
         0,
         0},
        {"a cell of items",
         {text("m"), cell({text("a")}, {1, 1}), real(1)},
         ST_WRONG_ARG_TYPE,
         0,
         0},
        {"style and id", {text("m"), items, real(1), text("g,r"), real(3)}, 0, kGreen, 3},
        {"a fourth input that is not a style",
         {text("m"), items, real(1), real(3)},
         ST_WRONG_ARG_TYPE,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        ASSERT_EQ(cv.call(Kind::popupmenu, c.args), c.status);
        // A fault writes nothing, and wi stays just after the start record.
        if (c.status != 0) {
            EXPECT_EQ(cv.wi, 5);
            continue;
        }
        // at(0) throws when no record was written, which fails the case.
        const List r = cv.records().at(0);
        EXPECT_EQ(r[1], c.id);
        EXPECT_EQ(r[4 + 13], c.colour);
    }
}

TEST(TextFieldRecords, EachValueInItsOwnField) {
    Canvas cv;
    ASSERT_EQ(cv.call(Kind::textfield, {text("x"), text("%.2f"), row({1.5, 2})}), 0);
    const std::string one("x\0"
                          "1.50",
                          6),
        two("x\0"
            "2.00",
            6);
    // The field length is 19, the label's 1 byte plus 18. Those 19 bytes take 3 doubles, so the
    // payload count is 9 + 3 = 12. Payload 4 is the column, 5 the value, 6 the colour and 7 the
    // radix.
    const List first = cat({72, -1, 1, 12, 0, 0, 0, 0, 0, 1.5, 1, 10, 19}, bytes(one, 19));
    const List second = cat({72, -1, 2, 12, 0, 0, 0, 0, 0, 2, 1, 10, 19}, bytes(two, 19));
    EXPECT_EQ(cv.written(), cat(first, second));
    EXPECT_TRUE(cv.stack_clear());
}

TEST(TextFieldRecords, ConversionsRadixAndColumns) {
    struct Case {
        const char* what;
        std::string label, format;
        std::vector<double> values;
        std::vector<std::string> texts;
        List radix, columns;
    };
    // Radix is 16 for %x and %X and 8 for %o. Conversions go to the values in turn, the text
    // between them is dropped, and tabbed labels put the fields in columns 0, 2 and 4.
    const Case cases[] = {
        {"hexadecimal", "h", "%x", {255}, {"ff"}, {16}, {0}},
        {"capital hexadecimal and octal", "h\no", "%X%o", {255, 8}, {"FF", "10"}, {16, 8}, {0, 0}},
        {"conversions cycle",
         "",
         "%d, %.1f",
         {1, 2, 3},
         {"1", "2.0", "3"},
         {10, 10, 10},
         {0, 0, 0}},
        {"width digits are ignored", "", "%8.3e", {1500}, {"1.500e3"}, {10}, {0}},
        {"a point without digits", "", "%.f", {2.5}, {"3"}, {10}, {0}},
        {"no precision: printf's 4", "", "%f", {0.5}, {"0.5000"}, {10}, {0}},
        {"an empty format", "", "", {3.14159}, {"3.1416"}, {10}, {0}},
        {"fields on one row", "a\tb\tc", "%d", {1, 2, 3}, {"1", "2", "3"}, {10, 10, 10}, {0, 2, 4}},
        {"fields on rows of their own", "a\nb", "%d", {1, 2}, {"1", "2"}, {10, 10}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        ASSERT_EQ(cv.call(Kind::textfield, {text(c.label), text(c.format), row(c.values)}), 0);
        const std::vector<List> records = cv.records();
        ASSERT_EQ(records.size(), c.texts.size());
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            // Each field's value is read back through field_text, up to its NUL.
            EXPECT_EQ(field_text(records[i]).value, c.texts[i]);
            EXPECT_EQ(records[i][4 + 7], c.radix[i]);
            EXPECT_EQ(records[i][4 + 4], c.columns[i]);
        }
    }
}

// The fields of one value matrix share the label that is left.
TEST(TextFieldRecords, LastLabelServesTheFieldsAfterIt) {
    struct Case {
        std::string label;
        std::vector<std::string> labels;
    };
    // A trailing line feed leaves an empty last label, which then serves the remaining fields.
    const Case cases[] = {
        {"x", {"x", "x", "x"}},
        {"a\nb", {"a", "b", "b"}},
        {"a\n", {"a", "", ""}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Canvas cv;
        ASSERT_EQ(cv.call(Kind::textfield, {text(c.label), text("%d"), row({1, 2, 3})}), 0);
        const std::vector<List> records = cv.records();
        ASSERT_EQ(records.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(field_text(records[i]).label, c.labels[i]) << "field " << i;
    }
}

// A value text is bounded, and a NUL always follows it: a long text takes
// room beyond the label's 18 bytes rather than lose its end.
TEST(TextFieldRecords, LongValuesStayBoundedAndTerminated) {
    struct Case {
        const char* format;
        double value;
    };
    const Case cases[] = {{"%.500f", 1e300},   {"%.500f", 1.5}, {"%.10e", -1.2345e-100},
                          {"%.900g", 1.0 / 3}, {"%x", -1},      {"%d", 1e300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.value));
        Canvas cv;
        ASSERT_EQ(cv.call(Kind::textfield, {text("ab"), text(c.format), real(c.value)}), 0);
        const List r = cv.records().at(0);
        const FieldText t = field_text(r);
        EXPECT_EQ(t.label, "ab");
        // Whatever the format asks, at most 31 value bytes are kept. For label 'ab' the length is
        // at least 20, and the label, its NUL and the value all end before it, which leaves room
        // for the closing NUL.
        EXPECT_LE(t.value.size(), 31u);
        EXPECT_GE(t.length, 2 + 18);
        EXPECT_LT(double(2 + 1 + t.value.size()), t.length) << "no NUL after the value";
        // Hexadecimal texts are not parsed back; the others must come within a relative 1e-4 of
        // the value.
        if (c.format[1] != 'x') {
            EXPECT_NEAR(std::strtod(t.value.c_str(), nullptr), c.value, std::fabs(c.value) * 1e-4)
                << t.value;
        }
    }
}

TEST(TextFieldRecords, ColoursStartFromTheDrawStyle) {
    Canvas plain;
    plain.draw.flags = 0;
    // With flags 0 the colour comes from line_color, red here, and the second field gets it too.
    plain.draw.line_color = 0xff0000ffu;
    ASSERT_EQ(plain.call(Kind::textfield, {text("x"), text("%d"), row({1, 2})}), 0);
    EXPECT_EQ(plain.records().at(1)[4 + 6], kRed);

    Canvas styled;
    ASSERT_EQ(
        styled.call(Kind::textfield, {text("x"), text("%d"), row({1, 2, 3}), text("g,k"), real(6)}),
        0);
    // Style 'g,k' gives green, black (0xff000000), green across the three fields, and the id 6 is
    // checked on the third header.
    const std::vector<List> r = styled.records();
    EXPECT_EQ(r.at(0)[4 + 6], kGreen);
    EXPECT_EQ(r.at(1)[4 + 6], double(0xff000000u));
    EXPECT_EQ(r.at(2)[4 + 6], kGreen);
    EXPECT_EQ(r.at(2)[1], 6);
}

TEST(TextFieldRecords, FormatFaultsWriteNothing) {
    const std::vector<std::vector<Push>> cases = {
        {text("x"), text("f"), real(1)},
        {text("x"), text("%q"), real(1)},
        {text("x"), text("%.2"), real(1)},
        // The second field's conversion is read before the first is written.
        {text("x"), text("%d%"), row({1, 2})},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Canvas cv;
        // 'f' has no conversion, '%q' an unknown one, and '%.2' ends inside one. Each fault leaves
        // wi at 5.
        EXPECT_EQ(cv.call(Kind::textfield, cases[i]), ST_UNKNOWN_OPTION);
        EXPECT_EQ(cv.wi, 5);
    }
}

TEST(TabsRecords, WidthsAndTexts) {
    struct Case {
        const char* what;
        Push input;
        double stops;
        std::string text;
    };
    // NaN and negative widths give no 'x', and 1.7 gives one. A trailing tab on labels adds no
    // stop.
    const Case cases[] = {
        {"widths [2 3]", row({2, 3}), 2, "xx\txxx\t"},
        {"NaN, negative and fractional widths", row({NAN, -3, 1.7}), 3, "\t\tx\t"},
        {"tab-separated labels", text("ab\tc"), 2, "ab\tc"},
        {"labels ending with a tab", text("ab\tc\t"), 2, "ab\tc\t"},
        {"no widths", matrix(0, 0, {}), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        ASSERT_EQ(cv.call(Kind::settabs, {c.input}), 0);
        const auto k = size_t(c.stops);
        // Widths 2 and 3 make 7 bytes of 'x' runs and tabs, one double. The payload is then 2 + 2
        // + 1 = 5: the stop count, two zero stops, the text length and the text.
        List expected{73, -1, -1, double(2 + k + (c.text.size() + 7) / 8), c.stops};
        expected.resize(expected.size() + k, 0.0);
        expected.push_back(double(c.text.size()));
        EXPECT_EQ(cv.written(), cat(expected, bytes(c.text)));
        // Every input is popped, whether widths or labels.
        EXPECT_TRUE(cv.stack_clear());
    }
}

// A width of 1e9 would make a gigabyte of 'x': the room is known first.
TEST(TabsRecords, HugeWidthsAskForRoomBeforeAnyText) {
    for (double w : {1e9, 1e300, double(INFINITY)}) {
        SCOPED_TRACE(w);
        Canvas cv(64);
        // Infinity and 1e300 must fail the same way as 1e9, with wi and the guards untouched.
        EXPECT_EQ(cv.call(Kind::settabs, {row({w, 1})}), kPlotOverflow);
        EXPECT_EQ(cv.wi, 5);
        EXPECT_TRUE(cv.guards_intact());
    }
}

TEST(VertControlsRecord, LogicalScalarOnly) {
    Canvas on;
    ASSERT_EQ(on.call(Kind::vertcontrols, {truth(true)}), 0);
    // One payload double holds the flag. Text, a real and a two-element logical are all refused.
    EXPECT_EQ(on.written(), (List{74, -1, -1, 1, 1}));
    for (const Push& p : {text("x"), real(1), values(Cls::Logical, {1, 0})}) {
        Canvas cv;
        EXPECT_EQ(cv.call(Kind::vertcontrols, {p}), ST_WRONG_ARG_TYPE);
        EXPECT_EQ(cv.wi, 5);
    }
}

// Sliders, a pop-up menu and tabs ask for the room of all they write at
// once: one double short writes nothing. On an empty list the start record
// comes first.
TEST(ControlRoom, OneDoubleShortWritesNothing) {
    struct Case {
        const char* what;
        Kind kind;
        std::vector<Push> args;
        int32_t need;
    };
    // Each need is header plus payload: two sliders 2 × 16 = 32, the pop-up 4 + 15, tabs 4 + 5,
    // vertical controls 4 + 1 and the text field 4 + 12.
    const Case cases[] = {
        {"two sliders", Kind::slider, {text("a\tb"), column({1, 2}), row({0, 1})}, 32},
        {"a pop-up menu", Kind::popupmenu, {text("m"), list({text("a")}), real(1)}, 19},
        {"tabs", Kind::settabs, {row({2, 3})}, 9},
        {"vertical controls", Kind::vertcontrols, {truth(false)}, 5},
        {"a text field", Kind::textfield, {text("x"), text("%d"), real(1)}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t start : {5, 0}) {
            // With start 0 the list is empty and the worker adds the 5-double start record, so the
            // need grows by 5. One double short leaves wi where it was.
            Canvas short_of(start + c.need + (start == 0 ? 5 : 0) - 1, start);
            EXPECT_EQ(short_of.call(c.kind, c.args), kPlotOverflow);
            EXPECT_EQ(short_of.wi, start);
            EXPECT_TRUE(short_of.guards_intact());

            Canvas exact(start + c.need + (start == 0 ? 5 : 0), start);
            ASSERT_EQ(exact.call(c.kind, c.args), 0);
            // An exact fit ends with wi at the capacity and the start record's 77 in front.
            EXPECT_EQ(exact.wi, exact.capacity);
            EXPECT_EQ(exact.mem[0], 77);
            EXPECT_TRUE(exact.guards_intact());
        }
    }
}

} // namespace
