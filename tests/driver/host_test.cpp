// The console host: sources served from folders (and never from outside
// them), a block that grows when a text needs more room than it has, and
// the files it closes at the end.
#include "driver/host.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class SourceFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("ozm_host_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "one");
        fs::create_directories(root_ / "two" / "sub");
        write("two/lib.lml", "function f\n");
        write("two/sub/inner.lml", "x\n");
        write("one/f.m", "function y = f\n");
        write("secret", "not a source\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& rel, const std::string& text) {
        std::FILE* f = std::fopen((root_ / rel).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    int read(const char* name, const char* ext, std::string* text, int size = 64) {
        std::string buffer(size_t(size), '#');
        int count = -1;
        const int st = read_source_file({(root_ / "one").string(), (root_ / "two").string()}, name,
                                        ext, buffer.data(), size, &count);
        *text = st == 0 ? buffer.substr(0, size_t(count)) : "";
        return st;
    }

    fs::path root_;
};

TEST_F(SourceFolders, NamesAreLookedUpInTheFoldersOnly) {
    std::string text;
    EXPECT_EQ(read("lib", "lml", &text), 0);
    EXPECT_EQ(text, "function f\n");
    EXPECT_EQ(read("f", "m", &text), 0);
    EXPECT_EQ(text, "function y = f\n");
    EXPECT_EQ(read("f", "lml", &text), ST_NOT_HERE);
    // Nothing that could name a path outside the folders is looked up.
    for (const char* name : {"../secret", "sub/inner", "..", "", "lib.lml"})
        EXPECT_EQ(read(name, "lml", &text), ST_NOT_HERE) << name;
    EXPECT_EQ(read("secret", "", &text), ST_NOT_HERE);
    EXPECT_EQ(read("lib", "lml/../x", &text), ST_NOT_HERE);
    // A text larger than the buffer asks for more room.
    EXPECT_EQ(read("lib", "lml", &text, 4), ST_DATA_OVERFLOW);
}

TEST(ConsoleHost, GrowsTheBlockForALongProgram) {
    ConsoleHost host(4, size_t(64) << 10);
    ASSERT_TRUE(host.ok());
    const size_t before = host.size();
    std::string text;
    for (int k = 0; k < 4000; ++k)
        text += "v = " + std::to_string(k) + " + 1;\n";
    text += "assert(v == 4000)\n";
    EXPECT_EQ(host.run_text(text.data(), text.size()), 0);
    EXPECT_GT(host.size(), before);
    // The workspace goes on in the grown block.
    const std::string next = "assert(v == 4000)";
    EXPECT_EQ(host.run_text(next.data(), next.size()), 0);
}

TEST(ConsoleHost, ClosesTheFilesLeftOpenWithTheirData) {
    const fs::path path = fs::temp_directory_path() / "ozm_host_test_left_open.txt";
    ConsoleHost host(4);
    ASSERT_TRUE(host.ok());
    const std::string text = "fd = fopen('" + path.string() + "', 'w'); fwrite(fd, 'abc');";
    ASSERT_EQ(host.run_text(text.data(), text.size()), 0);
    EXPECT_EQ(host.close_files(), 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char got[8] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(got, "abc");
    // Nothing is left to close.
    EXPECT_EQ(host.close_files(), 0);
    fs::remove(path);
}

} // namespace
