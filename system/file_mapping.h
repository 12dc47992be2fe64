// Files mapped read-only whole, for readers that want the bytes in place
// (the library sources of "+readlib"). Sizes are 64-bit: the whole file is
// mapped, and unmapping needs its true length.
#pragma once

#include <cstdint>

struct FileMapping {
    int fd = -1;                // open while mapped
    const char* view = nullptr; // the file's first byte
    uint64_t size = 0;          // bytes mapped
};

// Maps the existing regular file at path (UTF-8) read-only: the view, or
// null with the mapping empty (fd -1) when the file cannot be opened or
// mapped. An empty file has nothing to map: null.
const char* map_file_readonly(const char* path, FileMapping* mapping);

// Unmaps the view and closes the file; an empty mapping is left as it is.
void unmap_file(FileMapping* mapping);
