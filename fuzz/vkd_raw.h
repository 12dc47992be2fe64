// The uncompressed form of a saved application that fuzz targets take
// besides the stream itself: the header and the blocks as they are, which
// the target encodes as chunks, each as long as the header says or as what
// is left, so that mutations reach the checks behind zlib's. The seeds of
// this form come from raw_vkd_of.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/block/instance_block.h"
#include "runtime/saved/vkd_restore.h"
#include "runtime/saved/vkd_writer.h"
#include "tests/engine/core/image_writer.h"

// Takes n bytes (or what is left) from the input as one chunk.
struct RawChunkReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::string take(int64_t n) {
        const size_t left = size - at;
        const size_t k = n < 0 || uint64_t(n) > left ? left : size_t(n);
        std::string out(reinterpret_cast<const char*>(data) + at, k);
        at += k;
        return out;
    }
};

inline std::string encode_raw(const uint8_t* data, size_t size) {
    RawChunkReader in{data, size};
    VkdHeader h{};
    const std::string head = in.take(sizeof h);
    std::memcpy(&h, head.data(), head.size());
    std::string out = chunk_of(head);
    int32_t length = 0;
    const std::string l = in.take(4);
    std::memcpy(&length, l.data(), l.size());
    out += l;
    if (length > 0) out += chunk_of(in.take(length));
    int32_t image[IMG_HEADER_WORDS] = {};
    const std::string ih = in.take(kImageHeaderBytes);
    std::memcpy(image, ih.data(), ih.size());
    out += chunk_of(ih);
    for (int64_t n : {4 * int64_t(image[IMG_DESC_WORDS]), 8 * int64_t(image[IMG_DATA_UNITS]),
                      8 * int64_t(image[IMG_VAR_CELLS]), 16 * int64_t(image[IMG_FUN_COUNT]),
                      2 * int64_t(image[IMG_CODE_UNITS]), int64_t(image[IMG_SYM_BYTES])})
        out += chunk_of(in.take(n));
    out += std::string(kImageTrailerBytes, '\0');
    for (int64_t n : {int64_t(h.heap_bytes), int64_t(kInstanceRecordBytes) * h.instance_count,
                      4 * int64_t(h.record_words), int64_t(h.names_bytes), int64_t(h.store_bytes),
                      8 * int64_t(h.store_cells), int64_t(h.text_length)})
        out += chunk_of(in.take(n));
    return out;
}

// The blocks of a stream uncompressed, in the order encode_raw reads them.
inline std::string raw_vkd_of(const VkdParts& v) {
    const int32_t length = int32_t(v.extensions.size());
    const ImageParts& m = v.image;
    return bytes_at(&v.header, sizeof v.header) + bytes_at(&length, 4) + v.extensions +
           bytes_at(m.header.data(), kImageHeaderBytes) + m.desc + m.data + m.vars + m.table +
           m.code + m.symbols + v.heap + v.instances + v.records + v.names + v.store + v.cells +
           v.text;
}
