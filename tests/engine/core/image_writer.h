// A writer of saved engine images for the tests (the system itself only
// reads them): the parts of an image taken from a live engine, which a test
// may change before encoding them as chunks, and streams to read them from.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/image.h"
#include "engine/engine.h"

struct ImageParts {
    std::vector<int32_t> header = std::vector<int32_t>(IMG_HEADER_WORDS, 0);
    std::string desc, data, vars, table, code, symbols;
    std::string trailer = std::string(4, '\0');
};

inline std::string bytes_at(const void* p, int64_t n) {
    return std::string(static_cast<const char*>(p), size_t(n));
}

// The image of an engine as it is, its whole variable area included.
inline ImageParts image_of(EngineContext* ctx) {
    ImageParts m;
    const int64_t k = int64_t(ctx->code_used) - int64_t(ctx->fun_max) * 8;
    const int64_t s = -int64_t(ctx->sym_bytes);
    m.header = {ctx->desc_top,
                ctx->data_top,
                ctx->var_cells,
                ctx->fun_count,
                int32_t(k),
                int32_t(s),
                ctx->frame,
                int32_t(ctx->location.kind),
                ctx->location.flag,
                ctx->location.offset,
                ctx->task_list,
                ctx->reserved_b,
                ctx->reserved_c[0],
                ctx->reserved_c[1],
                ctx->reserved_c[2],
                ctx->io.format.digits,
                ctx->io.format.letter,
                ctx->io.format.imag,
                ctx->io.format.loose,
                ctx->io.format_words[0],
                ctx->io.format_words[1] == 0 ? 1 : 0};
    m.desc = bytes_at(ctx->desc_base, 4 * int64_t(ctx->desc_top));
    m.data = bytes_at(ctx->data_base, 8 * int64_t(ctx->data_top));
    m.vars = bytes_at(ctx->var_base, 8 * int64_t(ctx->var_cells));
    m.table = bytes_at(ctx->code_base, 16 * int64_t(ctx->fun_count));
    m.code = bytes_at(code_origin(ctx), 2 * k);
    const auto* end = reinterpret_cast<const char*>(ctx->code_base) + 2 * int64_t(ctx->code_units);
    m.symbols = std::string(end - s, size_t(s));
    return m;
}

// One chunk: as it is up to 8 bytes, else compressed behind its length.
inline std::string chunk(const std::string& bytes) {
    if (bytes.size() <= 8) return bytes;
    uLongf z = compressBound(uLong(bytes.size()));
    std::string out(4 + z, '\0');
    compress(reinterpret_cast<Bytef*>(&out[4]), &z, reinterpret_cast<const Bytef*>(bytes.data()),
             uLong(bytes.size()));
    const uint32_t length = uint32_t(z);
    std::memcpy(&out[0], &length, 4);
    out.resize(4 + z);
    return out;
}

inline std::string encode_image(const ImageParts& m) {
    const std::string header = bytes_at(m.header.data(), 4 * int64_t(m.header.size()));
    return chunk(header) + chunk(m.desc) + chunk(m.data) + chunk(m.vars) + chunk(m.table) +
           chunk(m.code) + chunk(m.symbols) + chunk(m.trailer);
}

// A stream over bytes, closed when it goes out of scope.
class ByteStream {
public:
    explicit ByteStream(const std::string& bytes) : file_(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::rewind(file_);
    }
    ~ByteStream() { std::fclose(file_); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    std::FILE* get() const { return file_; }
    long position() const { return std::ftell(file_); }

private:
    std::FILE* file_;
};

inline int load_image(EngineContext* ctx, const std::string& bytes, const char** reason = nullptr) {
    ByteStream s(bytes);
    return load_engine_state(s.get(), ctx, reason);
}
