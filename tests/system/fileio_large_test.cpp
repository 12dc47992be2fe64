// Files past 4 GiB: a sparse file made by truncate is reached to its end
// through positions that do not fit 32 bits, and told them exactly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "system/file_mapping.h"
#include "tests/engine/engine_fixture.h"

namespace {

// A sparse file of `size` bytes ending in "tail", removed when it goes.
class SparseFile {
public:
    SparseFile(std::string path, int64_t size) : path_(std::move(path)) {
        const int fd = ::open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        made_ = fd >= 0 && ::ftruncate(fd, off_t(size)) == 0 &&
                ::pwrite(fd, "tail", 4, off_t(size - 4)) == 4;
        if (fd >= 0) ::close(fd);
    }
    ~SparseFile() { std::remove(path_.c_str()); }
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;
    bool made() const { return made_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

TEST(FileioLarge, PositionsPastFourGiBAreReachedAndTold) {
    SparseFile file(testing::TempDir() + "ozm_sparse_5g.bin", 5000000000);
    if (!file.made()) GTEST_SKIP() << "no sparse 5 GB file here";
    HostKit kit;
    ASSERT_EQ(start_system_engine(kit, 1 << 22), 0);
    const std::string program =
        "fd = fopen('" + file.path() +
        "');\n"
        "assert(fseek(fd, 3e9, 'bof') == 0 && ftell(fd) == 3e9 && fionread(fd) == 2e9);\n"
        "fseek(fd, 1999999990, 'cof');\n"
        "assert(ftell(fd) == 4999999990 && ~feof(fd));\n"
        "fseek(fd, -4, 'eof');\n"
        "t = fread(fd, Inf, '*char');\n"
        "assert(strcmp(t', 'tail') && ftell(fd) == 5e9 && feof(fd) && fionread(fd) == 0);\n"
        "fseek(fd, -2e9, 'cof');\n"
        "assert(ftell(fd) == 3e9);\n"
        "fseek(fd, int64(4999999996));\n"
        "assert(strcmp(fread(fd, 2, '*char')', 'ta') && ftell(fd) == 4999999998);\n"
        "fclose(fd);\n";
    EXPECT_EQ(run_text(kit, program), 0);
}

// A mapping holds the whole file: its size and its last bytes past 4 GiB.
TEST(FileioLarge, MappingsHoldFilesPastFourGiB) {
    SparseFile file(testing::TempDir() + "ozm_sparse_map_5g.bin", 5000000000);
    if (!file.made()) GTEST_SKIP() << "no sparse 5 GB file here";
    FileMapping mapping;
    const char* view = map_file_readonly(file.path().c_str(), &mapping);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mapping.size, 5000000000u);
    EXPECT_EQ(std::string(view + 4999999996, 4), "tail");
    unmap_file(&mapping);
}

} // namespace
