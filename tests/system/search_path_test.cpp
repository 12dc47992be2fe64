// The library search path: the candidates tried for a source name, and the
// open function on local files and file:// URLs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/status.h"
#include "system/fileio.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

std::vector<std::string> g_tried;
std::vector<bool> g_as_url;
std::string g_accept; // the candidate the fake accepts

// Stands in for the open callback: it records each path and its URL flag in order, reports no
// bytes read, and answers ST_NOT_HERE for every path but g_accept, so expand_search_path goes on
// to the next candidate.
int fake_open(const char* path, bool is_url, char*, int, int* count, int) {
    g_tried.push_back(path);
    g_as_url.push_back(is_url);
    *count = 0;
    return g_accept == path ? 0 : ST_NOT_HERE;
}

// One expansion to check: a pattern list, a source name, an extension, an optional directory of
// the including file, and the exact paths expected to be tried, in order.
struct SearchCase {
    const char* patterns;
    const char* name;
    const char* extension;
    const char* directory;
    std::vector<std::string> tried;
};

// Clears the trail, runs one expansion with no buffer, and returns the paths fake_open saw; count
// and url are passed only because the call takes them.
std::vector<std::string> candidates(const SearchCase& c) {
    g_tried.clear();
    g_as_url.clear();
    int count = -1;
    uint8_t url = 9;
    expand_search_path(c.patterns, '/', c.name, c.extension, fake_open, c.directory, nullptr, 0,
                       &count, 0, &url);
    return g_tried;
}

