// Extension libraries built by the tests, loaded from a folder layout next
// to a pretend executable: the scan and both interfaces, every family of
// callbacks of old-style functions, the calling protocol (named arguments,
// lines of standard input with suspension, statement calls, failures),
// deferred calls and values, and the check of an image's extension list.
#include "engine/ext/extensions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <memory>

#include "engine/core/calls.h"
#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/hooks.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"
#include "system/libraries.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

namespace fs = std::filesystem;

// <temporary>/<bin>/VKRuntimeExt/<file> for each (library, file) given.
class ExtFolder {
public:
    ExtFolder(const std::vector<std::pair<std::string, std::string>>& files,
              const std::string& bin = "bin") {
        // mkdtemp rewrites the trailing Xs in place, so the pattern has to be a writable array
        // rather than a string literal; root_ becomes the directory name it produced.
        char pattern[] = "/tmp/ozm-ext-XXXXXX";
        root_ = mkdtemp(pattern);
        exe_ = root_ / bin;
        fs::create_directories(exe_ / "VKRuntimeExt");
        // std::filesystem::copy_file with default options fails if the target already exists, so
        // every destination name in the list has to be distinct.
        for (const auto& [from, to] : files)
            fs::copy_file(from, exe_ / "VKRuntimeExt" / to);
    }
    // Removing the temporary root deletes the bin folder and every copied library in one step.
    ~ExtFolder() { fs::remove_all(root_); }
    // Only the folder that stands in for the executable's location is returned; the name of the
    // extension folder is passed to the loader separately.
    std::string exe_folder() const { return exe_.string(); }

private:
    fs::path root_, exe_;
};

// What the test builtin `note` was given, as text.
std::vector<std::string> notes;

// Walks positions from nargin-1 down to 0, so the notes come out in argument order: for a call
// with 42 and then "x" they are {"42.000000", "x"}. A char value is copied as at most 63 bytes,
// and anything else is formatted from top_real by std::to_string.
int b_note(EngineContext* ctx, int nargin, int, uintptr_t) {
    for (int p = nargin - 1; p >= 0; --p) {
        char text[64];
        int32_t n;
        // A char value whose copy does not return 0 is not skipped but falls through to the
        // numeric branch.
        if (value_is_char(ctx, p) && arg_get_string8_copy(ctx, p, text, 63, &n) == 0)
            notes.push_back(std::string(text, size_t(n)));
        else
            notes.push_back(std::to_string(top_real(ctx, p)));
    }
    // Keeps no results and drops the nargin inputs, which is the same form nadd uses with one
    // result kept above its inputs.
    return stack_drop_below(ctx, 0, nargin);
}

// Standard input: bytes one at a time, or a status (503 waiting, 0 with no
// byte: not ready), then the end of input.
std::deque<std::pair<std::string, int>> input;

// Serves descriptor 0 only, handing out at most one byte per call from the front entry, so a
// multi-byte entry takes several calls. When the queue is empty it returns 306, which the tests
// treat as the end of input.
int h_read(EngineContext*, int fd, char* buffer, int, int* count, uintptr_t) {
    if (fd != 0) return 302;
    *count = 0;
    if (input.empty()) return 306;
    auto& [bytes, status] = input.front();
    // An entry with no bytes is a bare status and is used up by one call. With 0 it is a
    // successful read of zero bytes, which the line reader reports as not ready.
    if (bytes.empty()) {
        input.pop_front();
        return status;
    }
    buffer[0] = bytes[0];
    *count = 1;
    bytes.erase(0, 1);
    // The status of an entry that has bytes is never returned; the entry is dropped along with its
    // last byte.
    if (bytes.empty()) input.pop_front();
    return 0;
}

int g_break = 0;
// SetUp installs this as the engine's break check, so setting g_break makes a polling builtin such
// as brk stop with ST_HALTED.
int break_fn(uintptr_t) {
    return g_break;
}

// The record with an empty name ends the table, just as the scan test stops at an empty name in
// the old-style table.
const BuiltinRecord kTestTable[] = {
    {handler_address(b_note), 0, 0, "note", 0, 64, 0, 0},
    {handler_address(h_read), 0, 0, "+read", 0, 0, 0, 0},
    {},
};

// Keeps just the last path component, so each built library keeps its own file name inside the
// extension folder.
std::string file_of(const char* path) {
    return fs::path(path).filename().string();
}

class Ext : public ::testing::Test {
protected:
    // The globals outlive each test, so the notes, the input queue and the break flag are reset
    // before the libraries are loaded.
    void SetUp() override {
        notes.clear();
        input.clear();
        g_break = 0;
        ctx()->break_fn = break_fn;
        ASSERT_EQ(load({{OZM_EXT_OLD, file_of(OZM_EXT_OLD)}, {OZM_EXT_NEW, file_of(OZM_EXT_NEW)}}),
                  0);
    }

