// Base64 and base32 codecs. A group is 3 bytes and 4 characters in base64,
// 5 bytes and 8 characters in base32; a short last group is padded with
// "=". The room checks come before each group, so that a buffer that is too
// small is found before anything of the group is written.
#include "engine/textio/base64.h"

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr int64_t kLineCycle = 61; // 60 characters, then the LF
constexpr int64_t kLineBreakAt = 60;

// What the workers return; a halted run has written part of its output.
enum Outcome { kDone, kNoRoom, kHalted };

// Groups between two break checks.
constexpr int kCheckGroups = 4096;

// The break check of a run: none for the plain codecs.
struct NoCheck {
    bool operator()(int) const { return false; }
};
struct WithCheck {
    BreakCheck& check;
    bool operator()(int groups) const { return check.step(groups) != 0; }
};

// Encodes groups of `group_in` bytes into `group_out` characters each, with
// the line rule; emit(bytes, k, out) writes one group of k bytes.
template <class Emit, class Check>
Outcome encode_groups(const uint8_t* in, int64_t n, char* out, int64_t capacity, int64_t* out_len,
                      int group_in, int group_out, Emit emit, Check stop) {
    int64_t pos = 0;
    int groups = 0;
    for (int64_t at = 0; at < n; at += group_in) {
        if (capacity < pos + group_out + 1) {
            *out_len = pos;
            return kNoRoom;
        }
        if (++groups == kCheckGroups) {
            groups = 0;
            if (stop(kCheckGroups)) {
                *out_len = pos;
                return kHalted;
            }
        }
        if (pos % kLineCycle == kLineBreakAt) out[pos++] = '\n';
        const int k = n - at < group_in ? int(n - at) : group_in;
        emit(in + at, k, out + pos);
        pos += group_out;
    }
    *out_len = pos;
    return kDone;
}

void emit_base64(const uint8_t* b, int k, char* out) {
    uint32_t v = uint32_t(b[0]) << 16;
    if (k > 1) v |= uint32_t(b[1]) << 8;
    if (k > 2) v |= b[2];
    out[0] = kBase64Alphabet[v >> 18];
    out[1] = kBase64Alphabet[(v >> 12) & 63];
    out[2] = k > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out[3] = k > 2 ? kBase64Alphabet[v & 63] : '=';
}

void emit_base32(const uint8_t* b, int k, char* out) {
    uint64_t v = 0;
    for (int i = 0; i < 5; ++i)
        v = (v << 8) | (i < k ? b[i] : 0u);
    const int digits = (8 * k + 4) / 5; // 2, 4, 5, 7 or 8
    for (int i = 0; i < 8; ++i)
        out[i] = i < digits ? kBase32Alphabet[(v >> (35 - 5 * i)) & 31] : '=';
}

// The base64 decoder reads '+', '/', '=' and everything from '0' to 'z'.
bool base64_accepts(char c) {
    return (c >= '0' && c <= 'z') || c == '+' || c == '/';
}

uint32_t base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return uint32_t(c - 'A');
    if (c >= 'a' && c <= 'z') return uint32_t(c - 'a' + 26);
    if (c >= '0' && c <= '9') return uint32_t(c - '0' + 52);
    if (c == '+') return 62;
    return 63; // '/', '=' and the punctuation between the ranges
}

// Base32 digits; '_' is accepted as a character of value 0.
int base32_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    if (c == '_') return 0;
    return -1;
}

} // namespace

bool base64_decode_quantum(int64_t* pos, const char* text, int64_t end, uint8_t* out, int* count) {
    char c[4];
    int k = 0;
    int64_t p = *pos;
    for (; p < end && k < 4; ++p)
        if (base64_accepts(text[p])) c[k++] = text[p];
    *pos = p;
    *count = 0;
    if (k < 2) return false; // a lone character yields nothing
    uint32_t v[4] = {base64_value(c[0]), base64_value(c[1]), 0, 0};
    for (int i = 2; i < k; ++i)
        v[i] = base64_value(c[i]);
    out[0] = uint8_t((v[0] << 2) | (v[1] >> 4));
    *count = 1;
    if (k < 3 || c[2] == '=') return false;
    out[1] = uint8_t((v[1] << 4) | (v[2] >> 2));
    *count = 2;
    if (k < 4 || c[3] == '=') return false;
    out[2] = uint8_t((v[2] << 6) | v[3]);
    *count = 3;
    return true;
}

