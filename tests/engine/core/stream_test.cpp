// The stream layer: hook walks and descriptor ownership, redirection of the
// standard streams, line ends per back-end, the capture buffer, line-mode
// reads, closing, control requests and the conversion of 16-bit text.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/stream.h"
#include "tests/engine/textio/canary_buffer.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// The fixture holds a TestEngine, one hook log that every mock back-end appends to, and the
// back-ends. They are held by unique_ptr so the references returned by add stay valid as the
// vector grows.
class Streams : public ::testing::Test {
protected:
    // Registers a back-end; the one added last is asked first.
    MockBackend& add(const std::string& name, std::set<int> fds, uint8_t write_style = 1,
                     uint8_t read_style = 0) {
        // write_style picks the line end: 2 gives CR LF, 1 LF and 0 CR, as
        // EachBackEndEndsALineInItsOwnStyle shows. read_style 0 makes a byte-wise reader, 1 a
        // reader of whole requests.
        backends_.push_back(
            std::make_unique<MockBackend>(name, std::move(fds), write_style, read_style, &log_));
        EXPECT_EQ(register_builtin_table(ctx(), backends_.back()->table()), 0);
        return *backends_.back();
    }
    // Writes the redirection table directly: where output of fd goes, and whether fd itself is
    // also written.
    void redirect(int fd, int target, bool copy) {
        ctx()->io.redirect.target[fd] = target;
        ctx()->io.redirect.copy[fd] = copy ? 1 : 0;
    }
    // "backend:fd" for every call of one hook, in call order.
    std::vector<std::string> calls(const std::string& hook) const {
        std::vector<std::string> out;
        for (const HookCall& c : log_)
            if (c.hook == hook) out.push_back(c.backend + ":" + std::to_string(c.fd));
        return out;
    }
    EngineContext* ctx() { return e_.ctx(); }

    TestEngine e_;
    std::vector<HookCall> log_;
    std::vector<std::unique_ptr<MockBackend>> backends_;
};

using Calls = std::vector<std::string>;

TEST_F(Streams, WithoutAnyWriteHookOnlyTheStandardStreamsAccept) {
    // With no back-end, descriptors 1, 2 and 3 accept writes and newlines and return 0, while 0
    // and 4 give 302.
    EXPECT_EQ(io_write(ctx(), 1, "x", 1), 0);
    EXPECT_EQ(io_write(ctx(), 3, "x", 1), 0);
    EXPECT_EQ(io_write_newline(ctx(), 2), 0);
    EXPECT_EQ(io_write(ctx(), 4, "x", 1), 302);
    EXPECT_EQ(io_write(ctx(), 0, "x", 1), 302);
    int count = -1;
    char buf[4];
    // A read of 0 gives 306, other requests on unowned descriptors give 302, and control fails
    // even for descriptor 1.
    EXPECT_EQ(io_read(ctx(), 0, buf, 4, true, &count), 306);
    EXPECT_EQ(io_read(ctx(), 5, buf, 4, true, &count), 302);
    EXPECT_EQ(io_close(ctx(), 1024), 302);
    EXPECT_EQ(io_control(ctx(), 1, IOC_FLUSH, 0, nullptr, nullptr), 302);
}

TEST_F(Streams, OnceAnyWriteRecordExistsUnownedStandardStreamsFail) {
    // Once any back-end exists, descriptor 3 no longer accepts a write that nobody owns.
    add("file", {1030});
    EXPECT_EQ(io_write(ctx(), 3, "x", 1), 302);
    EXPECT_EQ(io_write(ctx(), 1030, "x", 1), 0);
}

TEST_F(Streams, TheNewestBackEndIsAskedFirstAndAFailureEndsTheWalk) {
    MockBackend& older = add("older", {1, 1030});
    MockBackend& newer = add("newer", {1040});
    // Descriptor 1030 belongs to the older back-end, yet the newer one is asked first and passes
    // the request on. A length of -1 writes the whole "abc".
    EXPECT_EQ(io_write(ctx(), 1030, "abc", -1), 0);
    EXPECT_EQ(calls("write"), (Calls{"newer:1030", "older:1030"}));
    EXPECT_EQ(older.written, "abc");

    log_.clear();
    newer.status = 303;
    // The owner's 303 ends the walk and is returned. A descriptor nobody owns is offered to each
    // back-end in turn and then gives 302.
    EXPECT_EQ(io_write(ctx(), 1040, "x", 1), 303);
    EXPECT_EQ(io_write(ctx(), 1050, "x", 1), 302);
    EXPECT_EQ(calls("write"), (Calls{"newer:1040", "newer:1050", "older:1050"}));

    // A failure on a copying descriptor makes no copy.
    log_.clear();
    newer.status = 0;
    older.status = 303;
    redirect(1, 1040, true);
    EXPECT_EQ(io_write(ctx(), 1, "x", 1), 303);
    // The log stops at older:1, so nothing reaches newer:1040.
    EXPECT_EQ(calls("write"), (Calls{"newer:1", "older:1"}));
}