    // Loads the folder's libraries and registers their tables after the
    // console and the test table.
    int load(const std::vector<std::pair<std::string, std::string>>& files) {
        // folder_ is declared before loader_, so in the reverse destruction order the loader goes
        // first and the folder is removed after it.
        folder_ = std::make_unique<ExtFolder>(files);
        loader_ = std::make_unique<ExtensionLoader>();
        // A nonzero scan status is returned before anything is registered, so a failed load leaves
        // the engine with no tables from this call.
        if (int st = ext_load_folder(loader_.get(), folder_->exe_folder().c_str(), "VKRuntimeExt",
                                     ctx(), nullptr, 0))
            return st;
        const BuiltinRecord* const* ext;
        const int n = ext_library_tables(loader_.get(), &ext);
        // All the tables are registered in a single call, with the console and the test table
        // placed ahead of the extension tables.
        std::vector<const BuiltinRecord*> tables = {console_.table(), kTestTable};
        tables.insert(tables.end(), ext, ext + n);
        return register_system_libraries(ctx(), tables.data(), int(tables.size()));
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    // Turns the record index found by name into the number that call_builtin_by_number expects. An
    // unknown name fails the expectation and yields kBuiltinOpcodeBase - 1.
    int number_of(const char* name) {
        int32_t k = -1;
        EXPECT_NE(find_library_record(ctx(), name, nullptr, 0, &k), nullptr) << name;
        return kBuiltinOpcodeBase + k;
    }

    // Calls the builtin `name` with the values on top as its arguments.
    int call(const char* name, int nargin, int nargout) {
        return call_builtin_by_number(ctx(), number_of(name), nargin, nargout);
    }

    // For "note" the block is 4 + 4 + 1 = 9 bytes: two int16 values (the length 4 and library 0),
    // the four name bytes, and the closing 0.
    int push_fnref(const std::string& name) {
        // {i16 length; i16 calling library; the name; 0}
        std::vector<uint8_t> bytes(4 + name.size() + 1, 0);
        const int16_t head[2] = {int16_t(name.size()), 0};
        std::memcpy(bytes.data(), head, 4);
        std::memcpy(bytes.data() + 4, name.data(), name.size());
        void* p;
        // push_block only reserves the block and gives back its storage; the bytes are copied in
        // after it succeeds, and on failure nothing is written.
        if (int st = push_block(ctx(), int64_t(bytes.size()), BLOCK_FUNCTION_REF, &p)) return st;
        std::memcpy(p, bytes.data(), bytes.size());
        return 0;
    }

    // The copy must return 0, otherwise the expectation fails; at most 256 bytes are read into the
    // buffer.
    std::string text_at(int position) {
        char text[256];
        int32_t n = 0;
        EXPECT_EQ(arg_get_string8_copy(ctx(), position, text, sizeof text, &n), 0);
        return std::string(text, size_t(n));
    }

    // Dividing by three counts the values on the stack, since desc_top moves by three per value.
    // The tests compare this count before and after a call to see what the call consumed and left.
    int32_t values() const { return ctx()->desc_top / 3; }

    TestEngine eng_{1 << 18};
    std::vector<HookCall> log_;
    // Whatever the program writes collects in console_.written, which the output test compares,
    // while the hook calls are logged into log_.
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
    std::unique_ptr<ExtFolder> folder_;
    std::unique_ptr<ExtensionLoader> loader_;
};

TEST_F(Ext, ScanLoadsEachInterfaceAndRefusesTheOthers) {
    // Four libraries in name order: both (another version), newstyle,
    // none (no interface), oldstyle. The loader never changes directory.
    char before[4096];
    // The working directory is saved so the test can show afterwards that the scan left it
    // unchanged.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // A separate engine with only the console registered, so the scan's refusal messages land in
    // this console's output.
    TestEngine fresh;
    auto loader = std::make_unique<ExtensionLoader>();
    ExtFolder folder({{OZM_EXT_BOTH_OLD, "both.so"},
                      {OZM_EXT_NEW, "newstyle.so"},
                      {OZM_EXT_NONE, "none.so"},
                      {OZM_EXT_OLD, "oldstyle.so"}},
                     "b\xc3\xafn"); // a UTF-8 folder name
    std::vector<HookCall> log;
    MockBackend console{"console", {1, 2}, 1, 1, &log};
    ASSERT_EQ(register_builtin_table(fresh.ctx(), console.table()), 0);
    // The status is 0 even though two of the four libraries are refused, because refusals are
    // reported as console text rather than as a status.
    ASSERT_EQ(ext_load_folder(loader.get(), folder.exe_folder().c_str(), "VKRuntimeExt",
                              fresh.ctx(), nullptr, 0),
              0);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);

