// clock and posixtime with injected clocks, the filter of getfile, the file
// dialogs through a fake host callback, and the order of the system's
// tables.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/engine_library.h"
#include "system/host_builtins.h"
#include "system/libraries.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

double g_wall = 0;
double g_monotonic = 0;
double wall() {
    return g_wall;
}
double monotonic() {
    return g_monotonic;
}
long utc_plus_one(double) {
    return 3600;
}

class HostClock : public ::testing::Test {
protected:
    void SetUp() override {
        const ClockSources fake{wall, monotonic, utc_plus_one};
        host_clock_use(&fake);
    }
    void TearDown() override { host_clock_use(nullptr); }
    std::vector<double> clock_row() {
        EXPECT_EQ(builtin_clock(e_.ctx(), 0, 1, 0), 0);
        std::vector<double> row = plain_values(e_.ctx());
        pop_top(e_.ctx());
        return row;
    }
    TestEngine e_;
};

TEST_F(HostClock, FollowsElapsedTimeAndTheCalendar) {
    // 2026-01-31 22:59:59.250 UTC, 23:59:59.250 at UTC+1.
    g_wall = 1769900399.25;
    g_monotonic = 500;
    EXPECT_EQ(clock_row(), (std::vector<double>{2026, 1, 31, 23, 59, 59.25}));
    // The system clock jumps back an hour: clock does not move.
    g_wall -= 3600;
    EXPECT_EQ(clock_row(), (std::vector<double>{2026, 1, 31, 23, 59, 59.25}));
    // Two seconds later it is the first of February, not January the 32nd.
    g_monotonic += 2;
    EXPECT_EQ(clock_row(), (std::vector<double>{2026, 2, 1, 0, 0, 1.25}));
    // At the end of a year.
    host_clock_use(nullptr);
    const ClockSources fake{wall, monotonic, utc_plus_one};
    host_clock_use(&fake);
    g_wall = 1767221999.0; // 2025-12-31 22:59:59 UTC
    EXPECT_EQ(clock_row(), (std::vector<double>{2025, 12, 31, 23, 59, 59}));
    g_monotonic += 1.0015;
    EXPECT_EQ(clock_row(), (std::vector<double>{2026, 1, 1, 0, 0, 0.001}));
}

TEST_F(HostClock, PosixtimeIsZeroAtTheEpoch) {
    g_wall = 0;
    ASSERT_EQ(builtin_posixtime(e_.ctx(), 0, 1, 0), 0);
    EXPECT_EQ(top_real(e_.ctx()), 0.0);
    EXPECT_EQ(builtin_posixtime(e_.ctx(), 1, 1, 0), ST_TOO_MANY_INPUTS);
}

TEST(GetfileFilter, KnownTypesMakeOneEntry) {
    EXPECT_EQ(getfile_filter("text/html"), "html/htm|*.html;*.htm|All files|*.*||");
    EXPECT_EQ(getfile_filter("text/plain\nimage/gif"),
              "txt/text/c/cpp/cs/h/p/f/f77/asm/java/bas/gif|*.txt;*.text;*.c;*.cpp;*.cs;*.h;*.p;"
              "*.f;*.f77;*.asm;*.java;*.bas;*.gif|All files|*.*||");
    EXPECT_EQ(getfile_filter("application/unknown"), "");
    EXPECT_EQ(getfile_filter(""), "");
    // The extension list stops growing once it reaches 100 characters.
    std::string many;
    for (int k = 0; k < 12; ++k)
        many += "text/plain\x1f";
    const std::string f = getfile_filter(many);
    const std::string list = f.substr(0, f.find('|'));
    EXPECT_GE(list.size(), 100u);
    EXPECT_LT(list.size(), 110u);
}

struct DialogCall {
    int save;
    std::string title, text;
};
std::vector<DialogCall> g_dialogs;
const char* g_choice = nullptr;

int fake_dialog(int save, const char* title, const char* text, char* path, int size, uintptr_t) {
    g_dialogs.push_back({save, title, text});
    if (g_choice == nullptr) return 0;
    std::snprintf(path, size_t(size), "%s", g_choice);
    return 1;
}

