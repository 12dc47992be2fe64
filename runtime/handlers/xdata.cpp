// The exchange-text writer and reader.
#include "runtime/handlers/xdata.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"

namespace {

constexpr char kTypePrefix[] = "%VK xdata \"";
constexpr int kTypePrefixBytes = 11;
// Room a number of a matrix row must find before it is written.
constexpr int32_t kNumberRoom = 50;

const char* line_end(const InstanceBlockHeader* block) {
    switch (block->line_end_mode) {
    case 0:
        return "\r";
    case 2:
        return "\r\n";
    default:
        return "\n";
    }
}

// The top value as source text, compact with 15 digits. The 16-bit text is
// made apart from the buffer: converted in place, a character taking three
// bytes would overtake the units still to convert.
int write_source(InstanceBlockHeader* block, const XdataBuffer& out) {
    EngineContext* ctx = block_engine(block);
    const int32_t room = out.capacity - *out.length;
    if (room < 1) return ST_VK_EXHAUSTED;
    std::unique_ptr<uint16_t[]> units(new (std::nothrow) uint16_t[size_t(room)]);
    if (!units) return ST_VK_EXHAUSTED;
    if (int st = stack_dup(ctx, 0, 1)) return st;
    int32_t n = 0;
    if (int st = dump_value_text(ctx, room, &n, units.get(), -1, nullptr, 0, true, 15)) {
        pop_top(ctx);
        return st == ST_DATA_OVERFLOW ? int(ST_VK_EXHAUSTED) : st;
    }
    int count = 0;
    if (!text16_to_output_bytes(&count, out.text + *out.length, ctx, block->line_end_mode,
                                units.get(), n, room))
        return ST_VK_EXHAUSTED;
    *out.length += count;
    const char* end = line_end(block);
    if (out.capacity - *out.length >= 2) {
        std::memcpy(out.text + *out.length, end, std::strlen(end));
        *out.length += int32_t(std::strlen(end));
    }
    return 0;
}

int write_string(InstanceBlockHeader* block, const XdataBuffer& out) {
    EngineContext* ctx = block_engine(block);
    if (int st = stack_dup(ctx, 0, 1)) return st;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    int st = arg_get_string_encoded(ctx, 0, false, &bytes, &n);
    if (st == 0 && n > out.capacity - *out.length) st = ST_VK_EXHAUSTED;
    if (st == 0) {
        std::memcpy(out.text + *out.length, bytes, size_t(n));
        *out.length += n;
    }
    pop_top(ctx);
    return st;
}

// The precision that gives 'g' 15 significant digits: in its fixed range
// it counts the digits after the point, in exponent form those after the
// first digit.
int significant_15(double v) {
    const double a = std::fabs(v);
    if (!(a >= 0.1 && a < 2e9)) return 14;
    int whole = 0;
    for (double p = 1; a >= p; p *= 10)
        ++whole;
    return 15 - whole;
}

int write_matrix(InstanceBlockHeader* block, const XdataBuffer& out) {
    EngineContext* ctx = block_engine(block);
    int32_t rows = 0, columns = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, 0, &rows, &columns, &re, &im)) return as_overload(st);
    if (im != nullptr) return ST_WRONG_ARG_TYPE;
    const char* end = line_end(block);
    const int end_bytes = int(std::strlen(end));
    int pos = *out.length;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            if (out.capacity - pos < kNumberRoom) return ST_VK_EXHAUSTED;
            if (j > 0) out.text[pos++] = '\t';
            const double v = re[int64_t(i) * columns + j];
            format_number(out.text, significant_15(v), 'g', NumberStyle{}, out.capacity, v, &pos);
        }
        if (out.capacity - pos < end_bytes) return ST_VK_EXHAUSTED;
        std::memcpy(out.text + pos, end, size_t(end_bytes));
        pos += end_bytes;
    }
    *out.length = pos;
    return 0;
}

// The type text and the link line in front of the text: the decimal id and
// index have at least two digits each, so small values read as before and
// large ones stay digits.
int write_type(InstanceBlockHeader* block, const XdataBuffer& out, const uint8_t* type, int32_t n,
               int32_t instance, int32_t link_index) {
    const char* end = line_end(block);
    const int end_bytes = int(std::strlen(end));
    char link[48] = "";
    int link_bytes = 0;
    if (link_index >= 0)
        link_bytes = std::snprintf(link, sizeof link, "%%VK link %02d %02d%s", int(instance),
                                   int(link_index), end);
    const int64_t need = kTypePrefixBytes + int64_t(n) + 1 + end_bytes + link_bytes;
    if (need > int64_t(out.capacity) - *out.length) return ST_VK_EXHAUSTED;
    std::memmove(out.text + need, out.text, size_t(*out.length));
    char* at = out.text;
    std::memcpy(at, kTypePrefix, kTypePrefixBytes);
    at += kTypePrefixBytes;
    for (int32_t k = 0; k < n; ++k)
        *at++ = type[k] == '"' ? '\'' : char(type[k]);
    *at++ = '"';
    std::memcpy(at, end, size_t(end_bytes));
    at += end_bytes;
    std::memcpy(at, link, size_t(link_bytes));
    *out.length += int32_t(need);
    return 0;
}

} // namespace

int xdata_write_value(InstanceBlockHeader* block, const XdataBuffer& out, bool as_source) {
    if (as_source) return write_source(block, out);
    if (value_is_char(block_engine(block), 0)) return write_string(block, out);
    return write_matrix(block, out);
}

int xdata_put_type(InstanceBlockHeader* block, const XdataBuffer& out, int32_t instance,
                   int32_t link_index) {
    EngineContext* ctx = block_engine(block);
    if (int st = stack_dup(ctx, 0, 1)) return st;
    uint8_t* type = nullptr;
    int32_t n = 0;
    int st = arg_get_string_encoded(ctx, 0, false, &type, &n);
    if (st == 0) st = write_type(block, out, type, n, instance, link_index);
    pop_top(ctx);
    return as_overload(st);
}

int read_xdata(InstanceBlockHeader* block, int32_t code, const char* text, int32_t length) {
    EngineContext* ctx = block_engine(block);
    if (text == nullptr || length <= 0) return push_string_bytes(ctx, 0, "");
    const bool typed =
        length >= kTypePrefixBytes && std::memcmp(text, kTypePrefix, kTypePrefixBytes) == 0;
    if (!typed) {
        if (code == 39) return push_string_bytes(ctx, 4, "text");
        return push_string_charset(ctx, length, text);
    }
    int32_t k = kTypePrefixBytes;
    while (k < length && text[k] != '"' && text[k] != '\r' && text[k] != '\n')
        ++k;
    if (code == 39) return push_string_charset(ctx, k - kTypePrefixBytes, text + kTypePrefixBytes);
    while (k < length && text[k] != '\r' && text[k] != '\n')
        ++k;
    while (k < length && (text[k] == '\r' || text[k] == '\n'))
        ++k;
    // One value built from data alone; this may run inside a builtin.
    return run_data_text(ctx, text + k, length - k, 1, ST_TOO_MANY_INPUTS, ST_TOO_MANY_INPUTS);
}