    EXPECT_EQ(loader->new_count, 1);
    EXPECT_STREQ(loader->new_style[0].name, "newstyle");
    EXPECT_EQ(loader->old_count, 1);
    EXPECT_STREQ(loader->old_style[0].name, "oldstyle");
    EXPECT_NE(console.written.find("both.so not loaded: built for another version"),
              std::string::npos)
        << console.written;
    EXPECT_NE(console.written.find("none.so not loaded: no extension interface"),
              std::string::npos);

    // The new-style table, then the old-style functions behind their group
    // marker; methods of class +1, class functions of class -1; names that
    // are no function names dropped.
    const BuiltinRecord* const* tables;
    // The new-style library contributes its own table, and every old-style library shares the
    // second one.
    ASSERT_EQ(ext_library_tables(loader.get(), &tables), 2);
    EXPECT_STREQ(tables[0][0].name, "nadd");
    const BuiltinRecord* old = tables[1];
    EXPECT_STREQ(old[0].name, "@oldstyle");
    EXPECT_EQ(old[0].handler, nullptr);
    int count = 0;
    // The loop stops at the first empty name; the records counted start after the group marker,
    // whose handler is null.
    for (const BuiltinRecord* r = old + 1; r->name[0] != 0; ++r, ++count) {
        EXPECT_NE(r->name[0], '+');
        // Only "meth" has class 1; every other old-style function has -1.
        EXPECT_EQ(r->cls, std::string(r->name) == "meth" ? 1 : -1) << r->name;
        EXPECT_EQ(r->handler, handler_address(extension_trampoline));
    }
    EXPECT_EQ(count, 24);

    // A filter names one file, ignoring case, up to its first '.'.
    for (const auto& [filter, loaded] : {std::pair<const char*, int>{"OLDSTYLE", 1}, {"old", 0}}) {
        auto only = std::make_unique<ExtensionLoader>();
        // The status is ignored here; only the number of libraries loaded under each filter is
        // checked.
        ext_load_folder(only.get(), folder.exe_folder().c_str(), "VKRuntimeExt", fresh.ctx(),
                        filter, int(std::strlen(filter)));
        EXPECT_EQ(only->old_count + only->new_count, loaded) << filter;
    }

    // A path that does not fit is refused, never cut into another path.
    const std::string deep(5000, 'd');
    // A 5000-character folder name is refused with ST_INIT_FAILED.
    EXPECT_EQ(ext_load_folder(loader.get(), deep.c_str(), "VKRuntimeExt", fresh.ctx(), nullptr, 0),
              ST_INIT_FAILED);
    // A missing folder is no error: no extensions.
    EXPECT_EQ(ext_load_folder(loader.get(), "/nonexistent", nullptr, fresh.ctx(), nullptr, 0), 0);
}

TEST_F(Ext, TheSixtyFifthOldStyleLibraryIsRefused) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 0; k < 65; ++k)
        files.push_back({OZM_EXT_OLD, "old" + std::to_string(100 + k) + ".so"});
    TestEngine fresh;
    std::vector<HookCall> log;
    MockBackend console{"console", {1, 2}, 1, 1, &log};
    ASSERT_EQ(register_builtin_table(fresh.ctx(), console.table()), 0);
    ExtFolder folder(files);
    auto loader = std::make_unique<ExtensionLoader>();
    ASSERT_EQ(ext_load_folder(loader.get(), folder.exe_folder().c_str(), "VKRuntimeExt",
                              fresh.ctx(), nullptr, 0),
              0);
    // The count stops at kMaxExtensionLibraries, and the copy reported as refused is the last one
    // in name order.
    EXPECT_EQ(loader->old_count, kMaxExtensionLibraries);
    EXPECT_NE(console.written.find("old164.so not loaded: too many old-style libraries"),
              std::string::npos);
    // The shared table is full to its last record, which ends it.
    EXPECT_EQ(loader->record_fill, kExtensionRecords);
    EXPECT_EQ(loader->records[kExtensionRecords - 1].name[0], 0);
}

TEST_F(Ext, NewStyleBuiltinsCallTheEngineThroughTheApiTable) {
    ASSERT_EQ(push_real(ctx(), 2), 0);
    ASSERT_EQ(push_real(ctx(), 3.5), 0);
    const int32_t before = values();
    // nadd replaces the two inputs with one result, so the count falls by one and 2 + 3.5 gives
    // 5.5.
    ASSERT_EQ(call("nadd", 2, 1), 0);
    EXPECT_EQ(values(), before - 1);
    EXPECT_EQ(top_real(ctx()), 5.5);
}

