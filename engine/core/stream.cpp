// The stream layer: redirection of descriptors 1 and 2, the capture buffer
// of descriptor 6, and the walks over the stream hooks.
//
// Redirection has two steps around the request. Before it, output to 1 or 2
// whose target differs and whose copy flag is clear goes to the target
// instead (the target's own redirection is not followed). After it, when the
// descriptor served is 1 or 2 with its copy flag set, the request is made once
// more for its target, unless that target is 1 or 2 copying in turn. So no
// chain of redirections can loop or fan out.
//
// The layer allocates nothing and writes no messages: back-end codes pass
// through unchanged.
#include <algorithm>
#include <cstring>

#include "engine/core/hooks.h"
#include "engine/core/numeric.h"
#include "engine/core/numfmt.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"

namespace {

constexpr int kNotMine = ST_NOT_MY_DESCRIPTOR;
constexpr int kEndOfFile = ST_END_OF_FILE;

bool is_std_out(int fd) {
    return fd == 1 || fd == 2;
}

// The request of serve(fd) with both redirection steps around it.
template <class Serve> int redirected(EngineContext* ctx, int fd, Serve serve) {
    const RedirectTable& r = ctx->io.redirect;
    int served = fd;
    if (is_std_out(fd) && r.target[fd] != fd && !r.copy[fd]) served = r.target[fd];
    int st = serve(served);
    if (st != 0 && st != kNotMine) return st;
    if (!is_std_out(served) || r.target[served] == served || !r.copy[served]) return st;
    const int target = r.target[served];
    if (is_std_out(target) && r.copy[target]) return st;
    return serve(target);
}

// Appends to the capture buffer; without one the bytes are discarded. A
// write that does not fit whole appends nothing.
int capture_append(EngineContext* ctx, const char* bytes, int length) {
    const CaptureBuffer& c = ctx->io.capture;
    if (c.bytes == nullptr || c.used == nullptr) return 0;
    const int32_t used = *c.used;
    if (used < 0 || int64_t(used) + length > c.capacity) return ST_DATA_OVERFLOW;
    std::memcpy(c.bytes + used, bytes, size_t(length));
    *c.used = used + length;
    return 0;
}

// The "+write" walk for one descriptor: the first answer other than 302 ends
// it. bytes_for(record, &length) gives the bytes that record receives.
template <class Bytes> int write_hooks(EngineContext* ctx, int fd, Bytes bytes_for) {
    int st = kNotMine;
    for_each_hook(ctx, "+write", [&](const BuiltinRecord* rec) {
        int length;
        const char* bytes = bytes_for(rec, &length);
        st = call_write_hook(ctx, rec, fd, bytes, length);
        return st != kNotMine;
    });
    // A registry without any console accepts the standard streams silently.
    if (st == kNotMine && fd >= 1 && fd <= 3 && !hook_exists(ctx, "+write")) return 0;
    return st;
}

const char* line_end_of_style(int style) {
    switch (style) {
    case NEWLINE_LF:
        return "\n";
    case NEWLINE_CRLF:
        return "\r\n";
    default:
        return "\r";
    }
}

// The line-mode read from a back-end that takes one byte per call. Returns
// kNotMine when the record does not own fd.
int read_line_bytewise(EngineContext* ctx, const BuiltinRecord* rec, int fd, char* buffer,
                       int length, int* count) {
    for (;;) {
        int got = 0;
        int st = call_read_hook(ctx, rec, fd, buffer + *count, 1, &got);
        if (st == kEndOfFile) return *count > 0 ? 0 : kEndOfFile;
        if (st != 0) return st;
        if (got <= 0) return ST_INPUT_NOT_READY;
        char& c = buffer[*count];
        *count += 1;
        if (c == '\n' || c == '\r') {
            c = '\n';
            return 0;
        }
        if (*count >= length) return 0;
    }
}

} // namespace

