// The saved engine image: the chunk reader, a byte-exact round trip through
// the test writer into a block of another layout that then runs on to the
// same result, the growth codes that leave the context untouched, and a
// table of malformed images that are refused and leave an empty engine.
#include "engine/core/image.h"

#include <zlib.h>

#include <functional>

#include "tests/engine/core/image_writer.h"
#include "tests/engine/core/task_programs.h"

namespace {

using namespace task_programs;

// zlib's compressBound gives the largest size the compressed bytes can take, so the buffer is made
// that large first; compress then writes the real length back into z, and the string is cut down
// to it.
std::string compressed(const std::string& bytes) {
    uLongf z = compressBound(uLong(bytes.size()));
    std::string out(z, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &z, reinterpret_cast<const Bytef*>(bytes.data()),
             uLong(bytes.size()));
    out.resize(z);
    return out;
}

// The four length bytes are the raw bytes of the uint32_t in host order, then the stream; the
// length may be set to anything, so the cases can state a length that differs from the stream's
// real size.
std::string with_length(const std::string& stream, uint32_t length) {
    return bytes_at(&length, 4) + stream;
}

// The honest frame: a length word equal to the stream's size.
std::string framed(const std::string& stream) {
    return with_length(stream, uint32_t(stream.size()));
}

// The cases put read_chunk's switch between raw and compressed reading between 8 and 9 bytes: 8
// bytes are taken as they stand, while 9 bytes are a length word and a zlib stream that must
// inflate to exactly n bytes.
TEST(ReadChunk, RawAndCompressedChunksOfExactSize) {
    const std::string nine = "abcdefghi";
    const std::string z = compressed(nine);
    const uint32_t zn = uint32_t(z.size());
    struct Case {
        const char* what;
        std::string stream;
        int64_t n;
        bool ok;
        std::string expected;
        // Left at 0 for the refused cases, since the position is only checked after a successful
        // read.
        long after = 0; // stream position after a successful read
    };
    // Worked positions: "9 bytes compressed" stops at 4 + zn, so "tail" stays unread; with a
    // length of zn + 3 over z plus "pad", the reader ends at 4 + zn + 3, past the padding, and the
    // trailing "!" is still unread.
    const Case cases[] = {
        {"nothing for n = 0", "xyz", 0, true, "", 0},
        {"8 bytes as they are", "abcdefgh", 8, true, "abcdefgh", 8},
        {"8 bytes cut short", "abcdefg", 8, false, ""},
        {"9 bytes compressed", framed(z) + "tail", 9, true, nine, long(4 + zn)},
        {"inflates to one byte less", framed(compressed("abcdefgh")), 9, false, ""},
        {"inflates to one byte more", framed(compressed("abcdefghij")), 9, false, ""},
        {"length beyond the end of the stream", with_length(z, zn + 100), 9, false, ""},
        {"length cut short", std::string("\x05\x00", 2), 9, false, ""},
        {"a damaged zlib stream", framed(std::string(zn, 'Q')), 9, false, ""},
        {"zlib stream cut by its length", with_length(z, zn - 3), 9, false, ""},
        {"bytes behind the stream's end are passed over", with_length(z + "pad", zn + 3) + "!", 9,
         true, nine, long(4 + zn + 3)},
    };
    // Only the status is checked for a refused read; out and the stream position are then left
    // unchecked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteStream in(c.stream);
        // 16 zero bytes, more than the largest n in the table (9).
        char out[16] = {};
        ASSERT_EQ(read_chunk(out, c.n, in.get()), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(std::string(out, size_t(c.n)), c.expected);
        EXPECT_EQ(in.position(), c.after);
    }
}

// Two engines of different layouts with the same registry and functions.
class Image : public ::testing::Test {
protected:
    // Both engines get the same builtin table and the same two functions, so builtin numbers and
    // function names in an image of a mean the same in b; the bases 100 and 200 are what of_base
    // later uses to tell the two functions' log entries apart.
    void SetUp() override {
        for (TestEngine* e : {&a_, &b_}) {
            ASSERT_EQ(register_builtin_table(e->ctx(), kTable), 0);
            install_function(e->ctx(), counter("main", 100, 4));
            install_function(e->ctx(), counter("w1", 200, 3));
        }
        // Each engine's host_word points at its own log; the tests compare the two logs after
        // running.
        a_.ctx()->host_word = reinterpret_cast<uintptr_t>(&log_a_);
        b_.ctx()->host_word = reinterpret_cast<uintptr_t>(&log_b_);
    }
    EngineContext* a() const { return a_.ctx(); }
    EngineContext* b() const { return b_.ctx(); }