TEST_F(Ext, CallbackFamilies) {
    // Each case pushes its inputs, makes one call and expects a status; the check then inspects
    // outputs that are still on the stack.
    struct Case {
        const char* what;
        const char* function;
        std::function<void()> args;
        int nargin, nargout;
        int status;
        std::function<void()> check; // the outputs on top
    };
    // These return closures, so the value is pushed only when the loop runs the case, after
    // `before` has been taken.
    auto text = [this](const std::string& s) { return [this, s] { push_text(ctx(), s); }; };
    auto number = [this](double x) { return [this, x] { push_real(ctx(), x); }; };
    const Case cases[] = {
        {"matrices, complex when either is", "addm",
         [&] {
             push_row(ctx(), {1, 2});
             double *re, *im;
             // push_matrix hands back pointers to the real and imaginary parts, which are filled
             // in after the push.
             push_matrix(ctx(), 1, 2, &re, &im);
             re[0] = 10, re[1] = 20, im[0] = 1, im[1] = 2;
         },
         2, 1, 0,
         [&] {
             ArrayView v;
             ASSERT_TRUE(array_view(ctx(), 0, &v));
             EXPECT_EQ(v.code, uint32_t(ELEM_DOUBLE_COMPLEX));
             const auto* x = reinterpret_cast<const double*>(v.data);
             // [1 2] + [10+1i 20+2i] gives real parts 11 and 22 stored ahead of the imaginary
             // parts 1 and 2.
             EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{11, 22, 1, 2}));
         }},
        {"matrices of two sizes", "addm",
         [&] {
             push_row(ctx(), {1, 2});
             push_row(ctx(), {1});
         },
         2, 1, ST_INCOMPATIBLE_SIZE, nullptr},
        {"strings through a buffer", "shout", text("Hello, x1"), 1, 1, 0,
         [&] { EXPECT_EQ(text_at(0), "HELLO, X1"); }},
        {"a push while a string is pending", "pending", number(1), 1, 1, ST_ILLEGAL, nullptr},
        {"finishing with no string pending", "pending", number(2), 1, 1, ST_ILLEGAL, nullptr},
        {"scratch kept clear of later values", "scratch", number(24), 1, 1, 0,
         [&] { EXPECT_EQ(top_real(ctx()), 24.0); }},
        {"scratch larger than the stack", "scratch", number(1e9), 1, 1, ST_DATA_OVERFLOW, nullptr},
        {"an int16 N-d array and its class", "typed",
         [&] {
             const int16_t e[8] = {1, -2, 3, -4, 5, -6, 7, -8};
             push_array(ctx(), BLOCK_NUMERIC_ARRAY, ELEM_INT16, {2, 2, 2}, 2, e);
         },
         1, 2, 0,
         [&] {
             // The second output is 100 times the class plus the element size, so int16 gives
             // 100*EXT_SIGNED + 2.
             EXPECT_EQ(top_real(ctx(), 1), 100.0 * int(EXT_SIGNED) + 2);
             int nd;
             int32_t dims[kMaxDims];
             int64_t count;
             int size;
             uint8_t is_unsigned;
             void* data;
             ASSERT_EQ(arg_get_int_array(ctx(), 0, &nd, dims, &count, &size, &is_unsigned, &data),
                       0);
             EXPECT_EQ(nd, 3);
             // The last element of the 2×2×2 array is -8, so the data comes back unchanged.
             EXPECT_EQ(static_cast<int16_t*>(data)[7], -8);
         }},
        {"a char array", "typed", text("abc"), 1, 2, 0,
         [&] {
             EXPECT_EQ(top_real(ctx(), 1), 100.0 * int(EXT_CHAR) + 2);
             EXPECT_EQ(text_at(0), "abc");
         }},
        {"a single complex scalar", "typed",
         [&] {
             const float e[2] = {1.5f, -2.5f};
             push_array(ctx(), BLOCK_NUMERIC_ARRAY, ELEM_SINGLE_COMPLEX, {1, 1}, 8, e);
         },
         1, 2, 0, [&] { EXPECT_EQ(top_real(ctx(), 1), 100.0 * int(EXT_COMPLEX) + 4); }},
        {"the null value", "typed", [&] { push_null_value(ctx()); }, 1, 2, 0,
         [&] {
             EXPECT_EQ(top_real(ctx(), 1), 100.0 * int(EXT_NULL));
             EXPECT_TRUE(value_is_null(ctx(), 0));
         }},
        {"a struct is no array", "typed", [&] { push_empty_struct(ctx()); }, 1, 1, ST_WRONG_TYPE,
         nullptr},
        {"a -1 dimension gives the count that fits", "fit", number(0), 1, 1, 0,
         [&] {
             int64_t bytes;
             data_free_space(ctx(), &bytes, nullptr);
             // With 0 the row fills the stack until fewer than 24 bytes are left; the next case
             // asks for one more element and gets ST_DATA_OVERFLOW.
             EXPECT_LT(bytes, 24); // the row filled the stack
         }},
        {"one element more does not fit", "fit", number(1), 1, 1, ST_DATA_OVERFLOW, nullptr},
        {"references into containers", "refs",
         [&] {
             push_row(ctx(), {1, 2, 3});
             push_empty_list(ctx());
             push_text(ctx(), "x");
             list_append_top(ctx());
             push_real(ctx(), 4);
             list_append_top(ctx());
             push_list_or_struct(ctx(), 2, false, nullptr, 0);
             // {a: [1 2 3], b: {'x', 4}} as a struct: name the records.
             value_descriptor(ctx(), 0)->kind = CONTAINER_STRUCT;
             uint64_t* r = value_payload(ctx(), 0);
             reinterpret_cast<ValueRecord*>(r)->name = intern(ctx(), "a");
             reinterpret_cast<ValueRecord*>(record_next(r))->name = intern(ctx(), "b");
             // Two one-field structs, v=5 and v=6, are collected into a struct array that becomes
             // the second argument.
             for (double v : {5.0, 6.0}) {
                 push_empty_struct(ctx());
                 push_real(ctx(), v);
                 struct_set_field(ctx(), intern(ctx(), "v"));
             }
             push_list_or_struct(ctx(), 2, false, nullptr, 0);
             top_struct_list_to_array(ctx());
         },
         2, 2, 0,
         [&] {
             EXPECT_EQ(top_real(ctx()), 6.0 + 20 + 4 + 6000);
             // The second output lists the first argument's field names in their order, joined by
             // a comma.
             EXPECT_EQ(text_at(1), "a,b");
         }},
        {"building lists, structs and struct arrays", "build", nullptr, 0, 1, 0,
         [&] {
             EXPECT_TRUE(value_is_struct(ctx(), 0));
             ASSERT_EQ(arg_push_field(ctx(), 0, intern(ctx(), "arr")), 0);
             int nd;
             int32_t dims[kMaxDims];
             int64_t count;
             int32_t fields;
             uint64_t* first;
             ASSERT_EQ(arg_get_container(ctx(), 0, 's', &nd, dims, &count, &fields, &first), 0);
             EXPECT_EQ(value_descriptor(ctx(), 0)->kind, CONTAINER_STRUCT_ARRAY);
             EXPECT_EQ(count, 2);
             EXPECT_EQ(dims[1], 2);
             pop_top(ctx());
             ASSERT_EQ(arg_push_field(ctx(), 0, intern(ctx(), "list")), 0);
             // The list's element 2 is the null value.
             ASSERT_EQ(arg_push_element(ctx(), 0, 2), 0);
             EXPECT_TRUE(value_is_null(ctx(), 0));
             // The check itself pushed two values, the field and then the element, and they are
             // dropped so the count matches again.
             stack_drop_below(ctx(), 0, 2);
         }},
        {"scalars of any numeric class", "scal",
         [&] {
             const int8_t e = -3;
             push_array(ctx(), BLOCK_NUMERIC_ARRAY, ELEM_INT8, {1, 1}, 1, &e);
         },
         1, 2, 0,
         [&] {
             // The int8 -3 comes back doubled as -6, and the second output is a logical.
             EXPECT_EQ(top_real(ctx()), -6.0);
             EXPECT_TRUE(value_is_logical(ctx(), 1));
         }},
        {"a complex scalar", "scal", [&] { push_complex(ctx(), 1, 2); }, 1, 1, 0,
         [&] {
             double re, im;
             ASSERT_EQ(arg_get_complex_scalar(ctx(), 0, &re, &im), 0);
             // 1+2i comes back as 2+4i, the same doubling applied to both parts.
             EXPECT_EQ(re, 2.0);
             EXPECT_EQ(im, 4.0);
         }},
        {"no scalar", "scal",
         [&] {
             push_row(ctx(), {1, 2});
         },
         1, 1, ST_NON_SCALAR, nullptr},
        {"text is no number", "scal", text("a"), 1, 1, ST_WRONG_ARG_TYPE, nullptr},
        {"a struct updated by name/value pairs", "upd", text("b"), 1, 1, 0,
         [&] {
             ASSERT_EQ(arg_push_field(ctx(), 0, intern(ctx(), "b")), 0);
             EXPECT_EQ(top_real(ctx()), 7.0);
             // Pushing b moved the struct to position 1, which is why this lookup uses 1.
             ASSERT_EQ(arg_push_field(ctx(), 1, intern(ctx(), "a")), 0);
             EXPECT_EQ(top_real(ctx()), 1.0);
             stack_drop_below(ctx(), 0, 2);
         }},
        {"the odd arrangement", "upd",
         [&] {
             push_text(ctx(), "a");
             push_real(ctx(), 0);
         },
         2, 1, 0,
         [&] {
             // With "a" and 0 passed as separate arguments, field a still ends up as 7.
             ASSERT_EQ(arg_push_field(ctx(), 0, intern(ctx(), "a")), 0);
             EXPECT_EQ(top_real(ctx()), 7.0);
             pop_top(ctx());
         }},
        {"an update of a field that is not there", "upd", text("zz"), 1, 1, ST_UNKNOWN_OPTION,
         nullptr},
        {"outputs reversed", "rev", nullptr, 0, 2, 0,
         [&] {
             // rev puts 1 on top and 2 below it.
             EXPECT_EQ(top_real(ctx(), 0), 1.0);
             EXPECT_EQ(top_real(ctx(), 1), 2.0);
         }},
        {"a named block kept between calls", "nb", nullptr, 0, 1, 0,
         [&] {
             // The first result is popped, and the second call finds the kept block and returns 2.
             pop_top(ctx());
             ASSERT_EQ(call("nb", 0, 1), 0);
             EXPECT_EQ(top_real(ctx()), 2.0);
         }},
        {"a method", "meth", number(4), 1, 1, 0, [&] { EXPECT_EQ(top_real(ctx()), 5.0); }},
        {"an argument number beyond nargin", "addm", number(1), 1, 1, ST_TOO_FEW_INPUTS, nullptr},
        {"fewer outputs than asked for", "few", nullptr, 0, 2, ST_TOO_MANY_OUTPUTS, nullptr},
        {"a failure without a code", "nocode", nullptr, 0, 0, ST_UNKNOWN_ERROR, nullptr},
        {"a statement call that pushes nothing", "quiet", nullptr, 0, -1, 0,
         [&] { EXPECT_TRUE(value_is_null(ctx(), 0)); }},
        {"a statement call keeps one output", "rev", nullptr, 0, -1, 0,
         [&] { EXPECT_EQ(top_real(ctx()), 1.0); }},
        {"a call wanting no output", "rev", nullptr, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = values();
        if (c.args) c.args();
        ASSERT_EQ(values(), before + c.nargin);
        ASSERT_EQ(call(c.function, c.nargin, c.nargout), c.status);
        // A failure leaves the nargin inputs; a statement call (nargout < 0) leaves exactly one
        // value; otherwise nargout values remain. For example, "few" fails with nargin 0 and
        // leaves nothing.
        const int results = c.status ? c.nargin : c.nargout < 0 ? 1 : c.nargout;
        // A failure leaves the inputs; success leaves the results in their place.
        ASSERT_EQ(values(), before + results);
        if (c.check) c.check();
        // Counting again after the check makes sure each check pops whatever it pushed.
        ASSERT_EQ(values(), before + results);
        // The case's remaining values are cleared so that the next case starts from the same
        // count.
        stack_drop_below(ctx(), 0, results);
    }
}