int io_write(EngineContext* ctx, int fd, const char* bytes, int length) {
    if (length < 0) length = int(std::strlen(bytes));
    return redirected(ctx, fd, [&](int served) {
        if (served == kCaptureFd) return capture_append(ctx, bytes, length);
        return write_hooks(ctx, served, [&](const BuiltinRecord*, int* n) {
            *n = length;
            return bytes;
        });
    });
}

int io_write_value(EngineContext* ctx, int fd, const uint16_t* text16, int n) {
    if (int st = push_string16(ctx, n, text16)) return st;
    uint8_t* bytes;
    int32_t length;
    int st = arg_get_string_encoded(ctx, 0, false, &bytes, &length);
    if (st == 0) st = io_write(ctx, fd, reinterpret_cast<const char*>(bytes), length);
    pop_top(ctx);
    return st;
}

void io_write_number(EngineContext* ctx, int fd, double x) {
    char text[78];
    int pos = 0;
    format_number(text, ctx->io.format.digits, 'g', {}, int(sizeof text), x, &pos);
    io_write(ctx, fd, text, pos);
}

int io_format_number(EngineContext* ctx, char* dst, int* pos, int size, double x, bool plus) {
    NumberStyle style;
    style.plus = plus;
    return format_number(dst, ctx->io.format.digits, ctx->io.format.letter, style, size, x, pos);
}

int io_write_newline(EngineContext* ctx, int fd) {
    return redirected(ctx, fd, [&](int served) {
        if (served == kCaptureFd) return capture_append(ctx, "\n", 1);
        return write_hooks(ctx, served, [](const BuiltinRecord* rec, int* n) {
            const char* end = line_end_of_style(rec->min_in);
            *n = int(std::strlen(end));
            return end;
        });
    });
}

int io_set_buffering(EngineContext* ctx, int fd, int mode) {
    if (fd == kCaptureFd) return 0;
    return redirected(ctx, fd, [&](int served) {
        if (served == kCaptureFd) return 0;
        int st = kNotMine;
        for_each_hook(ctx, "+iocbuffering", [&](const BuiltinRecord* rec) {
            st = call_iocbuffering_hook(ctx, rec, served, mode);
            return st != kNotMine;
        });
        return st;
    });
}

int io_control(EngineContext* ctx, int fd, int request, int64_t value, int64_t* int_result,
               bool* bool_result) {
    int st = kNotMine;
    for_each_hook(ctx, "+iocontrol", [&](const BuiltinRecord* rec) {
        int64_t word = value;
        st = call_iocontrol_hook(ctx, rec, fd, request, &word);
        if (st == kNotMine) return false;
        if (request == IOC_END_OF_FILE && bool_result) *bool_result = word != 0;
        if ((request == IOC_TELL || request == IOC_BYTES_AVAILABLE) && int_result)
            *int_result = word;
        return true;
    });
    return st;
}

int io_read(EngineContext* ctx, int fd, char* buffer, int length, bool line_mode, int* count) {
    int st = kNotMine;
    for_each_hook(ctx, "+read", [&](const BuiltinRecord* rec) {
        if (line_mode && rec->min_in == 0) {
            *count = 0;
            if (length <= 0) return false;
            st = read_line_bytewise(ctx, rec, fd, buffer, length, count);
        } else {
            st = call_read_hook(ctx, rec, fd, buffer, length, count);
        }
        return st != kNotMine;
    });
    if (st == kNotMine && fd == 0) return kEndOfFile;
    return st;
}

int32_t io_reserve_fds(EngineContext* ctx, int n) {
    const int32_t first = ctx->io.redirect.next_fd;
    const int64_t next = int64_t(first) + std::max(n, 0);
    ctx->io.redirect.next_fd = int32_t(std::min<int64_t>(next, INT32_MAX));
    return first;
}

int io_close(EngineContext* ctx, int fd) {
    int st = kNotMine;
    for_each_hook(ctx, "+fclose", [&](const BuiltinRecord* rec) {
        st = call_fclose_hook(ctx, rec, fd);
        if (st == kNotMine) return false;
        return st != 0 || fd != -1;
    });
    return st;
}

