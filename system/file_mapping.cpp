// Read-only mappings of whole files. The descriptor stays open with the
// view, so that the mapping is released in one place, and every failure
// leaves no descriptor behind.
#include "system/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <limits>

const char* map_file_readonly(const char* path, FileMapping* mapping) {
    *mapping = FileMapping{};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    const bool mappable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                          uint64_t(info.st_size) <= std::numeric_limits<size_t>::max();
    void* view = mappable ? ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                          : MAP_FAILED;
    if (view == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    mapping->fd = fd;
    mapping->view = static_cast<const char*>(view);
    mapping->size = uint64_t(info.st_size);
    return mapping->view;
}

void unmap_file(FileMapping* mapping) {
    if (mapping->view != nullptr) ::munmap(const_cast<char*>(mapping->view), size_t(mapping->size));
    if (mapping->fd >= 0) ::close(mapping->fd);
    *mapping = FileMapping{};
}
