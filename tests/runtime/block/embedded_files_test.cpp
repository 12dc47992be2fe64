// Embedded files: text and base64 reads in pieces of any size, seeks, the
// table's limits and the hooks' answers for descriptors of others.
#include "runtime/block/embedded_files.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/stream.h"
#include "runtime/block/app_status.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/block_host.h"

namespace {

// An older back-end that records the descriptors it is asked to close.
std::string g_closed;
// Appends each descriptor it is asked to close and accepts only -1, the close-all request; any
// other gets ST_NOT_MY_DESCRIPTOR, so the tests see which closes reach this back-end.
int record_close(EngineContext*, int fd, uintptr_t) {
    g_closed += std::to_string(fd) + " ";
    return fd == -1 ? 0 : ST_NOT_MY_DESCRIPTOR;
}
// Built-in table holding the recording close under "+fclose", ended by an empty record.
const BuiltinRecord kRecordingTable[] = {
    {handler_address(record_close), 0, 0, "+fclose", 0, 0, 0, 0},
    BuiltinRecord{},
};

// Three files: one with a CR LF pair, a lone CR and an LF; one of base64 text over two lines; one
// of three LF-ended lines, 14 bytes in all.
const char kSource[] = "title \"files\"\n"
                       "embeddedfile \"crlf.txt\" {@a\r\nb\rc\n@}\n"
                       "embeddedfile \"man.b64\" {@TWFu\nTQ==\n@}\n"
                       "embeddedfile \"lines\" {@one\ntwo\nthree\n@}\n";

// Two instances compiled from one source as a.vk and b.vk; id stays the current instance unless a
// test changes environment.instance_id.
struct Files : BlockHost {
    int32_t id = -1;
    int32_t other = -1;

    EngineContext* ctx() { return block_engine(block); }

    void SetUp() {
        g_closed.clear();
        // A 4 MiB block whose older back-end is the recording table, with the runtime library
        // after it.
        ASSERT_EQ(start(4 << 20, kRecordingTable, kRuntimeLibraryTable), 0);
        ASSERT_EQ(compile_vk_file(block, kSource, int64_t(sizeof kSource - 1), &id, "a.vk"), 0);
        ASSERT_EQ(compile_vk_file(block, kSource, int64_t(sizeof kSource - 1), &other, "b.vk"), 0);
        // efopen needs a current instance, so the fixture makes the first one current.
        block->environment.instance_id = id;
    }

    // efopen(name [, mode]): its status, the descriptor in *fd.
    int open(const char* name, const char* mode, int* fd) {
        EXPECT_EQ(push_string_bytes(ctx(), -1, name), 0);
        int nargin = 1;
        if (mode != nullptr) {
            EXPECT_EQ(push_string_bytes(ctx(), -1, mode), 0);
            nargin = 2;
        }
        // Each pushed string takes three descriptor entries, so the mark is the stack top before
        // the arguments, and dropping to it restores the stack whether efopen succeeded or not.
        const int32_t mark = ctx()->desc_top - 3 * nargin;
        const int st = builtin_efopen(ctx(), nargin, 1, ctx()->host_word);
        // Stays -1 when efopen fails, so *fd is then -1.
        double x = -1;
        if (st == 0) {
            EXPECT_EQ(pop_real_scalar(ctx(), &x), 0);
        }
        stack_drop_to(ctx(), mark);
        *fd = int(x);
        return st;
    }

    // Expects success and returns only the descriptor.
    int open(const char* name, const char* mode = nullptr) {
        int fd = -1;
        EXPECT_EQ(open(name, mode, &fd), 0) << name;
        return fd;
    }

    // Everything left, read in pieces of `piece` bytes; the final status.
    std::string read_all(int fd, int piece, int* last = nullptr) {
        std::string out;
        char buffer[64];
        int st;
        // Reads until the first nonzero status, normally ST_END_OF_FILE; piece must not exceed the
        // 64-byte buffer, and each successful read must give at least one byte.
        for (;;) {
            int count = 0;
            st = io_read(ctx(), fd, buffer, piece, false, &count);
            if (st != 0) break;
            EXPECT_GT(count, 0);
            out.append(buffer, size_t(count));
        }
        if (last) *last = st;
        return out;
    }

