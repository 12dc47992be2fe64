// The dump's text sink, and the writing of 16-bit text to descriptors.
#include "engine/corefun/dump_writer.h"

#include "engine/core/context_fields.h"
#include "engine/core/numfmt.h"
#include "engine/core/utf8.h"
#include "engine/corefun/dump.h"

// Sends the pending units to the descriptor and empties the buffer even when the write fails; in
// dry and buffer mode it does nothing.
int DumpWriter::flush() {
    if (dry || fd < 0 || pos == 0) return 0;
    const int st = io_write_wide(ctx, fd, buf, pos);
    pos = 0;
    return st;
}

int DumpWriter::room(int n) {
    // A dry run stores nothing, so pos stays 0 and any length fits.
    if (dry) {
        pos = 0;
        return 0;
    }
    if (cap - pos >= n) return 0;
    // Buffer mode has nowhere to spill, so a full buffer is an error rather than a flush.
    if (fd < 0) return ST_DATA_OVERFLOW;
    return flush();
}

int DumpWriter::put(uint16_t u) {
    if (int st = room(1)) return st;
    if (!dry) buf[pos++] = u;
    // The column advances in dry runs too.
    ++column;
    return 0;
}

int DumpWriter::ascii(const char* text, int n) {
    if (int st = room(n)) return st;
    if (!dry)
        for (int i = 0; i < n; ++i)
            buf[pos++] = uint8_t(text[i]);
    column += n;
    return 0;
}

int DumpWriter::ascii(const char* text) {
    int n = 0;
    while (text[n] != 0)
        ++n;
    return ascii(text, n);
}

int DumpWriter::number(int64_t n) {
    char text[32];
    int len = 0;
    format_int64_decimal(text, &len, uint64_t(n), false, {}, 1, int(sizeof text));
    return ascii(text, len);
}

int DumpWriter::newline() {
    column = 0;
    if (dry) return 0;
    if (fd < 0) {
        if (int st = room(1)) return st;
        buf[pos++] = '\n';
        return 0;
    }
    // Pending units go out first so the line end follows them on the descriptor.
    if (int st = flush()) return st;
    return io_write_newline(ctx, fd);
}

int DumpWriter::separator() {
    if (compact) return ascii(", ");
    if (int st = put(',')) return st;
    return line_break();
}

int DumpWriter::row_end() {
    return compact ? ascii("; ") : line_break();
}

int DumpWriter::line_break() {
    if (int st = newline()) return st;
    // The break is polled only when really writing to a descriptor.
    if (fd >= 0 && !dry && poll_break(ctx)) return ST_HALTED;
    return 0;
}

int io_write_wide(EngineContext* ctx, int fd, const uint16_t* text, int n) {
    CharsetEncodeFn encode = ctx->charset_encode_fn ? ctx->charset_encode_fn : utf8_encode_chars;
    uint8_t chunk[256];
    int used = 0;
    for (int i = 0; i < n;) {
        const int taken = encode(&used, chunk, text + i, n - i, int(sizeof chunk));
        if (taken > 0) {
            i += taken;
            continue;
        }
        // A full chunk goes out; an encoder that takes nothing from an
        // empty chunk would never progress.
        if (used == 0) break;
        // The encoder took nothing because the chunk is full, so it is written and the same units
        // are retried into an empty chunk.
        if (int st = io_write(ctx, fd, reinterpret_cast<const char*>(chunk), used)) return st;
        used = 0;
    }
    return used > 0 ? io_write(ctx, fd, reinterpret_cast<const char*>(chunk), used) : 0;
}

void text16_append_ascii(uint16_t* buffer, int32_t capacity, int32_t* position, const char* text) {
    // Text past the capacity is dropped without an error.
    for (; *text != 0 && *position < capacity; ++text)
        buffer[(*position)++] = uint8_t(*text);
}

void text16_widen_in_place(uint16_t* buffer, int32_t* position, int32_t n) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer + *position);
    // Going from the last byte down is safe: unit i covers bytes 2i and 2i+1, which are already
    // read. For n = 3, unit 2 fills bytes 4–5, then unit 1 fills 2–3, then unit 0 fills 0–1.
    for (int32_t i = n - 1; i >= 0; --i)
        buffer[*position + i] = bytes[i];
    *position += n;
}
