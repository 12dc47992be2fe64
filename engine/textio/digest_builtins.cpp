// md5, sha1 and hmac. The arguments stay as they came until the result is
// pushed (a named pair may move above the positional ones, which a second
// run finds the same), so that a retry after growth sees the same call.
// Text for md5 and sha1 is narrowed to bytes; hmac encodes it through the
// output character set. A stream is read to its end in chunks, polling the
// break test after each.
#include <algorithm>

#include "engine/core/args.h"
#include "engine/core/numeric.h"
#include "engine/core/stream.h"
#include "engine/textio/base64.h"
#include "engine/textio/byte_args.h"
#include "engine/textio/digest.h"
#include "engine/textio/encodings.h"

namespace {

enum DigestOutputType { DIGEST_HEX = 0, DIGEST_BASE64 = 1, DIGEST_UINT8 = 2 };

constexpr int64_t kReadChunk = 1 << 20;

// The character array at a position equals word, ASCII case ignored.
bool arg_is_word(EngineContext* ctx, int position, const char* word) {
    uint16_t* units;
    int32_t n;
    if (!value_is_char(ctx, position) || arg_get_string16(ctx, position, &units, &n) != 0)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t c = units[i];
        if (c >= 'A' && c <= 'Z') c = uint16_t(c + 32);
        if (word[i] == 0 || c != uint8_t(word[i])) return false;
    }
    return word[n] == 0;
}

// Reads the named argument type and checks that exactly `positional` other
// arguments were given; they then lie at positions *first (the first one,
// deepest) down to *first - positional + 1.
int digest_args(EngineContext* ctx, int nargin, int positional, DigestOutputType* type,
                int* first) {
    const int pairs = named_args_to_end(ctx, nargin);
    *type = DIGEST_HEX;
    const int at = find_named_arg(ctx, 2 * pairs, sym_find(ctx, "type", 4));
    if (at >= 0) {
        if (arg_is_word(ctx, at, "base64"))
            *type = DIGEST_BASE64;
        else if (arg_is_word(ctx, at, "uint8"))
            *type = DIGEST_UINT8;
        else if (!arg_is_word(ctx, at, "hex"))
            return ST_UNKNOWN_OPTION;
    }
    if (pairs > (at >= 0 ? 1 : 0)) return ST_UNKNOWN_NAMED_ARG;
    const int given = nargin - 2 * pairs;
    if (given > positional) return ST_TOO_MANY_INPUTS;
    if (given < positional) return ST_TOO_FEW_INPUTS;
    *first = nargin - 1;
    return 0;
}

int push_hex(EngineContext* ctx, const uint8_t* bytes, int n) {
    static const char kDigits[] = "0123456789abcdef";
    uint16_t* units;
    if (int st = push_string(ctx, 2 * n, &units)) return st;
    for (int i = 0; i < n; ++i) {
        units[2 * i] = uint8_t(kDigits[bytes[i] >> 4]);
        units[2 * i + 1] = uint8_t(kDigits[bytes[i] & 15]);
    }
    return 0;
}

