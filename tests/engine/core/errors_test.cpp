// Error tables and their lookup over libraries, the expansion of detailed
// templates, error records, locations and the display on standard error.
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/varblock.h"
#include "system/engine_library.h"
#include "tests/engine/core/frame_builder.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// Tests the engine's error tables and their lookup by code and identifier. It also covers template
// expansion in err_format, the records behind current_error and last_error, location fields, and
// the display through a mock console. err_set_message and err_format store a record as the current
// error. err_commit moves it to the last error and frees the one it replaces. error_record_text
// reads either record back. kOtherTable lists code 4242 twice, first short and then as a template,
// and reuses the identifier OZM:undefVar under code 9999 to shadow the engine's entry. A zero row
// ends the table.
const ErrorTableEntry kOtherTable[] = {
    {21, "Other:badSize", "Other bad size"},
    {4242, "Other:custom", "Custom"},
    {4242, "Other:custom", "Failure %e %q!"},
    {9999, "OZM:undefVar", "Shadowing identifier"},
    {0, nullptr, nullptr},
};
// One record holds kOtherTable; the empty record after it ends the list.
const BuiltinRecord kOtherLibrary[] = {
    {kOtherTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    BuiltinRecord{},
};

class Errors : public ::testing::Test {
protected:
    // The engine library is registered before every fixture test, so the built-in messages are
    // found. An ASSERT failure here stops the test.
    void SetUp() override { ASSERT_EQ(register_builtin_table(ctx(), kEngineLibraryTable), 0); }
    EngineContext* ctx() { return e_.ctx(); }

    std::string current_text(int* code = nullptr) {
        const char* t = error_record_text(ctx(), ctx()->current_error, code);
        return t ? t : "<none>";
    }
    std::string last_text(int* code = nullptr) {
        const char* t = error_record_text(ctx(), ctx()->last_error, code);
        return t ? t : "<none>";
    }

    TestEngine e_;
};

TEST(ErrorTable, CountsAndPositionsAreFixed) {
    const ErrorTableEntry* t = kEngineErrorTable;
    int n = 0;
    // The table is counted up to its null-message terminator.
    while (t[n].message != nullptr)
        ++n;
    EXPECT_EQ(n, kEngineShortErrors + kEngineDetailedErrors);
    EXPECT_EQ(t[0].code, 1);
    EXPECT_STREQ(t[0].identifier, "OZM:stackOverflow");
    EXPECT_STREQ(t[kEngineShortErrors - 1].message, "Not supported");
    // The templates start again at code 2, so a code can have both a short entry and a template.
    EXPECT_EQ(t[kEngineShortErrors].code, 2);
    EXPECT_STREQ(t[kEngineShortErrors].message, "Stack overflow for variable %v");
    EXPECT_STREQ(t[n - 1].message, "Too many nested \"include\" statements in %S");
    // Every short entry comes before the templates, in ascending order.
    for (int i = 1; i < kEngineShortErrors; ++i)
        EXPECT_LT(t[i - 1].code, t[i].code) << i;
}

struct NamedStatus {
    const char* name;
    int code;
};

// The rows of errors.def that name a status, in file order.
const NamedStatus kNamedStatuses[] = {
#define ERR(name, code, identifier, message) {#name, code},
#define STATUS(name, code) {#name, code},
#define ERR_DETAIL(code, identifier, message)
#include "engine/base/errors.def"
#undef ERR
#undef STATUS
#undef ERR_DETAIL
};

TEST(ErrorTable, NamedRowsAscendSoNoCodeHasTwoNames) {
    // The compiler takes a second name for a code without complaint.
    for (size_t i = 1; i < std::size(kNamedStatuses); ++i)
        EXPECT_LT(kNamedStatuses[i - 1].code, kNamedStatuses[i].code) << kNamedStatuses[i].name;
}

TEST(ErrorTable, WithoutAnyTableEveryCodeButZeroIsAnError) {
    TestEngine e;
    // With no table registered, code 0 finds nothing, and any other code falls back to "Error" or,
    // when asking for a template, "Error %e".
    EXPECT_EQ(errtable_lookup_code(e.ctx(), 0, false), nullptr);
    EXPECT_STREQ(errtable_lookup_code(e.ctx(), 120, false)->message, "Error");
    EXPECT_STREQ(errtable_lookup_code(e.ctx(), 120, true)->message, "Error %e");
    // err_format returns the code it was given. The %e in the fallback expands to that code.
    EXPECT_EQ(err_format(e.ctx(), 77, -1, 0, -1, nullptr), 77);
    EXPECT_STREQ(error_record_text(e.ctx(), e.ctx()->current_error, nullptr), "Error 77");
    EXPECT_EQ(errtable_lookup_id("OZM:undefVar", e.ctx(), -1), 0);
}

TEST_F(Errors, LookupPrefersTemplatesAndTheNewestLibrary) {
    EXPECT_STREQ(errtable_lookup_code(ctx(), 120, false)->message, "Undefined variable");
    // The true flag selects the template over the short message for the same code.
    EXPECT_STREQ(errtable_lookup_code(ctx(), 120, true)->message, "Undefined variable %v");
    EXPECT_STREQ(errtable_lookup_code(ctx(), 41, false)->message, "Invalid key ID");
    EXPECT_STREQ(errtable_lookup_code(ctx(), 20, true)->message, "Incompatible size");
    EXPECT_EQ(errtable_lookup_code(ctx(), 4242, false), nullptr);
    EXPECT_EQ(errtable_lookup_id("OZM:undefVar", ctx(), -1), 120);
    // A length of 12 cuts "OZM:undefVarX" to "OZM:undefVar", which matches. A bare prefix like
    // "OZM:undef" does not match.
    EXPECT_EQ(errtable_lookup_id("OZM:undefVarX", ctx(), 12), 120);
    EXPECT_EQ(errtable_lookup_id("OZM:undef", ctx(), -1), 0);

    // Tables registered later are searched first. After this, 21 and 4242 resolve from
    // kOtherTable, 20 still comes from the engine, and OZM:undefVar now gives 9999.
    ASSERT_EQ(register_builtin_table(ctx(), kOtherLibrary), 0);
    EXPECT_STREQ(errtable_lookup_code(ctx(), 21, false)->message, "Other bad size");
    EXPECT_STREQ(errtable_lookup_code(ctx(), 20, false)->message, "Incompatible size");
    EXPECT_STREQ(errtable_lookup_code(ctx(), 4242, true)->message, "Failure %e %q!");
    EXPECT_EQ(errtable_lookup_id("OZM:undefVar", ctx(), -1), 9999);
    EXPECT_EQ(errtable_lookup_id("OZM:badSize", ctx(), -1), 21);
}

struct FormatCase {
    int code;
    // variable is a local slot of the base frame, or -1 for none.
    int variable;       // local of the base frame, -1 none
    const char* symbol; // interned for %f, null none
    int number;
    const char* text;
    const char* expected;
};

// Each placeholder expands to nothing when its input is missing. A number shows printable
// characters quoted and others in hex, for example 7 as 0x07 and 300 as 0x12c. For code 195,
// number is the text length: 3 gives 'abc'. For code 121, the function name stops at '.' or '('
// and is cut to 32 characters. Template 4242 with no text gives "Failure 4242 !".
const FormatCase kFormatCases[] = {
    {120, 1, nullptr, -1, nullptr, "Undefined variable 'x'"},
    {120, 5, nullptr, -1, nullptr, "Undefined variable "}, // a local without a name
    {29, -1, nullptr, -1, nullptr, "Index out of range for variable "},
    {29, 1, nullptr, 5, nullptr, "Index out of range (5) for variable 'x'"},
    {34, -1, nullptr, -1, nullptr, "Bad dimension "},
    {38, 1, nullptr, -1, nullptr, "Attempt to access to element of non-list variable 'x'"},
    {37, 2, "fld", -1, nullptr,
     "Attempt to access field 'fld' of non-struct variable "
     "'abcdefghijklmnopqrstuvwxyz012345'"},
    {39, -1, nullptr, -1, nullptr, "Undefined structure field "},
    {179, -1, nullptr, 7, nullptr, "Unrecognized token 0x07"},
    {179, -1, nullptr, 'a', nullptr, "Unrecognized token 'a'"},
    {179, -1, nullptr, 300, nullptr, "Unrecognized token 0x12c"},
    {179, -1, nullptr, -1, nullptr, "Unrecognized token "},
    {213, -1, nullptr, 127, nullptr, "Bad function reference 0x7f"},
    {195, -1, nullptr, 3, "abcdef", "Variable not found 'abc'"},
    {195, -1, nullptr, 0, "abcdef", "Variable not found "},
    {196, -1, nullptr, -1, "while x", "Unbounded language construct 'while x'"},
    {121, -1, nullptr, -1, "foo.bar(1)", "Undefined function 'foo'"},
    {121, -1, nullptr, -1, "(foo", "Undefined function "},
    {121, -1, nullptr, -1, "a123456789b123456789c123456789d123456789",
     "Undefined function 'a123456789b123456789c123456789d1'"},
    {4242, -1, nullptr, -1, nullptr, "Failure 4242 !"},
    {4243, -1, nullptr, -1, nullptr, "Error 4243"},
    {4, 1, nullptr, -1, nullptr, "Data stack overflow for variable 'x'"},
};

TEST_F(Errors, FormatFillsEachPlaceholder) {
    ASSERT_EQ(register_builtin_table(ctx(), kOtherLibrary), 0);
    name_base_local(ctx(), 1, "x");
    // The 36-character name is kept as its first 32 characters, as the kFormatCases row for code
    // 37 expects.
    name_base_local(ctx(), 2, "abcdefghijklmnopqrstuvwxyz0123456789"); // cut to 32
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.expected);
        // A symbol is interned only for cases that use %f; 0 means none.
        const int32_t symbol = c.symbol ? test_symbol(ctx(), c.symbol) : 0;
        EXPECT_EQ(err_format(ctx(), c.code, c.variable, symbol, c.number, c.text), c.code);
        int code = 0;
        EXPECT_EQ(current_text(&code), c.expected);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(Errors, HiddenFunctionsGetOnlyTheShortMessage) {
    name_base_local(ctx(), 1, "x");
    set_test_function(ctx(), 1, "secret", 0, kFunctionHidden);
    // Function 1 is marked hidden, so calls from it show only the short message.
    push_test_frame(ctx(), 1, 1, 3);
    // A fragment frame with function -1 still counts as inside the hidden function below it.
    push_test_frame(ctx(), 1, -1, 4); // a fragment called from it
    EXPECT_TRUE(in_hidden_function(ctx()));
    err_format(ctx(), 120, 1, 0, -1, nullptr);
    EXPECT_EQ(current_text(), "Undefined variable");
    // ignore_private turns off the hidden check, so the template with the variable name comes
    // back.
    ctx()->ignore_private = 1;
    EXPECT_FALSE(in_hidden_function(ctx()));
    err_format(ctx(), 120, 1, 0, -1, nullptr);
    EXPECT_EQ(current_text(), "Undefined variable 'x'");
}

// Canary cells in a variable block right behind the data stack, and in the
// data stack below its top: err_format may use only the free part.
class ErrorsNearlyFull : public Errors {
protected:
    // Block 1 must lie right after the data stack, so any write past the stack cap would land in
    // its 0x5C bytes.
    void SetUp() override {
        Errors::SetUp();
        ASSERT_EQ(alloc_variable(ctx(), kCanaryCells, &canary_cell_), 0);
        ASSERT_EQ(canary_cell_, 1); // the first block lies right after the data stack
        std::memset(varblock_data(ctx(), canary_cell_), 0x5C, kCanaryCells * 8);
        // The header of block 0 is saved too, since it borders the data area.
        header_ = *varblock_header(ctx(), 0);
        // Only kFreeUnits units stay free above the top. Everything below the top is filled so
        // that writes there can be detected.
        ctx()->data_top = ctx()->data_cap - kFreeUnits;
        std::memset(ctx()->data_base, 0x3E, size_t(ctx()->data_top) * 8);
    }
    // Checks the saved header, every canary byte, and every data byte below data_top. It uses
    // ASSERT so that only the first damaged byte is reported.
    void expect_canaries() {
        EXPECT_EQ(*varblock_header(ctx(), 0), header_);
        auto* bytes = reinterpret_cast<const uint8_t*>(varblock_data(ctx(), canary_cell_));
        for (int i = 0; i < kCanaryCells * 8; ++i)
            ASSERT_EQ(bytes[i], 0x5C) << i;
        auto* data = reinterpret_cast<const uint8_t*>(ctx()->data_base);
        for (int64_t i = 0; i < int64_t(ctx()->data_top) * 8; ++i)
            ASSERT_EQ(data[i], 0x3E) << i;
    }
    static constexpr int kCanaryCells = 8;
    static constexpr int kFreeUnits = 5;
    int32_t canary_cell_ = -1;
    uint32_t header_ = 0;
};

TEST_F(ErrorsNearlyFull, FormatFallsBackToTheShortMessageWithinFiveUnits) {
    name_base_local(ctx(), 1, "x");
    const std::string long_text(200, 'w');
    // With five units free, the expanded template does not fit, so the short message is stored
    // instead.
    EXPECT_EQ(err_format(ctx(), 4, 1, 0, -1, nullptr), 4);
    EXPECT_EQ(current_text(), "Data stack overflow");
    expect_canaries();
    // A 200-character text would overflow the free room, so again only the short message is used.
    EXPECT_EQ(err_format(ctx(), 196, -1, 0, -1, long_text.c_str()), 196);
    EXPECT_EQ(current_text(), "Unbounded language construct");
    expect_canaries();
    // Seven units free: 24 bytes in the upper half hold a short message.
    ctx()->data_top = ctx()->data_cap - 7;
    EXPECT_EQ(err_format(ctx(), 121, -1, 0, -1, "f"), 121);
    EXPECT_EQ(current_text(), "Undefined function 'f'");
    expect_canaries();

    // The canary bytes are not checked here, because expect_canaries would scan up to the new top,
    // through five units that were never filled.
    ctx()->data_top = ctx()->data_cap; // no room at all
    EXPECT_EQ(err_format(ctx(), 121, -1, 0, -1, "f"), 121);
    EXPECT_EQ(current_text(), "Undefined function");
    EXPECT_EQ(*varblock_header(ctx(), 0), header_);
}

TEST_F(Errors, RecordsMoveFromCurrentToLastAndFreeTheirCells) {
    // Counting cells first lets the test show that committing with no current error frees every
    // record cell.
    const int32_t before = variable_cells_used(ctx());
    ASSERT_EQ(err_set_message(ctx(), 46, nullptr, -1, false), 0);
    int code = 0;
    EXPECT_EQ(current_text(&code), "Wrong type");
    EXPECT_EQ(code, 46);
    // An explicit length of 5 stops before the embedded NUL, so "ignored" is never stored.
    ASSERT_EQ(err_set_message(ctx(), 108, "first\0ignored", 5, false), 0);
    EXPECT_EQ(current_text(), "first");
    // Commit moves the current record to last_error and clears current_error to -1.
    err_commit(ctx());
    EXPECT_EQ(ctx()->current_error, -1);
    EXPECT_EQ(last_text(), "first");
    // Negative codes are accepted and kept in the record.
    ASSERT_EQ(err_set_message(ctx(), -7, "second", -1, false), 0);
    err_commit(ctx());
    EXPECT_EQ(last_text(&code), "second");
    EXPECT_EQ(code, -7);
    // The committed "second" record still holds cells.
    EXPECT_GT(variable_cells_used(ctx()), before);
    err_commit(ctx()); // no current error: the last one goes
    EXPECT_EQ(ctx()->last_error, -1);
    EXPECT_EQ(variable_cells_used(ctx()), before);

    // Code 0 without text is no error; unknown codes read "Error".
    EXPECT_EQ(err_set_message(ctx(), 0, nullptr, -1, false), 0);
    EXPECT_EQ(ctx()->current_error, -1);
    EXPECT_EQ(err_set_message(ctx(), 7777, nullptr, -1, false), 0);
    EXPECT_EQ(current_text(), "Error");
}

TEST_F(Errors, AFullVariableAreaLeavesNoCurrentError) {
    int32_t cell;
    // Allocate 64-cell blocks until none fits, then single cells, so no gap of any size is left.
    while (alloc_variable(ctx(), 64, &cell) == 0) {
    }
    while (alloc_variable(ctx(), 1, &cell) == 0) {
    }
    // Storing a message fails with status 5 and leaves no current error.
    EXPECT_EQ(err_set_message(ctx(), 46, "a message longer than any gap", -1, false), 5);
    EXPECT_EQ(ctx()->current_error, -1);
    // err_format still returns the code, even though no record could be stored.
    EXPECT_EQ(err_format(ctx(), 46, -1, 0, -1, nullptr), 46);
    EXPECT_EQ(ctx()->current_error, -1);
}

TEST_F(Errors, RaisingByIdentifierNeverRaisesAProtocolCode) {
    // A known identifier raises its table code, and the given text replaces the table message.
    EXPECT_EQ(err_raise_id(ctx(), "OZM:undefVar", -1, "m", -1), 120);
    EXPECT_EQ(current_text(), "m");
    // The final 4 is the text length, so "gone" is stored whole and the code is 302.
    EXPECT_EQ(err_raise_id(ctx(), "OZM:badFileID", -1, "gone", 4), 302);
    // A null identifier raises code 10.
    EXPECT_EQ(err_raise_id(ctx(), nullptr, 0, "plain", -1), 10);

    // An unknown identifier is interned, and its symbol, a negative value, is returned as the
    // code.
    const int user = err_raise_id(ctx(), "my:id", -1, "mine", -1);
    EXPECT_LT(user, 0);
    EXPECT_EQ(user, sym_find(ctx(), "my:id", 5));

    // These four identifiers raise code 10, but the record keeps the identifier's symbol as its
    // code.
    for (const char* id : {"OZM:suspended", "OZM:halted", "OZM:debugging", "OZM:init"}) {
        SCOPED_TRACE(id);
        int record = 0;
        EXPECT_EQ(err_raise_id(ctx(), id, -1, "text", -1), 10);
        EXPECT_EQ(current_text(&record), "text");
        EXPECT_EQ(record, sym_find(ctx(), id, -1)); // the identifier is kept
    }
    int record = 0;
    // With no text, the record takes the table message, and its code is still the negative symbol.
    EXPECT_EQ(err_raise_id(ctx(), "OZM:halted", -1, nullptr, 0), 10);
    EXPECT_EQ(current_text(&record), "Execution halted");
    EXPECT_LT(record, 0);
}

TEST_F(Errors, GetTextCommitsTheCurrentErrorOfAnyCode) {
    char buf[8];
    int len = -1;
    // Code 0 gives an empty string and length 0.
    EXPECT_EQ(err_get_text(ctx(), 0, buf, false, 8, &len), 0);
    EXPECT_STREQ(buf, "");
    // An 8-byte buffer holds 7 characters and the NUL, so "Wrong type" is cut to "Wrong t".
    EXPECT_EQ(err_get_text(ctx(), 46, buf, false, 8, &len), 7);
    EXPECT_STREQ(buf, "Wrong t");

    ASSERT_EQ(err_set_message(ctx(), -3, "raised", -1, false), 0);
    // The true flag commits the current record, so its text moves to last_error.
    EXPECT_EQ(err_get_text(ctx(), -3, buf, true, 8, &len), 6);
    EXPECT_STREQ(buf, "raised");
    EXPECT_EQ(ctx()->current_error, -1);
    EXPECT_EQ(last_text(), "raised");
    // A table code with no current error shows the table text.
    EXPECT_EQ(err_get_text(ctx(), 20, buf, true, 8, &len), 7);
    EXPECT_STREQ(buf, "Incompa");
    // Code 10 reads back the text of the last committed record.
    EXPECT_EQ(err_get_text(ctx(), 10, buf, true, 8, &len), 6);
    EXPECT_STREQ(buf, "raised");
}

class ErrorDisplay : public Errors {
protected:
    void SetUp() override {
        Errors::SetUp();
        // The console backend is registered as a library table, so err_display writes into its
        // written buffer.
        console_ = std::make_unique<MockBackend>("console", std::set<int>{1, 2}, 1, 0, &log_);
        ASSERT_EQ(register_builtin_table(ctx(), console_->table()), 0);
    }
    std::string shown() const { return console_->written; }
    std::vector<HookCall> log_;
    std::unique_ptr<MockBackend> console_;
};

TEST_F(ErrorDisplay, AnErrorReportedAtItsCallerNamesBoth) {
    set_test_function(ctx(), 1, "outer");
    set_test_function(ctx(), 2, "inner");
    push_test_frame(ctx(), 0, 1, 12);
    push_test_frame(ctx(), 1, -1, -1); // a fragment between them
    push_test_frame(ctx(), 1, 2, 5);
    ctx()->err_as_caller = 1;
    err_set_location(ctx(), 29, -1);
    EXPECT_EQ(ctx()->err_function, 1);
    EXPECT_EQ(ctx()->err_line, 12);
    EXPECT_STREQ(ctx()->err_where, "inner");
    err_set_message(ctx(), 29, nullptr, -1, false);
    EXPECT_EQ(err_display(ctx(), 29, true), 0);
    // The display adds "(function;line)" and then the quoted where text. The committed record
    // keeps the bare message.
    EXPECT_EQ(shown(), "Index out of range (outer;12) 'inner'\n");
    EXPECT_EQ(last_text(), "Index out of range");

    err_clear_location(ctx());
    EXPECT_EQ(ctx()->err_as_caller, 0);
    EXPECT_EQ(ctx()->err_function, -1);
    // A given line replaces the frame line, while the function is still the current one.
    err_set_location(ctx(), 29, 40);
    EXPECT_EQ(ctx()->err_function, 2);
    EXPECT_EQ(ctx()->err_line, 40);
}

TEST_F(ErrorDisplay, BaseWorkspaceShowsTheLineOnly) {
    // A base frame with no function shows only its line number in parentheses.
    push_test_frame(ctx(), 0, -1, 12); // a command line
    err_format(ctx(), 121, -1, 0, -1, "foo");
    EXPECT_EQ(err_display(ctx(), 121, true), 0);
    EXPECT_EQ(shown(), "Undefined function 'foo' (12)\n");
}

struct LocationCase {
    int32_t function;
    int32_t line;
    const char* where;
    const char* expected;
};

TEST_F(ErrorDisplay, LocationTextRules) {
    const int32_t lib = test_symbol(ctx(), "mylib");
    // Entry 1 is the library named mylib. Functions 2 and 3 belong to it: 2 is private, and 3 is a
    // method of class Cls.
    set_test_entry(ctx(), 1, 0, lib, 0, 0);
    set_test_function(ctx(), 2, "f", 1, kFunctionPrivate);
    set_test_function(ctx(), 3, "m", 1, 0, "Cls");
    set_test_entry(ctx(), 4, 0, 0, 0, 0); // no name: "(base)"
    const LocationCase cases[] = {
        {-1, -1, "", "E\n"},
        {-1, 1, "", "E\n"},
        {-1, 7, "", "E (7)\n"},
        {2, 1, "", "E (mylib/.f;1)\n"},
        {3, 0, "", "E (mylib/Cls::m)\n"},
        {4, 9, "", "E (9)\n"},
        {4, 1, "g", "E 'g'\n"},
        {-2, 3, "", "E ((inline);3)\n"},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.expected);
        console_->written.clear();
        ctx()->err_function = c.function;
        ctx()->err_line = c.line;
        std::strcpy(ctx()->err_where, c.where);
        err_set_message(ctx(), 10, "E", -1, false);
        // Without commit the location stays as set.
        err_commit(ctx());
        // The location fields are written again after the commit, so the display sees exactly the
        // case's values.
        ctx()->err_function = c.function;
        ctx()->err_line = c.line;
        std::strcpy(ctx()->err_where, c.where);
        EXPECT_EQ(err_display(ctx(), 10, false), 0);
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(ErrorDisplay, MessagesWithLocationInTheRecord) {
    set_test_function(ctx(), 1, "g");
    push_test_frame(ctx(), 0, 1, 8);
    // The true flag puts the frame's function and line into the stored text.
    ASSERT_EQ(err_set_message(ctx(), 150, nullptr, -1, true), 0);
    EXPECT_EQ(current_text(), "Syntax error (g;8)");
    ctx()->desc_base[ctx()->frame + FRAME_CUR_LINE] = 1; // line 1 carries no location
    ASSERT_EQ(err_set_message(ctx(), 150, nullptr, -1, true), 0);
    EXPECT_EQ(current_text(), "Syntax error");
    // An empty message shows nothing.
    ASSERT_EQ(err_set_message(ctx(), 10, "", 0, false), 0);
    EXPECT_EQ(err_display(ctx(), 10, true), 0);
    EXPECT_EQ(shown(), "");
}

TEST(FrameWalks, LocalNamesFromEveryPlace) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    name_base_local(ctx, 3, "inside");
    // Base local 0 is named "ans". Slot 16 has no name, so it gives null.
    EXPECT_STREQ(local_names_of_frame(0, ctx), "ans");
    EXPECT_STREQ(local_names_of_frame(3, ctx), "inside");
    EXPECT_EQ(local_names_of_frame(16, ctx), nullptr);
    EXPECT_FALSE(in_function_frame(ctx));

    // A compiled function's names in the code area, 10 units after the origin.
    const int32_t at = 10;
    // Two 32-byte name slots are laid out in the code area.
    char* names = reinterpret_cast<char*>(code_origin(ctx) + at);
    std::memset(names, 0, 64);
    std::memcpy(names, "first", 5);
    std::memcpy(names + 32, "second", 6);
    // code_used is set so that the second name ends exactly at the end of the code.
    ctx->code_used = ctx->fun_max * 8 + at + 32;
    // The frame has 2 locals whose names start at offset at; local 1 reads the second slot.
    push_test_frame(ctx, 1, -1, 1, 2, at);
    EXPECT_TRUE(in_function_frame(ctx));
    EXPECT_STREQ(local_names_of_frame(1, ctx), "second");
    EXPECT_EQ(local_names_of_frame(2, ctx), nullptr);
    push_test_frame(ctx, 1, -1, 1); // no locals: the walk goes on to the one below
    EXPECT_STREQ(local_names_of_frame(0, ctx), "first");
    // Names that would pass the end of the code are not read.
    ctx->code_used -= 1;
    // With one unit less, the second name would pass the end of the code and is refused. The first
    // name is checked on its own and is still read.
    EXPECT_EQ(local_names_of_frame(1, ctx), nullptr);
    EXPECT_STREQ(local_names_of_frame(0, ctx), "first");

    // An inline function's names on the data stack.
    ASSERT_EQ(push_real(ctx, 0), 0);
    void* data;
    // The block has a 16-byte header, followed by one 32-byte name.
    ASSERT_EQ(push_block(ctx, 16 + 32, BLOCK_INLINE_FUNCTION, &data), 0);
    char* inline_names = static_cast<char*>(data) + 16;
    std::memset(inline_names, 0, 32);
    std::memcpy(inline_names, "z", 1);
    // The offset is in bytes from data_base. It is passed negated, to mark names held on the data
    // stack for the inline frame with function -2.
    const int32_t offset = int32_t(reinterpret_cast<uint8_t*>(inline_names) -
                                   reinterpret_cast<uint8_t*>(ctx->data_base));
    push_test_frame(ctx, 3, -2, 1, 1, -offset);
    EXPECT_STREQ(local_names_of_frame(0, ctx), "z");
    EXPECT_EQ(local_names_of_frame(1, ctx), nullptr);
}

TEST(FrameWalks, FunctionNames) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    set_test_entry(ctx, 1, 0, test_symbol(ctx, "lib"), 0, 0);
    set_test_function(ctx, 2, "fun", 1, 0, "K");
    int len = 0;
    const char* text = nullptr;
    // Index -1 gives "(none)", 0 gives "(base)", and a library entry gives its symbol.
    EXPECT_EQ(function_name_by_index(ctx, -1, &len, &text), 0);
    EXPECT_EQ(std::string(text, size_t(len)), "(none)");
    EXPECT_EQ(function_name_by_index(ctx, 0, &len, &text), 0);
    EXPECT_EQ(std::string(text, size_t(len)), "(base)");
    EXPECT_EQ(function_name_by_index(ctx, 1, &len, &text), 0);
    EXPECT_EQ(std::string(text, size_t(len)), "lib");
    // An index with nothing set up gives 121.
    EXPECT_EQ(function_name_by_index(ctx, 3, &len, &text), 121);

    char full[kFullNameBytes];
    // The full name joins library, class and function, "lib/K::fun", 10 characters.
    EXPECT_EQ(function_full_name(&len, ctx, 2, full), 0);
    EXPECT_STREQ(full, "lib/K::fun");
    EXPECT_EQ(len, 10);
    // A negative index gives "(none)".
    function_full_name(&len, ctx, -4, full);
    EXPECT_STREQ(full, "(none)");
    char small[6];
    // "lib/K" and its NUL exactly fill 6 bytes. The return value is the length written.
    EXPECT_EQ(function_qualified_name(ctx, 2, small, 6), 5);
    EXPECT_STREQ(small, "lib/K");
}

} // namespace