// One row of the redirection table: the targets and copy flags of descriptors 1 and 2, and the
// descriptor written.
struct RedirectCase {
    const char* name;
    int target1, copy1, target2, copy2;
    int fd;
    std::vector<int> reached; // descriptors that received the text, in order
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.name;
}

class Redirection : public Streams, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirection, TextReachesExactlyTheseDescriptors) {
    const RedirectCase& c = GetParam();
    add("console", {1, 2, 3});
    add("files", {7});
    redirect(1, c.target1, c.copy1);
    redirect(2, c.target2, c.copy2);

    std::vector<int> reached;
    // Keeps only the writes to a descriptor that the back-end owns, dropping the offers each
    // back-end passes on during the walk.
    auto owned_writes = [&] {
        std::vector<int> fds;
        for (const HookCall& h : log_)
            if (h.hook == "write" &&
                ((h.backend == "console" && h.fd <= 3) || (h.backend == "files" && h.fd == 7)))
                fds.push_back(h.fd);
        return fds;
    };
    EXPECT_EQ(io_write(ctx(), c.fd, "t", 1), 0);
    EXPECT_EQ(owned_writes(), c.reached) << "io_write";

    log_.clear();
    EXPECT_EQ(io_write_newline(ctx(), c.fd), 0);
    EXPECT_EQ(owned_writes(), c.reached) << "io_write_newline";

    log_.clear();
    // Buffering requests follow the same redirection and copy rules as writes.
    EXPECT_EQ(io_set_buffering(ctx(), c.fd, 1), 0);
    std::vector<int> buffered;
    for (const HookCall& h : log_)
        if ((h.backend == "console" && h.fd <= 3) || (h.backend == "files" && h.fd == 7))
            buffered.push_back(h.fd);
    EXPECT_EQ(buffered, c.reached) << "io_set_buffering";
}

// Redirection is followed one step only: 1 to 2 with 2 to 7 reaches 2 and never 7. With copy, the
// written descriptor comes first and its target second, as 2 to 1 with copy gives 2, then 1.
const RedirectCase kRedirectCases[] = {
    {"none", 1, 0, 2, 0, 1, {1}},
    {"1 to 2", 2, 0, 2, 0, 1, {2}},
    {"1 to 2 with copy", 2, 1, 2, 0, 1, {1, 2}},
    {"1 to 2, 2 to 7: never 7", 2, 0, 7, 0, 1, {2}},
    {"1 to 2 copy, 2 to 7: never 7", 2, 1, 7, 0, 1, {1, 2}},
    {"1 to 2 copy, 2 to 7 copy: only 1", 2, 1, 7, 1, 1, {1}},
    {"1 to 7 with copy", 7, 1, 2, 0, 1, {1, 7}},
    {"2 to 7", 1, 0, 7, 0, 2, {7}},
    {"2 to 1 with copy", 1, 0, 1, 1, 2, {2, 1}},
    {"3 is never redirected", 2, 0, 7, 0, 3, {3}},
};