    // Engine a: the main task and one task, stopped after two time slices.
    void run_a_part_way() {
        // Switching tasks at every instruction makes the run part way through depend only on the
        // number of slices, so the same stepping on another engine gives the same order of log
        // entries.
        a()->step_fn = switch_every_instruction;
        task_record(a(), 0)->priority = 1;
        ASSERT_NE(make_task(a(), {"w1"}), 0);
        ASSERT_EQ(start_main(a(), "main"), 0);
        // Each engine_run(…, 1) call ends suspended; after two of them a is mid-run with a task
        // still on its list.
        ASSERT_EQ(engine_run(a(), 1), ST_SUSPENDED);
        ASSERT_EQ(engine_run(a(), 1), ST_SUSPENDED);
        // Clearing the log here means log_a_ then holds only what is logged after the image is
        // taken, which is what the loaded engine will log.
        log_a_.clear();
    }

    // Runs one slice at a time until the status is anything but ST_SUSPENDED and returns that
    // final status; the tests expect 0 when the program has finished.
    static int run_to_end(EngineContext* ctx) {
        int st;
        while ((st = engine_run(ctx, 1)) == ST_SUSPENDED) {
        }
        return st;
    }

    // The smaller engine is the one saved; its image must fit the larger engine b, whose larger
    // function table is checked after loading.
    TestEngine a_{1 << 16};
    TestEngine b_{3 << 16}; // a larger function table and other area bases
    std::vector<double> log_a_, log_b_;
};

TEST_F(Image, RoundTripIsByteExactAndRunsOnToTheSameResult) {
    run_a_part_way();
    // The parts of a's image, kept to compare the loaded areas against byte for byte.
    const ImageParts m = image_of(a());
    const char* why = "";
    ASSERT_EQ(load_image(b(), encode_image(m), &why), 0) << why;
    // b's table is larger, so its code starts further on; the checks below compare each area from
    // its own base in b.
    ASSERT_GT(b()->fun_max, a()->fun_max);

    // Descriptor words are 4 bytes each and data units 8 bytes each, the same factors image_of and
    // the capacity test use.
    EXPECT_EQ(bytes_at(b()->desc_base, 4 * int64_t(b()->desc_top)), m.desc);
    EXPECT_EQ(bytes_at(b()->data_base, 8 * int64_t(b()->data_top)), m.data);
    EXPECT_EQ(bytes_at(b()->var_base, int64_t(m.vars.size())), m.vars);
    EXPECT_EQ(bytes_at(b()->code_base, int64_t(m.table.size())), m.table);
    // The function table occupies the bytes at code_base and the code itself is compared from
    // code_origin, so a larger table moves the code but not its contents.
    EXPECT_EQ(bytes_at(code_origin(b()), int64_t(m.code.size())), m.code);
    EXPECT_EQ(image_of(b()).symbols, m.symbols);
    EXPECT_EQ(b()->frame, a()->frame);
    EXPECT_EQ(b()->location.kind, a()->location.kind);
    EXPECT_EQ(b()->location.offset, a()->location.offset);
    EXPECT_EQ(b()->task_list, a()->task_list);
    // code_used counts 8 units for every table entry up to fun_max; subtracting that from both
    // sides compares only the code, so b having N more entries than a would add 8N to its
    // code_used and nothing to the difference.
    EXPECT_EQ(b()->code_used - 8 * b()->fun_max, a()->code_used - 8 * a()->fun_max);
    EXPECT_EQ(b()->libraries_sealed, 1);
    // The cells behind the image's variable area are one free block.
    const uint32_t rest = *reinterpret_cast<const uint32_t*>(b()->var_base + a()->var_cells);
    EXPECT_EQ(rest, uint32_t(b()->var_cells - a()->var_cells - 1));

    // b gets the same stepping as a, so both run on from the saved point with the same switches
    // and log in the same order.
    b()->step_fn = switch_every_instruction;
    EXPECT_EQ(run_to_end(a()), 0);
    EXPECT_EQ(run_to_end(b()), 0);
    EXPECT_EQ(log_b_, log_a_);
    // Every entry of b's log belongs to one of the two functions, and the task's function logged
    // something after the load, so the task resumed in b and not only the main program.
    EXPECT_EQ(of_base(log_b_, 200).size() + of_base(log_b_, 100).size(), log_b_.size());
    EXPECT_FALSE(of_base(log_b_, 200).empty());
    // Both tasks have finished, so the task list is empty again.
    EXPECT_EQ(b()->task_list, 0);
}

// The statuses 1, 3, 5 and 6 match the areas of the capacity test below (descriptor stack, data
// stack, variable area, code), so each refusal names which area grow should enlarge.
TEST_F(Image, AnAreaTooSmallGivesItsGrowthCodeAndTouchesNothing) {
    run_a_part_way();
    const ImageParts m = image_of(a());
    const std::string image = encode_image(m);
    // A small engine grows by the code it is given until the image fits.
    TestEngine small(1 << 15);
    ASSERT_EQ(register_builtin_table(small.ctx(), kTable), 0);
    small.ctx()->host_word = reinterpret_cast<uintptr_t>(&log_b_);
    std::vector<int> codes;
    // Each round loads, and on a refusal checks that a second try gives the same code and leaves
    // the block unchanged, then grows the named area by 1 << 15.
    for (int st; (st = load_image(small.ctx(), image)) != 0;) {
        ASSERT_TRUE(st == 1 || st == 3 || st == 5 || st == 6) << st;
        // Guards against growing for ever: at most 20 rounds before the image must fit.
        ASSERT_LT(codes.size(), 20u);
        // A snapshot of the whole block, so a refused load can be shown to write nothing at all.
        const std::string before = bytes_at(small.ctx(), int64_t(small.size()));
        // Untouched: the whole block is as it was.
        ASSERT_EQ(load_image(small.ctx(), image), st);
        ASSERT_EQ(bytes_at(small.ctx(), int64_t(small.size())), before);
        codes.push_back(st);
        ASSERT_EQ(small.grow(small.size() + (1 << 15), st), 0);
    }
    // At least one refusal happened, since the small engine started at half the size of a.
    EXPECT_FALSE(codes.empty());
    small.ctx()->step_fn = switch_every_instruction;
    EXPECT_EQ(run_to_end(a()), 0);
    // The small engine uses log_b_, so its run from the loaded point is compared with a's.
    EXPECT_EQ(run_to_end(small.ctx()), 0);
    EXPECT_EQ(log_b_, log_a_);
}

TEST_F(Image, CapacityChecksAtTheLimits) {
    // The image of an empty engine, grown to fill one area of another as far
    // as it may and one word or unit further.
    const ImageParts m = image_of(b());
    const int64_t values_from = kBaseFrameWords - 48; // the base frame's empty values
    // The largest descriptor count below desc_cap that is values_from plus a whole number of
    // 3-word rows: with desc_cap 100 and values_from 50, (99 - 50) % 3 is 1 and desc_fit is 98.
    const int64_t desc_fit = b()->desc_cap - 1 - (b()->desc_cap - 1 - values_from) % 3;
    // The code area in bytes (2 per unit) less 16 bytes per table entry up to fun_max, the image's
    // own code bytes and its symbol bytes: the bytes left. Half of it in units fills the area and
    // one more unit gives 6; with 160 bytes left, 10 more table entries fit beyond fun_max and the
    // 11th gives 6.
    const int64_t code_room = 2 * int64_t(b()->code_units) - 16 * int64_t(b()->fun_max) -
                              2 * int64_t(m.header[IMG_CODE_UNITS]) - m.header[IMG_SYM_BYTES];
    struct Case {
        const char* what;
        int word;
        int64_t value; // the header word's new value
        int status;
    };
    const Case cases[] = {
        {"a descriptor stack that leaves a word free", IMG_DESC_WORDS, desc_fit, 0},
        {"a descriptor stack with no word free", IMG_DESC_WORDS, b()->desc_cap, 1},
        {"a data stack full but for one unit", IMG_DATA_UNITS, b()->data_cap - 1, 0},
        {"a data stack with no unit free", IMG_DATA_UNITS, b()->data_cap, 3},
        {"the whole variable area", IMG_VAR_CELLS, b()->var_cells, 0},
        {"one cell more than the variable area", IMG_VAR_CELLS, b()->var_cells + 1, 5},
        {"code filling the area", IMG_CODE_UNITS, m.header[IMG_CODE_UNITS] + code_room / 2, 0},
        {"one code unit too many", IMG_CODE_UNITS, m.header[IMG_CODE_UNITS] + code_room / 2 + 1, 6},
        {"a table counted at 8 units per entry", IMG_FUN_COUNT, b()->fun_max + code_room / 16 + 1,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the empty image's parts.
        ImageParts p = m;
        p.header[size_t(c.word)] = int32_t(c.value);
        // Whole areas of the new sizes: empty values, one value filling the
        // data stack, zero code words.
        if (c.word == IMG_DATA_UNITS) {
            // A 3-word descriptor row is appended and counted, so that one value covers the whole
            // data stack of the new size.
            const int32_t row[3] = {0, int32_t(c.value), int32_t(c.value)};
            p.desc += bytes_at(row, 12);
            p.header[IMG_DESC_WORDS] += 3;
        }
        // Every area is padded with zero bytes to exactly the count its header word now gives, so
        // only the size under test differs.
        p.desc.resize(4 * size_t(p.header[IMG_DESC_WORDS]), '\0');
        p.data.resize(8 * size_t(p.header[IMG_DATA_UNITS]), '\0');
        p.code.resize(2 * size_t(p.header[IMG_CODE_UNITS]), '\0');
        const char* why = "";
        EXPECT_EQ(load_image(b(), encode_image(p), &why), c.status) << why;
    }
}

// Finds the first code word equal to `word` in the image's code.
size_t code_word_at(const ImageParts& m, int16_t word) {
    // Steps in 2-byte words from even offsets only; the bound stops before a trailing odd byte.
    // The result is a byte offset into m.code, or npos when the word is absent.
    for (size_t i = 0; i + 1 < m.code.size(); i += 2) {
        int16_t w;
        std::memcpy(&w, &m.code[i], 2);
        if (w == word) return i;
    }
    return std::string::npos;
}

// Writes the 4 bytes of v at byte offset at; the caller must keep at + 4 within the string.
void put32(std::string* s, size_t at, int32_t v) {
    std::memcpy(&(*s)[at], &v, 4);
}

TEST_F(Image, MalformedImagesAreRefusedAndLeaveAnEmptyEngine) {
    run_a_part_way();
    const ImageParts good = image_of(a());
    const std::string whole = encode_image(good);
    // Header counts of the good image, used below to build values one step outside their ranges.
    const int32_t d = good.header[IMG_DESC_WORDS];
    const int32_t k = good.header[IMG_CODE_UNITS];
    const int32_t v = good.header[IMG_VAR_CELLS];
    const int32_t task = good.header[IMG_TASK_LIST];
    // The task cases damage the record the list starts at, so the image needs a live task.
    ASSERT_NE(task, 0);
    // The LOG builtin's opcode in the code; one case overwrites it with base + 3, a number these
    // engines' registry does not hold.
    const size_t builtin_at = code_word_at(good, int16_t(kBuiltinOpcodeBase + LOG));
    ASSERT_NE(builtin_at, std::string::npos);

    using Edit = std::function<void(ImageParts&)>;
    // Builds an Edit that sets one header word, so header cases read as one call each.
    auto header = [](int word, int32_t value) -> Edit {
        return [=](ImageParts& p) { p.header[size_t(word)] = value; };
    };
    struct Case {
        const char* what;
        Edit edit;                                     // on the parts
        std::function<std::string(std::string)> bytes; // or on the encoded image
        int status;
        const char* reason;
        // false: the header alone is refused and the block must stay byte for byte as it was;
        // true: the refusal comes after the areas were read, and the engine must be left empty.
        bool read = true; // refused after the areas were read, not by the header
    };
    // Drops the last n bytes of the encoded image: 4 removes the trailer, 40 cuts into the symbol
    // chunk.
    const auto cut = [](size_t n) {
        return [n](std::string s) { return s.substr(0, s.size() - n); };
    };
    // The table edits write in byte offsets: table entries are 16 bytes and the first is the empty
    // entry, so 16 is the name word of the second entry and 16 + 8 its code word; vars are 8 bytes
    // a cell, so 8 * task is the first word of the task record, 8 * (task - 1) the cell before it
    // and 144 bytes on a word inside the record, set here to point back at the task itself.
    const Case cases[] = {
        {"no header at all", nullptr, [](std::string) { return std::string("\x10\x00", 2); },
         ST_END_OF_FILE, "no image header", false},
        {"a chunk cut short", nullptr, cut(40), ST_INIT_FAILED, "symbols unreadable"},
        {"the trailer missing", nullptr, cut(4), ST_INIT_FAILED, "trailer missing"},
        {"a damaged zlib stream", nullptr,
         [&](std::string s) {
             // The header chunk comes first; damage the stream of the next.
             uint32_t z;
             std::memcpy(&z, s.data(), 4);
             // Skips the header chunk (its length word and z bytes) and the next chunk's length
             // word, then flips bits 6 bytes into that chunk's zlib stream.
             s[4 + z + 4 + 6] ^= 0x5a;
             return s;
         },
         ST_INIT_FAILED, "descriptor stack unreadable"},
        {"a negative count", header(IMG_DATA_UNITS, -8), nullptr, ST_INIT_FAILED, "negative count",
         false},
        {"a negative symbol count", header(IMG_SYM_BYTES, -1), nullptr, ST_INIT_FAILED,
         "negative count", false},
        {"no function table", header(IMG_FUN_COUNT, 0), nullptr, ST_INIT_FAILED,
         "function table without its empty entry", false},
        {"an oversized symbol store", header(IMG_SYM_BYTES, 40000), nullptr, ST_INIT_FAILED,
         "symbol store too large", false},
        {"an oversized count", header(IMG_VAR_CELLS, INT32_MAX), nullptr, ST_VARIABLE_OVERFLOW,
         "variable area too small", false},
        {"a frame outside the stack", header(IMG_FRAME, d - 4), nullptr, ST_INIT_FAILED,
         "current frame outside the descriptor stack", false},
        {"a frame below -1", header(IMG_FRAME, -2), nullptr, ST_INIT_FAILED,
         "current frame outside the descriptor stack", false},
        {"a code location beyond the code", header(IMG_LOCATION_OFFSET, 2 * k), nullptr,
         ST_INIT_FAILED, "code location outside its area", false},
        {"a code location of another kind", header(IMG_LOCATION_KIND, 5), nullptr, ST_INIT_FAILED,
         "code location outside its area", false},
        {"a task list outside the variable area", header(IMG_TASK_LIST, v), nullptr, ST_INIT_FAILED,
         "task list outside the variable area", false},
        {"a bad number format", header(IMG_FORMAT_LETTER, '%'), nullptr, ST_INIT_FAILED,
         "bad number format", false},
        {"a builtin number beyond the registry",
         [&](ImageParts& p) {
             // Replaces the LOG opcode found above.
             const int16_t w = int16_t(kBuiltinOpcodeBase + 3);
             std::memcpy(&p.code[builtin_at], &w, 2);
         },
         nullptr, ST_INIT_FAILED, "builtin number unknown to the registry"},
        {"a function block beyond the code", [&](ImageParts& p) { put32(&p.table, 16 + 8, k + 1); },
         nullptr, ST_INIT_FAILED, "function table entry out of range"},
        {"a function name that is no symbol", [&](ImageParts& p) { put32(&p.table, 16, -9999); },
         nullptr, ST_INIT_FAILED, "function table entry out of range"},
        {"a damaged symbol store", [](ImageParts& p) { p.symbols[0] = char(200); }, nullptr,
         ST_INIT_FAILED, "symbol store damaged"},
        {"variable blocks that do not tile the area",
         [](ImageParts& p) { put32(&p.vars, 0, 0x3fffffff); }, nullptr, ST_INIT_FAILED,
         "variable blocks do not tile the area"},
        {"a frame link outside the stack",
         [&](ImageParts& p) { put32(&p.desc, 4 * size_t(good.header[IMG_FRAME] + 2), d); }, nullptr,
         ST_INIT_FAILED, "call frames or values damaged"},
        {"a local naming a free cell",
         [&](ImageParts& p) {
             put32(&p.desc, 4 * size_t(good.header[IMG_FRAME] + kFrameHeaderWords), v - 1);
         },
         nullptr, ST_INIT_FAILED, "call frames or values damaged"},
        {"a value larger than the data stack",
         [&](ImageParts& p) { put32(&p.desc, 4 * (kBaseFrameWords - 48 + 1), 1 << 20); }, nullptr,
         ST_INIT_FAILED, "call frames or values damaged"},
        {"a task record in a free block",
         [&](ImageParts& p) { put32(&p.vars, 8 * size_t(task - 1), kTaskRecordCells); }, nullptr,
         ST_INIT_FAILED, "task list damaged"},
        {"a task stack outside the variable area",
         [&](ImageParts& p) { put32(&p.vars, 8 * size_t(task), 8 * v); }, nullptr, ST_INIT_FAILED,
         "task list damaged"},
        {"a task list with a cycle",
         [&](ImageParts& p) { put32(&p.vars, 8 * size_t(task) + 144, task); }, nullptr,
         ST_INIT_FAILED, "task list damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageParts p = good;
        // A case edits either the parts or the encoded bytes; a byte edit works on the whole good
        // image and ignores the parts.
        if (c.edit) c.edit(p);
        std::string bytes = encode_image(p);
        if (c.bytes) bytes = c.bytes(whole);
        // Snapshot for the header refusals, which must not touch the block.
        const std::string before = bytes_at(b(), int64_t(b_.size()));
        const char* why = "";
        ASSERT_EQ(load_image(b(), bytes, &why), c.status) << why;
        EXPECT_STREQ(why, c.reason);
        if (!c.read) {
            EXPECT_EQ(bytes_at(b(), int64_t(b_.size())), before);
            continue;
        }
        // Empty and usable: nothing to run, no functions, the base frame.
        EXPECT_EQ(b()->location.kind, 0u);
        EXPECT_EQ(b()->fun_count, 1);
        EXPECT_EQ(b()->task_list, 0);
        EXPECT_EQ(b()->desc_top, kBaseFrameWords);
        EXPECT_EQ(b()->data_top, 0);
        EXPECT_EQ(variable_cells_used(b()), 0);
        // With nothing to run, engine_run returns 0 at once.
        EXPECT_EQ(engine_run(b(), 0), 0);
        int32_t id;
        // Interning "dim" returns sym_dim, so the symbol store's own entries were put back.
        EXPECT_EQ(sym_intern(b(), "dim", 3, 3, &id), 0);
        EXPECT_EQ(id, b()->sym_dim);
    }
    // The good image still loads after all that.
    ASSERT_EQ(load_image(b(), whole), 0);
}

TEST_F(Image, FunctionsOfALoadedImageCanBeCalledAfterTheTableGrew) {
    // Loaded into a larger table, code positions count from the new origin.
    const ImageParts m = image_of(a());
    ASSERT_EQ(load_image(b(), encode_image(m)), 0);
    ASSERT_EQ(start_main(b(), "main"), 0);
    EXPECT_EQ(run_to_end(b()), 0);
    // The main function ran in full from b's code, whose positions count from b's larger origin.
    EXPECT_EQ(log_b_, counted(100, 4));
}

// A value nested far deeper than the loader could follow by recursion loads
// back to the same bytes.
TEST_F(Image, DeeplyNestedValuesLoad) {
    // Each step wraps the top value in a one-element list, so after 400 steps the empty list lies
    // 401 levels deep.
    ASSERT_EQ(push_empty_list(a()), 0);
    for (int k = 0; k < 400; ++k)
        ASSERT_EQ(push_list_or_struct(a(), 1, false, nullptr, 0), 0);
    const ImageParts m = image_of(a());
    const char* why = "";
    ASSERT_EQ(load_image(b(), encode_image(m), &why), 0) << why;
    // The data stack comes back byte for byte, nesting included.
    EXPECT_EQ(bytes_at(b()->data_base, 8 * int64_t(b()->data_top)), m.data);
}

TEST_F(Image, LoadingDuringARunIsRefused) {
    // The flag is cleared again after the check, so the fixture's engine is not left marked as
    // running.
    b()->running = 1;
    EXPECT_EQ(load_image(b(), encode_image(image_of(a()))), ST_BUSY);
    b()->running = 0;
}

} // namespace