int io_probe_descriptor(EngineContext* ctx, int fd) {
    const RedirectTable& r = ctx->io.redirect;
    if (is_std_out(fd) && r.target[fd] != fd && !r.copy[fd]) fd = r.target[fd];
    if (is_std_out(fd) || fd == kCaptureFd) return 0;
    return write_hooks(ctx, fd, [](const BuiltinRecord*, int* n) {
        *n = 0;
        return "";
    });
}

void hook_line_ending(EngineContext* ctx, char out[3]) {
    const char* end = "\n";
    for_each_hook(ctx, "+write", [&](const BuiltinRecord* rec) {
        int st = call_write_hook(ctx, rec, 1, "", 0);
        if (st == 0) end = line_end_of_style(rec->min_in);
        return st != kNotMine;
    });
    std::strcpy(out, end);
}

namespace {

// The bytes of n units narrowed to their low bytes, line feeds as `end`.
// Reads never fall behind the writes, so dst may hold src itself.
bool narrow_units(int* pos, char* dst, const uint16_t* src, int n, int size, const char* end) {
    const int end_len = int(std::strlen(end));
    for (int i = 0; i < n; ++i) {
        uint16_t u;
        std::memcpy(&u, src + i, 2);
        const int len = u == '\n' ? end_len : 1;
        if (int64_t(*pos) + len + 1 > size) return false;
        if (u == '\n') {
            std::memcpy(dst + *pos, end, size_t(end_len));
        } else {
            dst[*pos] = char(u & 0xff);
        }
        *pos += len;
    }
    return true;
}

// The bytes of n units through the host's converter, which never writes at
// or past `limit` (a byte index into dst). limit_at(i) gives the limit while
// unit i is the first unread one; the conversion stops when fewer than 5
// bytes of room remain.
template <class Limit>
bool convert_units(EngineContext* ctx, int* pos, char* dst, const uint16_t* src, int n,
                   const char* end, Limit limit_at) {
    const int end_len = int(std::strlen(end));
    auto* out = reinterpret_cast<uint8_t*>(dst);
    int i = 0;
    while (i < n) {
        const int limit = limit_at(i);
        if (int64_t(*pos) + 5 > limit) return false;
        uint16_t u;
        std::memcpy(&u, src + i, 2);
        if (u == '\n') {
            std::memcpy(dst + *pos, end, size_t(end_len));
            *pos += end_len;
            i += 1;
            continue;
        }
        int run = 0;
        while (i + run < n) {
            std::memcpy(&u, src + i + run, 2);
            if (u == '\n') break;
            ++run;
        }
        const int consumed = ctx->charset_encode_fn(pos, out, src + i, run, limit - 1);
        if (consumed <= 0 || consumed > run) return false;
        i += consumed;
    }
    return true;
}

} // namespace

bool text16_to_output_bytes(int* count, char* dst, EngineContext* ctx, int newline_style,
                            const uint16_t* src16, int n, int size) {
    *count = 0;
    if (size < 1) return false;
    if (n < 0) n = 0;
    const char* end = line_end_of_style(newline_style);
    int pos = 0;
    bool whole;
    if (ctx->charset_encode_fn == nullptr) {
        whole = narrow_units(&pos, dst, src16, std::min(n, size - 1), size, end) && n <= size - 1;
    } else if (static_cast<const void*>(dst) != static_cast<const void*>(src16)) {
        whole = convert_units(ctx, &pos, dst, src16, n, end, [&](int) { return size; });
    } else {
        // In place: the text moves to the upper end of the buffer first, and
        // the bytes written must stay 5 bytes below the unread units.
        whole = int64_t(2) * n + 5 < size;
        if (!whole) n = std::max(size / 2 - 5, 0);
        const int moved_at = (size - 2 * n) & ~1;
        std::memmove(dst + moved_at, src16, size_t(n) * 2);
        auto* moved = reinterpret_cast<const uint16_t*>(dst + moved_at);
        whole =
            convert_units(ctx, &pos, dst, moved, n, end, [&](int i) { return moved_at + 2 * i; }) &&
            whole;
    }
    dst[pos] = 0;
    *count = pos;
    return whole;
}