namespace {

template <class Check>
Outcome decode64(const char* in, int64_t n, uint8_t* out, int64_t capacity, int64_t* out_len,
                 Check stop) {
    int64_t pos = 0;
    int64_t written = 0;
    int groups = 0;
    for (;;) {
        while (pos < n && !base64_accepts(in[pos]))
            ++pos;
        if (pos == n) break;
        if (capacity - written < 3) {
            *out_len = written;
            return kNoRoom;
        }
        if (++groups == kCheckGroups) {
            groups = 0;
            if (stop(kCheckGroups)) {
                *out_len = written;
                return kHalted;
            }
        }
        int count;
        const bool whole = base64_decode_quantum(&pos, in, n, out + written, &count);
        written += count;
        if (!whole) break;
    }
    *out_len = written;
    return kDone;
}

template <class Check>
Outcome decode32(const char* in, int64_t n, uint8_t* out, int64_t capacity, int64_t* out_len,
                 Check stop) {
    // Bytes yielded by a group that ends after k characters.
    static constexpr int kBytesOf[9] = {0, 0, 1, 1, 2, 3, 3, 4, 5};
    int64_t pos = 0;
    int64_t written = 0;
    int groups = 0;
    for (;;) {
        while (pos < n && base32_value(in[pos]) < 0)
            ++pos;
        if (pos == n) break;
        if (capacity - written < 5) {
            *out_len = written;
            return kNoRoom;
        }
        if (++groups == kCheckGroups) {
            groups = 0;
            if (stop(kCheckGroups)) {
                *out_len = written;
                return kHalted;
            }
        }
        uint64_t v = 0;
        int k = 0;
        for (; pos < n && k < 8; ++pos) {
            const int d = base32_value(in[pos]);
            if (d < 0) continue;
            v = (v << 5) | uint64_t(d);
            ++k;
        }
        v <<= 5 * (8 - k);
        for (int i = 0; i < kBytesOf[k]; ++i)
            out[written++] = uint8_t(v >> (32 - 8 * i));
        if (k < 8) break;
    }
    *out_len = written;
    return kDone;
}

template <class Check>
Outcome run_codec(int kind, const uint8_t* in, int64_t n, uint8_t* out, int64_t capacity,
                  int64_t* out_len, Check stop) {
    const auto* text_in = reinterpret_cast<const char*>(in);
    auto* text_out = reinterpret_cast<char*>(out);
    switch (kind) {
    case 'e':
        return encode_groups(in, n, text_out, capacity, out_len, 3, 4, emit_base64, stop);
    case 'E':
        return encode_groups(in, n, text_out, capacity, out_len, 5, 8, emit_base32, stop);
    case 'd':
        return decode64(text_in, n, out, capacity, out_len, stop);
    default:
        return decode32(text_in, n, out, capacity, out_len, stop);
    }
}

} // namespace

bool base64_encode(const uint8_t* in, int64_t n, char* out, int64_t capacity, int64_t* out_len) {
    return run_codec('e', in, n, reinterpret_cast<uint8_t*>(out), capacity, out_len, NoCheck{}) ==
           kDone;
}

bool base32_encode(const uint8_t* in, int64_t n, char* out, int64_t capacity, int64_t* out_len) {
    return run_codec('E', in, n, reinterpret_cast<uint8_t*>(out), capacity, out_len, NoCheck{}) ==
           kDone;
}

bool base64_decode(const char* in, int64_t n, uint8_t* out, int64_t capacity, int64_t* out_len) {
    return run_codec('d', reinterpret_cast<const uint8_t*>(in), n, out, capacity, out_len,
                     NoCheck{}) == kDone;
}

bool base32_decode(const char* in, int64_t n, uint8_t* out, int64_t capacity, int64_t* out_len) {
    return run_codec('D', reinterpret_cast<const uint8_t*>(in), n, out, capacity, out_len,
                     NoCheck{}) == kDone;
}

int base_codec(int kind, const uint8_t* in, int64_t n, uint8_t* out, int64_t capacity,
               int64_t* out_len, BreakCheck& check) {
    switch (run_codec(kind, in, n, out, capacity, out_len, WithCheck{check})) {
    case kDone:
        return 0;
    case kNoRoom:
        return ST_DATA_OVERFLOW;
    default:
        return ST_HALTED;
    }
}