INSTANTIATE_TEST_SUITE_P(Table, Redirection, ::testing::ValuesIn(kRedirectCases),
                         [](const auto& info) {
                             // gtest parameter names may hold only letters, digits and
                             // underscores, so every other character of a case name becomes '_'.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(Streams, EachBackEndEndsALineInItsOwnStyle) {
    MockBackend& console = add("console", {1, 2}, 2);
    MockBackend& file = add("file", {1030}, 1);
    MockBackend& old_mac = add("mac", {1031}, 0);
    // Descriptor 1 is copied to 1030, so one newline reaches the console in its style and the file
    // in its own. The mac back-end's descriptor gets a lone CR.
    redirect(1, 1030, true);
    EXPECT_EQ(io_write_newline(ctx(), 1), 0);
    EXPECT_EQ(io_write_newline(ctx(), 1031), 0);
    EXPECT_EQ(console.written, "\r\n");
    EXPECT_EQ(file.written, "\n");
    EXPECT_EQ(old_mac.written, "\r");
}

TEST_F(Streams, LineEndingOfDescriptorOneComesFromItsOwner) {
    char end[3] = "??";
    hook_line_ending(ctx(), end);
    EXPECT_STREQ(end, "\n"); // no back-end at all

    MockBackend& console = add("console", {1}, 2);
    add("file", {1030}, 0);
    // With console owning descriptor 1 in style 2, the ending is CR LF, and the file back-end's
    // style plays no part.
    hook_line_ending(ctx(), end);
    EXPECT_STREQ(end, "\r\n");
    EXPECT_EQ(console.written, ""); // asked with an empty write

    // When the owner fails the query, the ending falls back to LF.
    console.status = 303;
    hook_line_ending(ctx(), end);
    EXPECT_STREQ(end, "\n");
}

TEST_F(Streams, CaptureBufferTakesWholeWritesUpToItsLastByte) {
    add("console", {1, 2, 6});
    // Without a capture buffer, a write to 6 is dropped yet returns 0, and no hook is called even
    // though console owns 6.
    EXPECT_EQ(io_write(ctx(), 6, "dropped", -1), 0); // no buffer installed
    EXPECT_TRUE(log_.empty());

    uint8_t bytes[8];
    std::memset(bytes, '#', sizeof bytes);
    int32_t used = 0;
    // A 4-byte buffer inside 8 bytes of '#'. The writes "ab", LF and "c" fill exactly 4 bytes,
    // byte 4 stays '#', and the next write or newline gives 3.
    ctx()->io.capture = CaptureBuffer{bytes, 4, &used};
    EXPECT_EQ(io_write(ctx(), 6, "ab", 2), 0);
    EXPECT_EQ(io_write_newline(ctx(), 6), 0);
    EXPECT_EQ(io_write(ctx(), 6, "c", 1), 0); // fills the last byte
    EXPECT_EQ(used, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), "ab\nc#");
    EXPECT_EQ(io_write(ctx(), 6, "d", 1), 3);
    EXPECT_EQ(io_write_newline(ctx(), 6), 3);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(bytes[4], '#');

    // Rewinding used to 2 leaves 2 bytes free. "xyz" needs 3, so none of it is written and used
    // stays 2.
    used = 2;
    EXPECT_EQ(io_write(ctx(), 6, "xyz", 3), 3); // nothing of a write that does not fit
    EXPECT_EQ(used, 2);
    // Buffering on the captured descriptor answers 0 without calling any hook.
    EXPECT_EQ(io_set_buffering(ctx(), 6, 1), 0);

    // A standard stream redirected to 6 is captured as well.
    redirect(1, 6, false);
    EXPECT_EQ(io_write(ctx(), 1, "q", 1), 0);
    // The redirected descriptor 1 writes "q" at offset 2 and still does not reach the console.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "abq");
    EXPECT_TRUE(log_.empty());
}

TEST_F(Streams, BufferingAnswersAndOwnership) {
    MockBackend& console = add("console", {1, 2});
    EXPECT_EQ(io_set_buffering(ctx(), 1, 1), 0);
    EXPECT_EQ(io_set_buffering(ctx(), 1, 0), 0);
    EXPECT_EQ(io_set_buffering(ctx(), 1030, 1), 302);
    console.status = 12;
    EXPECT_EQ(io_set_buffering(ctx(), 2, 1), 12);
    // Four calls: modes 1 and 0 for descriptor 1, 1030 passed on, and descriptor 2, whose status
    // 12 is returned unchanged.
    ASSERT_EQ(log_.size(), 4u);
    EXPECT_EQ(log_[0].mode, 1);
    EXPECT_EQ(log_[1].mode, 0);
}