TEST_F(Ext, OutputAndErrorsAndBreaks) {
    push_text(ctx(), "hi");
    ASSERT_EQ(call("say", 1, 0), 0);
    // The text is written first, then lines a and b, with no newline at the end.
    EXPECT_EQ(console_.written, "hi\na\nb");

    const int st = call("fail", 0, 0);
    // The failure status is the symbol of "ext:failed", and the library's message can be read back
    // through it.
    EXPECT_EQ(st, sym_find(ctx(), "ext:failed", -1));
    char text[64];
    err_get_text(ctx(), st, text, true, sizeof text, nullptr);
    EXPECT_STREQ(text, "it failed");

    g_break = 1;
    // With the flag set, brk stops with ST_HALTED; once it is cleared, the same call succeeds with
    // one output.
    EXPECT_EQ(call("brk", 0, 1), ST_HALTED);
    g_break = 0;
    ASSERT_EQ(call("brk", 0, 1), 0);
    pop_top(ctx());
}

TEST_F(Ext, BlocksOfTheLibrarysClass) {
    ASSERT_EQ(call("blk", 0, 1), 0);
    // With no arguments, blk makes a block whose kind is the library's own class.
    EXPECT_EQ(value_descriptor(ctx(), 0)->kind, builtin_class_id(0, -1));
    ASSERT_EQ(call("blk", 1, 1), 0);
    EXPECT_EQ(top_real(ctx()), 36.0);
    // Another class's block is refused.
    void* p;
    // A block of the native class 300 places away is refused.
    ASSERT_EQ(push_block(ctx(), 12, BLOCK_FIRST_NATIVE_CLASS + 300, &p), 0);
    EXPECT_EQ(call("blk", 1, 1), ST_WRONG_TYPE);
}

