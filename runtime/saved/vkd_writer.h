// Writing saved applications: the parts of a `.vkd` stream taken from a live
// block, which a caller (the packer, a test) may change before encoding them
// as chunks. The store's cells are saved compacted and only as far as they
// are used; the name table as far as its slots are used.
#pragma once

#include <string>

#include "engine/runtime_face.h"
#include "runtime/block/instance_block.h"
#include "runtime/saved/vkd_restore.h"

struct VkdParts {
    VkdHeader header{};
    std::string extensions; // the list's bytes; empty: L = 0
    ImageParts image;
    std::string heap, instances, records, names, store, cells, text;
};

VkdParts vkd_of(InstanceBlockHeader* block, const std::string& text = std::string());

// The stream; the sizes of the header stay as the caller left them, so that
// a test can make them disagree with the blocks. With damaged (9 to 15), a
// byte inside that block's zlib stream is flipped.
std::string encode_vkd(const VkdParts& v, int damaged = -1);