// The read steps fed to a byte-wise reader, the length asked of each call, and for each call the
// expected status. The bytes are checked only for 0 and 502.
struct LineCase {
    const char* name;
    std::vector<ReadStep> input;
    int length;
    std::vector<std::pair<int, std::string>> results; // status and bytes per call
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineReads : public Streams, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineReads, OneByteAtATime) {
    const LineCase& c = GetParam();
    MockBackend& b = add("input", {0}, 1, 0);
    b.reads.assign(c.input.begin(), c.input.end());
    for (const auto& [status, bytes] : c.results) {
        char buf[16];
        int count = -1;
        // Line mode over a byte-wise reader: each call stops after a line end or at length bytes.
        EXPECT_EQ(io_read(ctx(), 0, buf, c.length, true, &count), status);
        if (status == 0 || status == 502) {
            EXPECT_EQ(std::string(buf, size_t(count)), bytes);
        }
    }
}

// CR becomes LF, so "a\rb\r\n" gives three lines, the last one empty. At length 3, "abcde\n"
// splits into "abc" and then "de\n". Status 502 returns the bytes read before no data came, and a
// failure passes its 303 through.
const LineCase kLineCases[] = {
    {"line", {{ReadStep::BYTES, "ab\ncd\n"}}, 16, {{0, "ab\n"}, {0, "cd\n"}, {306, ""}}},
    {"no data yet", {{ReadStep::BYTES, "ab"}, {ReadStep::NO_DATA, ""}}, 16, {{502, "ab"}}},
    {"last line without end",
     {{ReadStep::BYTES, "abc"}, {ReadStep::END, ""}},
     16,
     {{0, "abc"}, {306, ""}}},
    {"CR ends a line", {{ReadStep::BYTES, "a\rb\r\n"}}, 16, {{0, "a\n"}, {0, "b\n"}, {0, "\n"}}},
    {"exactly length bytes", {{ReadStep::BYTES, "abcde\n"}}, 3, {{0, "abc"}, {0, "de\n"}}},
    {"failure passes through", {{ReadStep::BYTES, "a"}, {ReadStep::FAIL, ""}}, 16, {{303, ""}}},
};

INSTANTIATE_TEST_SUITE_P(Table, LineReads, ::testing::ValuesIn(kLineCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n;
});

TEST_F(Streams, WholeRequestReadersGetTheWholeLength) {
    // With read_style 1 the whole 8-byte request is handed on, the log records mode 8, and the
    // reply comes back without line splitting.
    MockBackend& whole = add("whole", {0, 1030}, 1, 1);
    whole.reads.push_back({ReadStep::BYTES, "ab\ncd"});
    char buf[8];
    int count = 0;
    EXPECT_EQ(io_read(ctx(), 1030, buf, 8, true, &count), 0);
    EXPECT_EQ(std::string(buf, size_t(count)), "ab\ncd"); // no line splitting
    EXPECT_EQ(log_.back().mode, 8);

    // A byte-wise reader with no room is skipped in line mode.
    add("bytewise", {1030}, 1, 0);
    // bytewise is newer and so asked first, but with length 0 it is skipped and the read falls
    // through to whole.
    whole.reads.push_back({ReadStep::BYTES, "z"});
    EXPECT_EQ(io_read(ctx(), 1030, buf, 0, true, &count), 0);
    EXPECT_EQ(calls("read").back(), "whole:1030");
    // Not in line mode, and 1031 has no owner, so the result is 302.
    EXPECT_EQ(io_read(ctx(), 1031, buf, 8, false, &count), 302);
}

TEST_F(Streams, CloseAllReachesEveryBackEndOnceInRegistryOrder) {
    add("a", {1030});
    add("b", {1040});
    MockBackend& c = add("c", {1050});
    // Closing all (-1) reaches every back-end once, newest first.
    EXPECT_EQ(io_close(ctx(), -1), 0);
    EXPECT_EQ(calls("fclose"), (Calls{"c:-1", "b:-1", "a:-1"}));

    log_.clear();
    EXPECT_EQ(io_close(ctx(), 1040), 0);
    // Closing 1040 stops at its owner b, so a is never asked. 1060 has no owner.
    EXPECT_EQ(calls("fclose"), (Calls{"c:1040", "b:1040"}));
    EXPECT_EQ(io_close(ctx(), 1060), 302);

    log_.clear();
    c.status = 303;
    // A failure during close-all ends the walk at c, and b and a are not closed.
    EXPECT_EQ(io_close(ctx(), -1), 303);
    EXPECT_EQ(calls("fclose"), (Calls{"c:-1"}));
}