    bool at_end(int fd) {
        bool end = false;
        // The end flag comes back through the last argument.
        EXPECT_EQ(io_control(ctx(), fd, IOC_END_OF_FILE, 0, nullptr, &end), 0);
        return end;
    }
};

// CR LF and a lone CR each read as one LF, even when 1-byte pieces split the pair across reads.
TEST(EmbeddedFiles, TextModeLineEndsInPiecesOfAnySize) {
    Files t;
    t.SetUp();
    for (int piece : {1, 2, 3, 64}) {
        const int fd = t.open("crlf.txt");
        int last = 0;
        EXPECT_EQ(t.read_all(fd, piece, &last), "a\nb\nc\n") << piece;
        EXPECT_EQ(last, ST_END_OF_FILE) << piece;
        EXPECT_TRUE(t.at_end(fd));
        EXPECT_EQ(io_close(t.ctx(), fd), 0);
    }
    // After "a" and the CR read as a line end, the LF of the pair is gone too.
    const int fd = t.open("crlf.txt", "text");
    char two[2];
    int count = 0;
    ASSERT_EQ(io_read(t.ctx(), fd, two, 2, false, &count), 0);
    int64_t at = -1;
    // Tell counts source bytes: "a", CR and LF make 3, although only 2 bytes were returned.
    ASSERT_EQ(io_control(t.ctx(), fd, IOC_TELL, 0, &at, nullptr), 0);
    EXPECT_EQ(at, 3);
}

TEST(EmbeddedFiles, TextModeSeeks) {
    Files t;
    t.SetUp();
    const int fd = t.open("lines");
    struct Case {
        int request;
        int64_t value;
        int64_t position;
    };
    // "lines" holds 14 bytes; a seek before the start stops at 0, as 6 - 9 does, while a seek past
    // the end stays there, as 14 + 5 = 19 does.
    const Case cases[] = {
        {IOC_SEEK_FROM_START, 4, 4},
        {IOC_SEEK_FROM_CURRENT, 2, 6},
        {IOC_SEEK_FROM_CURRENT, -9, 0},
        {IOC_SEEK_FROM_END, -6, 8},
        {IOC_SEEK_FROM_START, -3, 0},
        {IOC_SEEK_FROM_END, 5, 19},
        // Offsets of the whole 64-bit range stop at the ends, without overflow.
        {IOC_SEEK_FROM_END, INT64_MAX, INT32_MAX},
        {IOC_SEEK_FROM_CURRENT, INT64_MAX, INT32_MAX},
        {IOC_SEEK_FROM_CURRENT, INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(io_control(t.ctx(), fd, c.request, c.value, nullptr, nullptr), 0);
        int64_t at = -1;
        ASSERT_EQ(io_control(t.ctx(), fd, IOC_TELL, 0, &at, nullptr), 0);
        EXPECT_EQ(at, c.position) << c.request << " " << c.value;
    }
    // 14 - 6 = 8 is where "three" starts.
    ASSERT_EQ(io_control(t.ctx(), fd, IOC_SEEK_FROM_END, -6, nullptr, nullptr), 0);
    EXPECT_EQ(t.read_all(fd, 64), "three\n");
    // A bytes-available request is not supported, while a flush is accepted.
    EXPECT_EQ(io_control(t.ctx(), fd, IOC_BYTES_AVAILABLE, 0, nullptr, nullptr), ST_NOT_SUPPORTED);
    EXPECT_EQ(io_control(t.ctx(), fd, IOC_FFLUSH, 0, nullptr, nullptr), 0);
}

// "TWFu" and "TQ==" decode to "Man" and "M"; the line breaks are skipped and nothing is read after
// the padded group.
TEST(EmbeddedFiles, Base64EndsAfterThePaddedGroup) {
    Files t;
    t.SetUp();
    for (int piece : {1, 2, 64}) {
        const int fd = t.open("man.b64", "base64");
        int last = 0;
        EXPECT_EQ(t.read_all(fd, piece, &last), "ManM") << piece;
        EXPECT_EQ(last, ST_END_OF_FILE);
        EXPECT_TRUE(t.at_end(fd));
        io_close(t.ctx(), fd);
    }
    const int fd = t.open("man.b64", "base64");
    char one;
    int count = 0;
    // One byte of the first decoded group of three is read.
    ASSERT_EQ(io_read(t.ctx(), fd, &one, 1, false, &count), 0);
    // Two decoded bytes of the first group still wait.
    EXPECT_FALSE(t.at_end(fd));
    // A request number the files do not know is refused with ST_ILLEGAL.
    EXPECT_EQ(io_control(t.ctx(), fd, 9, 0, nullptr, nullptr), ST_ILLEGAL);
}

TEST(EmbeddedFiles, Base64SeeksCountDecodedBytes) {
    Files t;
    t.SetUp();
    const int fd = t.open("man.b64", "base64");
    struct Case {
        int request;
        int64_t value;
        int64_t position; // tell afterwards
        const char* rest;
    };
    // Positions count decoded bytes, 4 in all; a seek before the start stops at 0, and a seek to
    // the very end leaves nothing to read.
    const Case cases[] = {
        {IOC_SEEK_FROM_END, -2, 2, "nM"},     {IOC_SEEK_FROM_START, 1, 1, "anM"},
        {IOC_SEEK_FROM_END, 0, 4, ""},        {IOC_SEEK_FROM_CURRENT, -3, 1, "anM"},
        {IOC_SEEK_FROM_START, -5, 0, "ManM"}, {IOC_SEEK_FROM_CURRENT, INT64_MIN, 0, "ManM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io_control(t.ctx(), fd, c.request, c.value, nullptr, nullptr), 0)
            << c.request << " " << c.value;
        int64_t at = -1;
        ASSERT_EQ(io_control(t.ctx(), fd, IOC_TELL, 0, &at, nullptr), 0);
        EXPECT_EQ(at, c.position) << c.request << " " << c.value;
        EXPECT_EQ(t.read_all(fd, 64), c.rest) << c.request << " " << c.value;
        // Back to the end, so that each seek starts there.
        ASSERT_EQ(io_control(t.ctx(), fd, IOC_SEEK_FROM_END, 0, nullptr, nullptr), 0);
    }
    // Skipping past the end reports the end.
    EXPECT_EQ(io_control(t.ctx(), fd, IOC_SEEK_FROM_START, 9, nullptr, nullptr), ST_END_OF_FILE);
    // Unlike text mode, where a seek past the end stays there, any offset past the 4 decoded bytes
    // reports the end.
    EXPECT_EQ(io_control(t.ctx(), fd, IOC_SEEK_FROM_END, INT64_MAX, nullptr, nullptr),
              ST_END_OF_FILE);
}

TEST(EmbeddedFiles, TableLimitsAndCloseAll) {
    Files t;
    t.SetUp();
    // Fills every entry; the descriptors are consecutive, so fds[31] is fds[0] + 31.
    int fds[kEmbeddedFileCount];
    for (int& fd : fds)
        fd = t.open("lines");
    EXPECT_EQ(fds[31], fds[0] + 31);
    int fd = -1;
    EXPECT_EQ(t.open("lines", nullptr, &fd), ST_TOO_MANY_OPEN_FILES);
    // A freed entry is taken again.
    ASSERT_EQ(io_close(t.ctx(), fds[5]), 0);
    EXPECT_EQ(t.open("lines"), fds[5]);
    g_closed.clear();
    // -1 closes every embedded file, and the request still goes on to the older back-end.
    EXPECT_EQ(io_close(t.ctx(), -1), 0);
    // The older back-end is still asked.
    EXPECT_EQ(g_closed, "-1 ");
    int count = 0;
    char c;
    // After the close-all the first descriptor no longer belongs to the files, and the next open
    // takes its entry again.
    EXPECT_EQ(io_read(t.ctx(), fds[0], &c, 1, false, &count), ST_NOT_MY_DESCRIPTOR);
    EXPECT_EQ(t.open("lines"), fds[0]);
    // One past the table belongs to nobody.
    EXPECT_EQ(io_close(t.ctx(), fds[0] + kEmbeddedFileCount), ST_NOT_MY_DESCRIPTOR);
}

TEST(EmbeddedFiles, Refusals) {
    Files t;
    t.SetUp();
    int fd = -1;
    struct Case {
        const char* name;
        const char* mode;
        int st;
    };
    // Names match exactly and in case, and so do modes, so "Text", an empty mode and "base64x" are
    // unknown options.
    const Case cases[] = {
        {"LINES", nullptr, ST_NOT_HERE},         {"line", nullptr, ST_NOT_HERE},
        {"lines", "Text", ST_UNKNOWN_OPTION},    {"lines", "", ST_UNKNOWN_OPTION},
        {"lines", "base64x", ST_UNKNOWN_OPTION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.open(c.name, c.mode, &fd), c.st) << c.name << " " << (c.mode ? c.mode : "-");
    fd = t.open("lines");
    // Embedded files are read only, so a write fails with ST_IO_ERROR.
    EXPECT_EQ(io_write(t.ctx(), fd, "x", 1), ST_IO_ERROR);
    // Code outside any instance may not open one.
    t.block->environment.instance_id = -1;
    EXPECT_EQ(t.open("lines", nullptr, &fd), ST_BAD_CONTEXT);
}

TEST(EmbeddedFiles, OnlyTheOpeningInstanceReads) {
    Files t;
    t.SetUp();
    // fd belongs to the first instance; the second may not read, tell or close it.
    const int fd = t.open("lines");
    t.block->environment.instance_id = t.other;
    char c;
    int count = 0;
    EXPECT_EQ(io_read(t.ctx(), fd, &c, 1, false, &count), ST_NOT_MY_DESCRIPTOR);
    EXPECT_EQ(io_control(t.ctx(), fd, IOC_TELL, 0, nullptr, nullptr), ST_NOT_MY_DESCRIPTOR);
    EXPECT_EQ(io_close(t.ctx(), fd), ST_NOT_MY_DESCRIPTOR);
    // Its own descriptor reads its own records.
    const int mine = t.open("lines");
    EXPECT_EQ(t.read_all(mine, 64), "one\ntwo\nthree\n");
    t.block->environment.instance_id = t.id;
    // The first descriptor was never read, so it still starts at the beginning, here in pieces of
    // 5 bytes.
    EXPECT_EQ(t.read_all(fd, 5), "one\ntwo\nthree\n");
}

// The same file read in the language through efopen, fgetl and fclose; on failure the engine's
// errors are printed.
TEST(EmbeddedFiles, ReadFromTheLanguage) {
    Files t;
    t.SetUp();
    EXPECT_EQ(run(t.block, "fd = efopen('lines'); a = fgetl(fd); b = fgetl(fd); "
                           "assert(isequal(a, 'one') && isequal(b, 'two')); fclose(fd);"),
              0)
        << t.errors;
}

} // namespace