TEST(SearchPath, CandidatesInOrder) {
    // With g_accept empty, the fake refuses every candidate tried here, so each trail runs to the
    // end of its pattern list.
    g_accept.clear();
    // 5000 characters make a folder, and so a candidate, too long to try whole.
    const std::string long_folder(5000, 'd');
    const std::string long_path = long_folder + ";;";
    const std::string long_directory = long_folder + "/x.lml";
    // Read from the cases: %f gives name.extension, %b the bare name, %s the extension with its
    // dot, %% one percent sign; a plain folder gets '/' and name.extension; an empty entry tries
    // name.extension alone; with a directory, ";" tries its folder first and then the bare name.
    const SearchCase cases[] = {
        {"lib/%f", "m", "lml", nullptr, {"lib/m.lml"}},
        {"lib", "m", "lml", nullptr, {"lib/m.lml"}},
        {"lib/", "m", "lml", nullptr, {"lib/m.lml"}},
        {"%b.src;x/%b%s", "m", "lml", nullptr, {"m.src", "x/m.lml"}},
        {"a%%b/%f", "m", "lml", nullptr, {"a%b/m.lml"}},
        {"%%", "m", "lml", nullptr, {"%/m.lml"}},
        {";", "m", "lml", nullptr, {"m.lml"}},
        {";;", "m", nullptr, nullptr, {"m", "m"}},
        {";", "m", "lml", "src/main.lml", {"src/m.lml", "m.lml"}},
        {";", "m", "lml", "main.lml", {"m.lml", "m.lml"}},
        // Too long to try whole: skipped, never cut.
        {long_path.c_str(), "m", "lml", nullptr, {"m.lml"}},
        {";", "m", "lml", long_directory.c_str(), {"m.lml"}},
        // Names that could leave the folder are no source names.
        {";", "../x", "lml", nullptr, {}},
        {";", "a/b", "lml", nullptr, {}},
        {";", "", "lml", nullptr, {}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(candidates(c), c.tried) << c.patterns << " " << c.name;
}

TEST(SearchPath, UrlsNeedASchemeOfTwoLetters) {
    g_accept = "http://host/m.lml";
    int count = 0;
    uint8_t url = 9;
    EXPECT_EQ(expand_search_path("C:/lib;http://host", '/', "m", "lml", fake_open, nullptr, nullptr,
                                 0, &count, 0, &url),
              0);
    EXPECT_EQ(g_tried, (std::vector<std::string>{"C:/lib/m.lml", "http://host/m.lml"}));
    EXPECT_EQ(g_as_url, (std::vector<bool>{false, true}));
    EXPECT_EQ(url, 1);
    // With no open function the expansion accepts no candidate and answers ST_NOT_HERE.
    EXPECT_EQ(
        expand_search_path(";", '/', "m", "lml", nullptr, nullptr, nullptr, 0, &count, 0, &url),
        ST_NOT_HERE);
}

// Each test gets a fresh temporary directory; write() records every file so that TearDown can
// remove them before the directory, which rmdir needs empty.
class SourceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ozm_source_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (const std::string& f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

// The text "function y = m()\n" is 17 bytes.
TEST_F(SourceFiles, FilesAndFileUrlsReadWholeOrNotAtAll) {
    const std::string path = write("m.lml", "function y = m()\n");
    for (const std::string& where : {path, "file://" + path}) {
        const bool url = where != path;
        char buffer[64];
        int count = -1;
        EXPECT_EQ(readlib_file_or_url(where.c_str(), url, buffer, sizeof buffer, &count, 0), 0);
        EXPECT_EQ(std::string(buffer, size_t(count)), "function y = m()\n") << where;
        // A start offset of 9 skips "function ", leaving "y = m()\n", 8 bytes that fill the 8-byte
        // buffer exactly.
        EXPECT_EQ(readlib_file_or_url(where.c_str(), url, buffer, 8, &count, 9), 0);
        EXPECT_EQ(std::string(buffer, size_t(count)), "y = m()\n") << where;
        // Larger than the buffer: refused, so that nothing cut is compiled.
        EXPECT_EQ(readlib_file_or_url(where.c_str(), url, buffer, 5, &count, 0), ST_DATA_OVERFLOW)
            << where;
    }
    char buffer[8];
    int count = -1;
    EXPECT_EQ(readlib_file_or_url((dir_ + "/none.lml").c_str(), false, buffer, 8, &count, 0),
              ST_NOT_HERE);
    EXPECT_EQ(
        readlib_file_or_url(("file://" + dir_ + "/none.lml").c_str(), true, buffer, 8, &count, 0),
        ST_NOT_HERE);
    // A directory opened as a source answers ST_NOT_HERE, like a missing file.
    EXPECT_EQ(readlib_file_or_url(dir_.c_str(), false, buffer, 8, &count, 0), ST_NOT_HERE);
}

TEST_F(SourceFiles, AnEmptySourceIsAnEmptyText) {
    const std::string path = write("e.lml", "");
    char buffer[8];
    int count = -1;
    EXPECT_EQ(readlib_file_or_url(path.c_str(), false, buffer, 8, &count, 0), 0);
    EXPECT_EQ(count, 0);
    // Expanding the real directory with the real reader finds e.lml as a local file, so url comes
    // back 0.
    uint8_t url = 9;
    EXPECT_EQ(expand_search_path(dir_.c_str(), '/', "e", "lml", readlib_file_or_url, nullptr,
                                 buffer, 8, &count, 0, &url),
              0);
    EXPECT_EQ(url, 0);
}

} // namespace

namespace {

// Slots are process-wide: a new engine closes the files an old one left
// open, and numbers them from its own reserved range.
TEST(FileSlots, ANewEngineClosesFilesLeftOpen) {
    char path[] = "/tmp/ozm_slot_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    auto open_it = [&](EngineContext* ctx) {
        EXPECT_EQ(push_text(ctx, path), 0);
        EXPECT_EQ(push_text(ctx, "w"), 0);
        EXPECT_EQ(builtin_fopen(ctx, 2, 1, 0), 0);
        const double got = top_real(ctx);
        pop_top(ctx);
        return got;
    };
    double first;
    {
        TestEngine a;
        (void)io_reserve_fds(a.ctx(), 5); // another back-end reserved first
        first = open_it(a.ctx());
        EXPECT_EQ(first, kFirstReservedFd + 5);
    }
    TestEngine b;
    // The exclusive lock of the first engine's file is gone with it.
    EXPECT_EQ(open_it(b.ctx()), kFirstReservedFd);
    fileio_reset();
    std::remove(path);
}

} // namespace