TEST_F(Streams, ControlRequestsReachTheOwnerWithAFreshValue) {
    MockBackend& file = add("file", {1030});
    add("other", {1040});
    int64_t out = 0;
    bool eof = false;

    file.control_out = 1;
    // other is asked first and passes the request on. file, the owner, reports end of file through
    // control_out 1.
    EXPECT_EQ(io_control(ctx(), 1030, IOC_END_OF_FILE, 0, &out, &eof), 0);
    EXPECT_TRUE(eof);
    EXPECT_EQ(out, 0); // only TELL and BYTES_AVAILABLE give a number
    // One call per back-end. log_[1] is the owner's call, and its bytes hold the value it was
    // handed.
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1].bytes, "0"); // not the -99 that the first back-end wrote

    file.control_out = 0;
    file.status = 303;
    // The owner fails TELL with 303, and out still ends up 17, the value passed in.
    EXPECT_EQ(io_control(ctx(), 1030, IOC_TELL, 17, &out, nullptr), 303);
    EXPECT_EQ(out, 17); // stored also on failure

    file.status = 0;
    file.control_out = 5;
    EXPECT_EQ(io_control(ctx(), 1030, IOC_BYTES_AVAILABLE, 0, &out, nullptr), 0);
    EXPECT_EQ(out, 5);
    // Requests that return nothing may pass null for both outputs.
    EXPECT_EQ(io_control(ctx(), 1030, IOC_SEEK_FROM_START, 3, nullptr, nullptr), 0);
    // Descriptor 6 has no owner here, so the result is 302.
    EXPECT_EQ(io_control(ctx(), 6, IOC_FLUSH, 0, nullptr, nullptr), 302);
}

TEST_F(Streams, ProbeFollowsTheFirstRedirectionStepOnly) {
    MockBackend& embedded = add("embedded", {1030});
    embedded.status = 303; // read-only
    // Descriptors 1 and 2 probe as 0 without calling any hook.
    EXPECT_EQ(io_probe_descriptor(ctx(), 1), 0);
    EXPECT_EQ(io_probe_descriptor(ctx(), 2), 0);
    EXPECT_TRUE(log_.empty());
    // A probe of 1030 reaches its read-only owner and returns its 303. 1040 has no owner.
    EXPECT_EQ(io_probe_descriptor(ctx(), 1030), 303);
    EXPECT_EQ(io_probe_descriptor(ctx(), 1040), 302);
    redirect(1, 1030, false);
    // Without copy, the probe of 1 follows the redirection to 1030 and returns its 303. With copy,
    // the probe of 1 gives 0.
    EXPECT_EQ(io_probe_descriptor(ctx(), 1), 303);
    redirect(1, 1030, true);
    EXPECT_EQ(io_probe_descriptor(ctx(), 1), 0);
    ASSERT_FALSE(log_.empty());
    // A probe reaches a back-end as a write of no bytes.
    EXPECT_EQ(log_[0].bytes, "");
}

TEST_F(Streams, ReservedDescriptorRangesNeverOverlap) {
    // Each range starts where the previous one ended: 16 descriptors from kFirstReservedFd, then 1
    // at +16, and a request for 0 answers +17.
    EXPECT_EQ(io_reserve_fds(ctx(), 16), kFirstReservedFd);
    EXPECT_EQ(io_reserve_fds(ctx(), 1), kFirstReservedFd + 16);
    EXPECT_EQ(io_reserve_fds(ctx(), 0), kFirstReservedFd + 17);
    ctx()->io.redirect.next_fd = INT32_MAX - 1;
    // With next_fd at INT32_MAX - 1, reserving 100 leaves next_fd at INT32_MAX instead of
    // overflowing.
    io_reserve_fds(ctx(), 100);
    EXPECT_EQ(ctx()->io.redirect.next_fd, INT32_MAX);
}

TEST_F(Streams, NumbersUseTheDigitsOfTheNumberFormat) {
    MockBackend& console = add("console", {1});
    // Before digits is set, 3.14159265 prints with five significant digits.
    io_write_number(ctx(), 1, 3.14159265);
    ctx()->io.format.digits = 7;
    io_write_number(ctx(), 1, -2.0 / 3.0);
    io_write_number(ctx(), 1, 1e300);
    // The three numbers arrive with no separator, and with 7 digits 1e300 prints as "1e300".
    EXPECT_EQ(console.written, "3.1416-0.66666671e300");
}