TEST(FileDialogs, ChosenPathOrEmptyWhenCancelled) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t depth = ctx->desc_top;
    set_file_dialog(nullptr, 0);
    EXPECT_EQ(builtin_getfile(ctx, 0, 1, 0), ST_NOT_SUPPORTED);
    set_file_dialog(fake_dialog, 0);
    g_dialogs.clear();
    g_choice = nullptr;
    ASSERT_EQ(push_text(ctx, "Open"), 0);
    ASSERT_EQ(push_text(ctx, "image/gif"), 0);
    ASSERT_EQ(builtin_getfile(ctx, 2, 1, 0), 0);
    EXPECT_EQ(value_text(ctx), "''");
    pop_top(ctx);
    g_choice = "/tmp/a.txt";
    ASSERT_EQ(push_text(ctx, "Save"), 0);
    ASSERT_EQ(push_text(ctx, "b.txt"), 0);
    ASSERT_EQ(builtin_putfile(ctx, 2, 1, 0), 0);
    EXPECT_EQ(value_text(ctx), "'/tmp/a.txt'");
    pop_top(ctx);
    EXPECT_EQ(ctx->desc_top, depth);
    ASSERT_EQ(g_dialogs.size(), 2u);
    EXPECT_EQ(g_dialogs[0].save, 0);
    EXPECT_EQ(g_dialogs[0].title, "Open");
    EXPECT_EQ(g_dialogs[0].text, "gif|*.gif|All files|*.*||");
    EXPECT_EQ(g_dialogs[1].save, 1);
    EXPECT_EQ(g_dialogs[1].text, "b.txt");
    set_file_dialog(nullptr, 0);
}

std::vector<std::string> g_urls;
bool record_url(const char* url, uintptr_t) {
    g_urls.emplace_back(url);
    return true;
}