// Replaces the hexadecimal digest string on top by the form asked for.
int digest_convert_output(EngineContext* ctx, DigestOutputType type) {
    if (type == DIGEST_HEX) return 0;
    uint16_t* hex;
    int32_t n;
    if (int st = arg_get_string16(ctx, 0, &hex, &n)) return st;
    uint8_t bytes[kDigestMaxBytes];
    const int count = std::min<int>(n / 2, kDigestMaxBytes);
    auto nibble = [](uint16_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 87; };
    for (int i = 0; i < count; ++i)
        bytes[i] = uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    if (type == DIGEST_UINT8) {
        const int32_t dims[2] = {1, count};
        void* data;
        if (int st = push_int_array(ctx, 2, dims, 1, true, &data)) return st;
        std::copy(bytes, bytes + count, static_cast<uint8_t*>(data));
    } else {
        char text[2 * kDigestMaxBytes];
        int64_t length = 0;
        base64_encode(bytes, count, text, int64_t(sizeof text), &length);
        if (int st = push_string_bytes(ctx, int32_t(length), text)) return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

int push_digest(EngineContext* ctx, const DigestDescriptor* d, const uint8_t* digest,
                DigestOutputType type) {
    if (int st = push_hex(ctx, digest, d->digest_size)) return st;
    if (int st = digest_convert_output(ctx, type)) {
        pop_top(ctx);
        return st;
    }
    return 0;
}

// The digest of what remains to be read from fd, the free data stack serving
// as the buffer. "No data yet" waits (polling the break test) instead of
// returning, since a run of the instruction again would restart the digest
// after bytes were consumed.
int digest_stream(EngineContext* ctx, const DigestDescriptor* d, int fd, uint8_t* out) {
    int64_t free_bytes;
    void* start;
    data_free_space(ctx, &free_bytes, &start);
    if (free_bytes < 8) return ST_DATA_OVERFLOW;
    const int length = int(std::min(free_bytes, kReadChunk));
    char* buffer = static_cast<char*>(start);
    io_control(ctx, fd, IOC_BEFORE_BINARY_READ, 0, nullptr, nullptr); // the answer is not used
    DigestState s;
    if (int st = d->init(&s)) return st;
    for (;;) {
        int count = 0;
        const int st = io_read(ctx, fd, buffer, length, false, &count);
        if (st == ST_END_OF_FILE) break;
        if (st != 0 && st != ST_INPUT_NOT_READY) return st;
        if (int u = d->update(&s, reinterpret_cast<const uint8_t*>(buffer), count)) return u;
        if (poll_break(ctx)) return ST_HALTED;
    }
    if (int st = d->finalize(&s)) return st;
    d->digest_bytes(&s, out);
    return 0;
}

// A real scalar holding an integer in the descriptor range.
bool arg_is_descriptor(EngineContext* ctx, int position, int* fd) {
    if (value_is_char(ctx, position) || value_is_logical(ctx, position)) return false;
    double x;
    int32_t i;
    if (arg_get_real_scalar(ctx, position, &x) != 0 || !double_is_i32(x, &i)) return false;
    *fd = i;
    return true;
}

} // namespace

int builtin_digest(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    const DigestDescriptor* d = selector == 's' ? &kSha1Digest : &kMd5Digest;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    DigestOutputType type;
    int data;
    if (int st = digest_args(ctx, nargin, 1, &type, &data)) return st;
    uint8_t digest[kDigestMaxBytes];
    int fd;
    ArrayView v;
    if (value_is_char(ctx, data) || (array_view(ctx, data, &v) && elem_is_int(v.code))) {
        const uint8_t* bytes;
        int64_t n;
        bool pushed;
        if (int st = arg_get_data_bytes(ctx, data, &bytes, &n, &pushed)) return st;
        const int st = digest_of(d, bytes, n, digest);
        if (pushed) pop_top(ctx);
        if (st) return st;
    } else if (arg_is_descriptor(ctx, data, &fd)) {
        if (int st = digest_stream(ctx, d, fd, digest)) return st;
    } else {
        return ST_WRONG_TYPE;
    }
    if (int st = push_digest(ctx, d, digest, type)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_hmac(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    DigestOutputType type;
    int name;
    if (int st = digest_args(ctx, nargin, 3, &type, &name)) return st;
    const DigestDescriptor* d;
    if (arg_is_word(ctx, name, "md5"))
        d = &kMd5Digest;
    else if (arg_is_word(ctx, name, "sha1"))
        d = &kSha1Digest;
    else
        return ST_UNKNOWN_OPTION;
    // Key and data as bytes in place: text becomes its encoded uint8 row,
    // which a second run takes unchanged.
    const uint8_t* bytes[2];
    int64_t lengths[2];
    for (int k = 0; k < 2; ++k) {
        const int position = name - 1 - k;
        if (value_is_char(ctx, position)) {
            uint8_t* encoded;
            int32_t n;
            if (int st = arg_get_string_encoded(ctx, position, false, &encoded, &n)) return st;
        }
        ArrayView v;
        if (!array_view(ctx, position, &v) || !elem_is_int(v.code) || elem_bytes(v.code) != 1)
            return ST_WRONG_TYPE;
        lengths[k] = v.count;
    }
    // Pointers only now: replacing the key by its row moves the data above it.
    for (int k = 0; k < 2; ++k) {
        ArrayView v;
        array_view(ctx, name - 1 - k, &v);
        bytes[k] = v.data;
    }
    uint8_t digest[kDigestMaxBytes];
    if (int st = hmac_of(d, bytes[0], lengths[0], bytes[1], lengths[1], digest)) return st;
    if (int st = push_digest(ctx, d, digest, type)) return st;
    return stack_drop_below(ctx, 1, nargin);
}
