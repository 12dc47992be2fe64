// Read-only mappings: the file's bytes in place, nothing for a file that
// cannot be mapped, and no descriptor left behind either way.
#include "system/file_mapping.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

int open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int n = 0;
    while (readdir(dir) != nullptr)
        ++n;
    closedir(dir);
    return n;
}

std::string write_file(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(FileMappingTest, MapsTheWholeFileAndReleasesIt) {
    const std::string bytes("lib\0rary\n\xC3\xA9", 12);
    const std::string path = write_file("ozm_mapped.lml", bytes);
    const int before = open_descriptors();
    FileMapping mapping;
    const char* view = map_file_readonly(path.c_str(), &mapping);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mapping.view, view);
    EXPECT_EQ(mapping.size, bytes.size());
    EXPECT_EQ(std::string(view, size_t(mapping.size)), bytes);
    unmap_file(&mapping);
    EXPECT_EQ(mapping.fd, -1);
    EXPECT_EQ(mapping.view, nullptr);
    EXPECT_EQ(open_descriptors(), before);
    std::remove(path.c_str());
}

// An empty file, a missing one and a folder: no view, an empty mapping,
// no descriptor open.
TEST(FileMappingTest, NothingToMapLeavesNothingOpen) {
    const std::string empty = write_file("ozm_mapped_empty.lml", "");
    const std::string cases[] = {empty, testing::TempDir() + "ozm_no_such_file.lml", "/tmp"};
    const int before = open_descriptors();
    for (const std::string& path : cases) {
        FileMapping mapping;
        mapping.fd = 99;
        EXPECT_EQ(map_file_readonly(path.c_str(), &mapping), nullptr) << path;
        EXPECT_EQ(mapping.fd, -1) << path;
        EXPECT_EQ(mapping.view, nullptr) << path;
        unmap_file(&mapping);
    }
    EXPECT_EQ(open_descriptors(), before);
    std::remove(empty.c_str());
}

} // namespace