// A file of the test's own, removed when it goes, with the given mode.
class TempFile {
public:
    explicit TempFile(mode_t mode) {
        char path[] = "/tmp/ozm_url_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            fchmod(fd, mode);
            close(fd);
            path_ = path;
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// URLs of the known schemes reach the host's opener, "file:" ones only for
// an existing file nobody may execute; other texts, and every text without
// an opener, give false. The count of outputs decides what is pushed: a
// value, the statement's no-value marker, or nothing.
TEST(LaunchUrl, OpenerSchemesAndOutputs) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t depth = ctx->desc_top;
    const TempFile document(0644);
    const TempFile program(0744);
    ASSERT_FALSE(document.path().empty());
    ASSERT_FALSE(program.path().empty());
    const std::string doc_url = "file://" + document.path();
    // The document's name with its first letter escaped.
    const std::string escaped_url = "FILE://localhost/%74" + document.path().substr(2) + "#top";
    g_urls.clear();
    struct Case {
        std::string url;
        bool with_opener;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.com/a b", true, true},
        {"MAILTO:someone@example.com", true, true},
        {"https://example.com", true, true},
        {doc_url, true, true},
        {escaped_url, true, true},
        {"file:" + document.path(), true, true},
        {"/usr/bin/xterm", true, false},
        {"javascript:alert(1)", true, false},
        {"file://" + program.path(), true, false},
        {"file:///tmp", true, false},
        {"file:///no/such/file.html", true, false},
        {"file://elsewhere" + document.path(), true, false},
        {doc_url + "%00", true, false},
        {"file:tmp/x.html", true, false},
        {"http://example.com", false, false},
    };
    for (const Case& c : cases) {
        set_url_opener(c.with_opener ? record_url : nullptr, 0);
        ASSERT_EQ(push_text(ctx, c.url), 0);
        ASSERT_EQ(builtin_launchurl(ctx, 1, 1, 0), 0) << c.url;
        EXPECT_EQ(value_text(ctx), c.opened ? "true" : "false") << c.url;
        pop_top(ctx);
    }
    EXPECT_EQ(g_urls, (std::vector<std::string>{"http://example.com/a b",
                                                "MAILTO:someone@example.com", "https://example.com",
                                                doc_url, escaped_url, "file:" + document.path()}));
    // Characters beyond 16 bits reach the opener as one 4-byte sequence.
    g_urls.clear();
    set_url_opener(record_url, 0);
    const uint16_t astral[] = {'h', 't', 't', 'p', ':', '/', '/', 0xD83D, 0xDE00};
    ASSERT_EQ(push_string16(ctx, 9, astral), 0);
    ASSERT_EQ(builtin_launchurl(ctx, 1, 1, 0), 0);
    pop_top(ctx);
    EXPECT_EQ(g_urls, (std::vector<std::string>{"http://\xF0\x9F\x98\x80"}));
    ASSERT_EQ(push_text(ctx, "http://a"), 0);
    ASSERT_EQ(builtin_launchurl(ctx, 1, 0, 0), 0);
    EXPECT_EQ(ctx->desc_top, depth);
    ASSERT_EQ(push_text(ctx, "http://b"), 0);
    ASSERT_EQ(builtin_launchurl(ctx, 1, -1, 0), 0);
    EXPECT_NE(ctx->desc_top, depth);
    pop_top(ctx);
    ASSERT_EQ(push_real(ctx, 5), 0);
    EXPECT_EQ(builtin_launchurl(ctx, 1, 1, 0), ST_WRONG_ARG_TYPE);
    pop_top(ctx);
    EXPECT_EQ(ctx->desc_top, depth);
    set_url_opener(nullptr, 0);
}

// getenv: the value decoded from UTF-8, the name encoded so; a name that
// is not set, or holds a NUL, gives the empty text; a value that is not
// text is refused as the wrong type.
TEST(GetEnv, ValueOrEmpty) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    setenv("OZM_TEST_GETENV", "a=b c", 1);
    setenv("OZM_TEST_\xC3\xA9", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 1);
    struct Case {
        std::vector<uint16_t> name;
        std::vector<long double> units;
    };
    auto units_of = [](const std::string& s) { return std::vector<uint16_t>(s.begin(), s.end()); };
    std::vector<uint16_t> accented = units_of("OZM_TEST_");
    accented.push_back(0xE9);
    std::vector<uint16_t> with_nul = units_of("OZM_TEST_GETENV");
    with_nul.insert(with_nul.begin() + 3, 0);
    const Case cases[] = {
        {units_of("OZM_TEST_GETENV"), {'a', '=', 'b', ' ', 'c'}},
        {accented, {0xE9, 0x20AC, 0xD83D, 0xDE00}},
        {units_of("OZM_TEST_NOT_SET"), {}},
        {with_nul, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(push_string16(ctx, int32_t(c.name.size()), c.name.data()), 0);
        ASSERT_EQ(builtin_getenv(ctx, 1, 1, 0), 0);
        EXPECT_EQ(read_values(ctx, 0), c.units) << c.name.size();
        if (c.units.empty()) {
            EXPECT_EQ(dims_of(ctx), (std::vector<int32_t>{0, 0}));
        }
        pop_top(ctx);
    }
    unsetenv("OZM_TEST_GETENV");
    unsetenv("OZM_TEST_\xC3\xA9");
    ASSERT_EQ(push_real(ctx, 5), 0);
    EXPECT_EQ(builtin_getenv(ctx, 1, 1, 0), ST_WRONG_TYPE);
    pop_top(ctx);
}

// The system's tables, in registration order: builtin numbers of saved code
// depend on it.
TEST(SystemTables, OrderAndRecords) {
    const BuiltinRecord* const* tables = nullptr;
    ASSERT_EQ(system_library_tables(&tables), 3);
    auto names = [](const BuiltinRecord* t) {
        std::string s;
        for (; t->name[0]; ++t) {
            if (!s.empty()) s += ' ';
            s += t->name;
        }
        return s;
    };
    // The engine's own table is fixed record by record in engine_library_test.
    EXPECT_EQ(tables[0], kEngineLibraryTable);
    EXPECT_EQ(names(tables[1]),
              "@OZM tic toc clock posixtime getfile putfile @unix setenv "
              "unsetenv @Velkorn hasfeature !lapack =lapack balance chol cond det eig hess inv "
              "logm lu mldivide mrdivide mtimes null orth pinv qr qz rank rcond schur sqrtm svd "
              "fft ifft fft2 ifft2 fftn ifftn @lnchurl launchurl @unix getenv");
    // The test option's table leaves the group out.
    EXPECT_EQ(names(host_table_without_lapack()),
              "@OZM tic toc clock posixtime getfile putfile @unix setenv unsetenv @Velkorn "
              "hasfeature @lnchurl launchurl @unix getenv");
    EXPECT_EQ(names(tables[2]), "@OZM =fileio fopen +read +write +fclose +iocontrol +readlib "
                                "+convertcharset");
}

} // namespace