TEST_F(Ext, NamedArgumentsArePackedIntoALastStruct) {
    push_real(ctx(), 1);
    push_named_arg_marker(ctx(), intern(ctx(), "alpha"));
    push_real(ctx(), 7);
    push_named_arg_marker(ctx(), intern(ctx(), "beta"));
    push_real(ctx(), 8);
    const int32_t before = values();
    ASSERT_EQ(call("named", 5, 1), 0);
    // Five values go in (1, marker, 7, marker, 8) and one comes out. The result 227 is 200 for two
    // arguments, 20 for two fields, and 7 for alpha.
    EXPECT_EQ(values(), before - 4);
    // Two arguments, the struct holding two fields, alpha 7.
    EXPECT_EQ(top_real(ctx()), 200.0 + 20 + 7);

    // Asking for standard input is refused with named arguments.
    push_named_arg_marker(ctx(), intern(ctx(), "alpha"));
    push_real(ctx(), 7);
    const int st = call("readnamed", 2, 0);
    // The refusal status is the symbol of "OZM:badType".
    EXPECT_EQ(st, sym_find(ctx(), "OZM:badType", -1));
    char text[64];
    err_get_text(ctx(), st, text, true, sizeof text, nullptr);
    EXPECT_STREQ(text, "Stdin not supported with named arguments");
}