TEST_F(Streams, SixteenBitTextIsEncodedAndWrittenWithoutAValueLeft) {
    MockBackend& file = add("file", {1030});
    const std::u16string text = u"h\u00e9llo";
    const std::vector<uint16_t> units(text.begin(), text.end());
    const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
    // Writes three units of "héllo". With no converter set, é goes out as its low byte 0xe9.
    EXPECT_EQ(io_write_value(ctx(), 1030, units.data(), 3), 0);
    const uint16_t terminated[] = {'o', 'k', 0, 'x'};
    // Length -1 stops at the zero unit, so "ok" is written and 'x' is not.
    EXPECT_EQ(io_write_text16(ctx(), 1030, terminated, -1), 0);
    EXPECT_EQ(file.written, "h\xe9lok");
    EXPECT_EQ(io_write_value(ctx(), 1040, units.data(), 2), 302);
    // No value is left on either stack, after the successful writes and after the write that
    // failed with 302.
    EXPECT_EQ(ctx()->desc_top, desc);
    EXPECT_EQ(ctx()->data_top, data);

    // No room to push the text: nothing is written.
    ctx()->data_top = ctx()->data_cap - 1;
    // With only one free data unit the text cannot be pushed, so the call returns 3 and the file
    // gets nothing more.
    EXPECT_EQ(io_write_value(ctx(), 1030, units.data(), 5), 3);
    EXPECT_EQ(file.written, "h\xe9lok");
}

// text16_to_output_bytes ------------------------------------------------------

std::vector<uint16_t> units(const std::u16string& s) {
    return std::vector<uint16_t>(s.begin(), s.end());
}

// size is the output buffer in bytes, terminator included. whole is the expected result, false
// when the text was cut.
struct NarrowCase {
    const char* name;
    std::u16string text;
    int style;
    int size;
    bool whole;
    std::string bytes;
};

// With no converter, each unit is cut to its low byte: 0x00e9 becomes 0xe9 and 0x0141 becomes
// 0x41. Three bytes plus the terminator exactly fill size 4. A CR LF that does not fit whole is
// left out rather than split, so "ab\n" in 4 gives "ab". Size 1 holds only the terminator.
const NarrowCase kNarrowCases[] = {
    {"LF", u"a\nb", NEWLINE_LF, 16, true, "a\nb"},
    {"CR", u"a\nb", NEWLINE_CR, 16, true, "a\rb"},
    {"CR LF", u"a\nb\n", NEWLINE_CRLF, 16, true, "a\r\nb\r\n"},
    {"low bytes", u"\u00e9\u0141", NEWLINE_LF, 16, true, "\xe9\x41"},
    {"exactly fits", u"abc", NEWLINE_LF, 4, true, "abc"},
    {"cut", u"abcdef", NEWLINE_LF, 4, false, "abc"},
    {"line end cut whole", u"ab\n", NEWLINE_CRLF, 4, false, "ab"},
    {"no room at all", u"a", NEWLINE_LF, 1, false, ""},
};

TEST(TextToBytes, NarrowsWithoutAConverter) {
    TestEngine e;
    for (const NarrowCase& c : kNarrowCases) {
        SCOPED_TRACE(c.name);
        // The buffer is guarded on both sides, so a write past size shows up in canaries_intact.
        CanaryBuffer out(c.size);
        std::vector<uint16_t> src = units(c.text);
        int count = -1;
        EXPECT_EQ(text16_to_output_bytes(&count, out.data(), e.ctx(), c.style, src.data(),
                                         int(src.size()), c.size),
                  c.whole);
        EXPECT_EQ(std::string(out.data(), size_t(count)), c.bytes);
        // The output is terminated right after count bytes, whether it was cut or not.
        EXPECT_EQ(out.data()[count], 0);
        EXPECT_TRUE(out.canaries_intact());
    }
}

TEST(TextToBytes, NarrowsInPlace) {
    TestEngine e;
    std::vector<uint16_t> buf = units(u"ab\ncd\n");
    int count = 0;
    // The output overlaps the source: 6 units take 12 bytes, and the CR LF endings grow the text
    // to 8 bytes, which fits.
    EXPECT_TRUE(text16_to_output_bytes(&count, reinterpret_cast<char*>(buf.data()), e.ctx(),
                                       NEWLINE_CRLF, buf.data(), 6, 12));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), size_t(count)), "ab\r\ncd\r\n");
}

