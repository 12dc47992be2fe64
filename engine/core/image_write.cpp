// Writing saved images: the parts of the engine's image as it is, and their
// encoding as chunks that read_chunk and load_engine_state read back. The
// packer of applications is the one writer; the loader checks whatever it is
// given, so nothing here is trusted on the way back in.
#include <zlib.h>

#include <cstring>

#include "engine/core/context.h"
#include "engine/core/image.h"
#include "engine/runtime_face.h"

// The brace list that fills m.header below names 21 words in header order, so adding a header word
// must also extend that list.
static_assert(IMG_HEADER_WORDS == 21, "ImageParts holds the header's words");

namespace {

std::string bytes_of(const void* p, int64_t n) {
    return std::string(static_cast<const char*>(p), size_t(n));
}

} // namespace

ImageParts image_of(EngineContext* ctx) {
    ImageParts m;
    // The code counted in 2-byte units behind a table sized for fun_max entries of 8 units each;
    // e.g. fun_max 10 and code_used 200 give k = 120 units, 240 bytes.
    const int64_t k = int64_t(ctx->code_used) - int64_t(ctx->fun_max) * 8;
    // sym_bytes is held negated, so s is the positive byte count of the symbols.
    const int64_t s = -int64_t(ctx->sym_bytes);
    // The last word stores 1 when format_words[1] is zero and 0 otherwise.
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
    m.desc = bytes_of(ctx->desc_base, 4 * int64_t(ctx->desc_top));
    m.data = bytes_of(ctx->data_base, 8 * int64_t(ctx->data_top));
    m.vars = bytes_of(ctx->var_base, 8 * int64_t(ctx->var_cells));
    m.table = bytes_of(ctx->code_base, 16 * int64_t(ctx->fun_count));
    m.code = bytes_of(code_origin(ctx), 2 * k);
    const auto* end = reinterpret_cast<const char*>(ctx->code_base) + 2 * int64_t(ctx->code_units);
    // The symbols are the last s bytes of the code block, ending at code_units units past
    // code_base.
    m.symbols = std::string(end - s, size_t(s));
    return m;
}

std::string chunk_of(const std::string& bytes) {
    // Chunks of 8 bytes or less, such as the 4-byte trailer, are written raw with no length
    // prefix.
    if (bytes.size() <= 8) return bytes;
    uLongf z = compressBound(uLong(bytes.size()));
    std::string out(4 + z, '\0');
    compress(reinterpret_cast<Bytef*>(&out[4]), &z, reinterpret_cast<const Bytef*>(bytes.data()),
             uLong(bytes.size()));
    const uint32_t length = uint32_t(z);
    // Each compressed chunk starts with its compressed length, copied in host byte order.
    std::memcpy(&out[0], &length, 4);
    out.resize(4 + z);
    return out;
}

std::string encode_image(const ImageParts& m) {
    const std::string header = bytes_of(m.header.data(), 4 * int64_t(m.header.size()));
    // The chunks follow the header's order of counts, so the loader finds each one's size from the
    // header words read first.
    return chunk_of(header) + chunk_of(m.desc) + chunk_of(m.data) + chunk_of(m.vars) +
           chunk_of(m.table) + chunk_of(m.code) + chunk_of(m.symbols) + chunk_of(m.trailer);
}