TEST_F(Ext, LinesOfStandardInputWithSuspension) {
    // "mo", then the user makes the program wait, "re\nhel", no byte yet,
    // "lo\n": the function asks again after "more" and gets "hello". What
    // was read before a suspension is kept under a marker.
    input = {{"mo", 0}, {"", ST_WAITING_FOR_INPUT}, {"re\nhel", 0}, {"", 0}, {"lo\n", 0}};
    const int32_t before = values();
    EXPECT_EQ(call("readln", 0, 1), ST_WAITING_FOR_INPUT);
    int32_t partial = -1;
    EXPECT_TRUE(value_is_marker64(ctx(), 0, &partial));
    // "mo" was read before the wait, so the marker holds 2.
    EXPECT_EQ(partial, 2);
    EXPECT_EQ(call("readln", 0, 1), ST_INPUT_NOT_READY);
    EXPECT_TRUE(value_is_marker64(ctx(), 0, &partial));
    // Since "more" was a complete line the function read again; "hel" was read before the
    // zero-byte entry, so the marker holds 3.
    EXPECT_EQ(partial, 3);
    EXPECT_EQ(call("readln", 0, 1), 0);
    // The marker is replaced by the finished line, leaving a single value above the starting
    // count.
    EXPECT_EQ(values(), before + 1);
    EXPECT_EQ(text_at(0), "hello");
    pop_top(ctx());

    // The end of input ends the call with 306 and leaves its inputs.
    EXPECT_EQ(call("readln", 0, 1), ST_END_OF_FILE);
    EXPECT_EQ(values(), before);
}

TEST_F(Ext, TheInterpreterRunsASuspendedLineReadAgain) {
    Asm code;
    // An instruction names a builtin by its record index, so the base is subtracted back off.
    code.builtin(number_of("readln") - kBuiltinOpcodeBase, 0, 1);
    code.builtin(number_of("note") - kBuiltinOpcodeBase, 1, 0).op(OP_RET);
    install_function(ctx(), {"main", 0, {}, {}, 0, code.words()});
    const FunctionBlockHeader* block;
    int32_t index;
    ASSERT_EQ(find_compiled_function(ctx(), "main", &block, &index), 0);
    // main is entered and the location set to its first word so that engine_run starts there.
    ASSERT_EQ(enter_function(ctx(), nullptr, block, 0, 0, 0, 0), 0);
    code_location_of(ctx(), function_first_code(block), &ctx()->location);

    input = {{"", ST_WAITING_FOR_INPUT}, {"more\n", 0}, {"", ST_WAITING_FOR_INPUT}, {"ok\n", 0}};
    // Each run stops at the same readln instruction and resumes it, rather than moving past it.
    EXPECT_EQ(engine_run(ctx(), 0), ST_WAITING_FOR_INPUT);
    EXPECT_EQ(engine_run(ctx(), 0), ST_WAITING_FOR_INPUT);
    EXPECT_EQ(engine_run(ctx(), 0), 0);
    // Only "ok" reaches note: the call was repeated after each suspension and the line "more" was
    // read past.
    EXPECT_EQ(notes, std::vector<std::string>{"ok"});
}