// A converter that writes UTF-8, as a host's would.
int utf8_converter(int* pos, uint8_t* out, const uint16_t* src, int n, int size) {
    // Encodes each unit at *pos as 1, 2 or 3 UTF-8 bytes, with thresholds at 0x80 and 0x800. It
    // stops before a unit whose encoding would pass size and returns the number of units consumed.
    int i = 0;
    for (; i < n; ++i) {
        uint16_t u;
        // Copied out with memcpy so the unit is read without assuming src is aligned, as it may
        // not be when source and output share a byte buffer.
        std::memcpy(&u, src + i, 2);
        int len = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (*pos + len > size) break;
        if (len == 1) {
            out[(*pos)++] = uint8_t(u);
        } else if (len == 2) {
            out[(*pos)++] = uint8_t(0xc0 | (u >> 6));
            out[(*pos)++] = uint8_t(0x80 | (u & 0x3f));
        } else {
            out[(*pos)++] = uint8_t(0xe0 | (u >> 12));
            out[(*pos)++] = uint8_t(0x80 | ((u >> 6) & 0x3f));
            out[(*pos)++] = uint8_t(0x80 | (u & 0x3f));
        }
    }
    return i;
}

TEST(TextToBytes, ConvertsThroughTheHostConverter) {
    TestEngine e;
    e.ctx()->charset_encode_fn = utf8_converter;
    std::vector<uint16_t> src = units(u"\u00e9t\u00e9\n\u20ac");
    CanaryBuffer out(32);
    int count = 0;
    EXPECT_TRUE(text16_to_output_bytes(&count, out.data(), e.ctx(), NEWLINE_CRLF, src.data(),
                                       int(src.size()), out.size()));
    // é takes 2 bytes and € takes 3, and the line end still becomes CR LF between the converter's
    // bytes.
    EXPECT_EQ(std::string(out.data(), size_t(count)), "\xc3\xa9t\xc3\xa9\r\n\xe2\x82\xac");
    EXPECT_TRUE(out.canaries_intact());

    // Separate buffers stop 5 bytes before the end.
    CanaryBuffer small(8);
    // Only "étés" minus its tail fits in 8 bytes: "été", 5 bytes. The newline and € are left out,
    // and the result is false.
    EXPECT_FALSE(text16_to_output_bytes(&count, small.data(), e.ctx(), NEWLINE_LF, src.data(),
                                        int(src.size()), small.size()));
    EXPECT_EQ(std::string(small.data(), size_t(count)), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(small.canaries_intact());
}

TEST(TextToBytes, ConvertsInPlaceWithoutPassingTheUnreadText) {
    TestEngine e;
    e.ctx()->charset_encode_fn = utf8_converter;
    // Room for the text moved up: 2n + 5 < size.
    std::u16string text = u"caf\u00e9\nna\u00efve";
    std::vector<uint16_t> buf(32, 0xA5A5);
    std::copy(text.begin(), text.end(), buf.begin());
    auto* bytes = reinterpret_cast<char*>(buf.data());
    int count = 0;
    EXPECT_TRUE(text16_to_output_bytes(&count, bytes, e.ctx(), NEWLINE_LF, buf.data(),
                                       int(text.size()), 40));
    EXPECT_EQ(std::string(bytes, size_t(count)), "caf\xc3\xa9\nna\xc3\xafve");
    // buf[20] covers bytes 40 and 41, just past size, and must still hold 0xA5A5.
    EXPECT_EQ(buf[20], 0xA5A5); // nothing at or past byte 40

    // Too little room: the text is cut to size/2 - 5 units and the result is false.
    std::fill(buf.begin(), buf.end(), 0xA5A5);
    std::copy(text.begin(), text.end(), buf.begin());
    // With size 20 the text is cut to 20 / 2 - 5 = 5 units, "café\n", giving 6 bytes. buf[10]
    // covers bytes 20 and 21.
    EXPECT_FALSE(text16_to_output_bytes(&count, bytes, e.ctx(), NEWLINE_LF, buf.data(),
                                        int(text.size()), 20));
    EXPECT_EQ(std::string(bytes, size_t(count)), "caf\xc3\xa9\n");
    EXPECT_EQ(buf[10], 0xA5A5);
}

} // namespace