TEST_F(Ext, DeferredValuesAndCallsRunAtTheNextLoopHead) {
    // Old style: the exported records of f and its arguments; new style:
    // the same through API slots 129-131; and a deferred function.
    for (const char* function : {"defer", "ndefer"}) {
        SCOPED_TRACE(function);
        notes.clear();
        // The arguments are a reference to note, then 42 and "x"; the call takes all three and
        // returns nothing.
        ASSERT_EQ(push_fnref("note"), 0);
        push_real(ctx(), 42);
        push_text(ctx(), "x");
        const int32_t before = values();
        ASSERT_EQ(call(function, 3, 0), 0);
        EXPECT_EQ(values(), before - 3);
        // One entry is queued and note has not run yet; engine_run runs it at the loop head.
        EXPECT_EQ(ctx()->deferred_count, 1);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(engine_run(ctx(), 0), 0);
        EXPECT_EQ(notes, (std::vector<std::string>{"42.000000", "x"}));
        EXPECT_EQ(values(), before - 3);
    }

    const std::string loaded = folder_->exe_folder() + "/VKRuntimeExt/" + file_of(OZM_EXT_NEW);
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this reaches the copy
    // the loader opened; dlclose then releases the reference this dlopen added.
    void* library = dlopen(loaded.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto* tally = static_cast<int*>(dlsym(library, "ext_tally"));
    ASSERT_NE(tally, nullptr);
    const int was = *tally;
    push_real(ctx(), 5);
    ASSERT_EQ(call("ncall", 1, 0), 0);
    EXPECT_EQ(engine_run(ctx(), 0), 0);
    // The deferred tally added the k given to ncall, 5.
    EXPECT_EQ(*tally, was + 5);
    dlclose(library);

    // The queue holds 16 entries.
    for (int k = 0; k < 17; ++k) {
        push_real(ctx(), 1);
        // Sixteen calls are queued; the seventeenth overflows and, having failed, leaves its input
        // on the stack.
        EXPECT_EQ(call("ncall", 1, 0), k < 16 ? 0 : ST_DATA_OVERFLOW);
    }
    // The queue is emptied by hand, and the input left by the failed call is popped.
    ctx()->deferred_count = 0;
    pop_top(ctx());
}

TEST_F(Ext, ExportedRecordsSizeAndLayout) {
    ASSERT_EQ(push_fnref("note"), 0);
    push_row(ctx(), {1, 2, 3});
    int64_t bytes = 0;
    ASSERT_EQ(ext_args_size(ctx(), 1, 1, &bytes), 0);
    // One extra word beyond the reported size is filled with a pattern, so any write past the size
    // would show.
    std::vector<uint64_t> out(size_t(bytes / 8) + 1, 0xdeadbeefdeadbeefull);
    DeferApi api;
    ASSERT_EQ(ext_export_args(ctx(), 1, 1, &api, out.data()), 0);
    int32_t head[2];
    std::memcpy(head, out.data(), 8);
    // The header word holds two int32 values, 1 and 0.
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[1], 0);
    ValueRecord first, second;
    std::memcpy(&first, &out[1], sizeof first);
    EXPECT_EQ(first.kind, BLOCK_FUNCTION_REF);
    // The second record starts after the header word, the first record's two words and its
    // first.size words; the three-element row gives it size 3.
    std::memcpy(&second, &out[1 + 2 + size_t(first.size)], sizeof second);
    EXPECT_EQ(second.size, 3);
    EXPECT_EQ(out[size_t(bytes / 8)], 0xdeadbeefdeadbeefull); // nothing past the size given
    // The handle in the returned table is the engine context itself.
    EXPECT_EQ(api.handle, reinterpret_cast<uintptr_t>(ctx()));
    // Position 100 lies beyond the stack and a count of -1 is also refused, both with
    // ST_TOO_FEW_INPUTS.
    EXPECT_EQ(ext_args_size(ctx(), 100, 1, &bytes), ST_TOO_FEW_INPUTS);
    EXPECT_EQ(ext_args_size(ctx(), 1, -1, &bytes), ST_TOO_FEW_INPUTS);
    stack_drop_below(ctx(), 0, 2);
}

TEST_F(Ext, AnImagesExtensionListMustMatchTheRegistry) {
    struct Case {
        std::string list;
        int status;
    };
    // The list must name the loaded libraries in registry order, ignoring case and anything from a
    // '.'. Empty entries are skipped, while wrong order, a missing or extra name, or an empty list
    // fails.
    const Case cases[] = {
        {"newstyle;oldstyle", 0},
        {"NEWSTYLE.so;;oldstyle.so", 0},
        {"oldstyle;newstyle", ST_INIT_FAILED},
        {"newstyle", ST_INIT_FAILED},
        {"newstyle;oldstyle;other", ST_INIT_FAILED},
        {"", ST_INIT_FAILED},
    };
    // The list is passed as a pointer and length, not as a terminated string.
    for (const Case& c : cases)
        EXPECT_EQ(ext_check_image_list(loader_.get(), ctx(), c.list.data(), int32_t(c.list.size())),
                  c.status)
            << c.list;
}

} // namespace
