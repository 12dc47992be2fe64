// The table of open embedded files and its stream hooks.
//
// The table lies outside the block: entries hold positions counted from
// their instance's header record, which survive moves of the block. The
// data is in memory whole, so text mode reads a CR LF pair as one line end
// by looking at the next byte, wherever the reads happen to split.
#include "runtime/block/embedded_files.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"

namespace {

constexpr int kSkipPiece = 16;

struct EmbeddedFile {
    bool in_use;
    bool base64;
    bool data_end;      // the last base64 group was short
    int32_t owner;      // the instance that opened it
    int32_t data_start; // words from the owner's header record
    int32_t read_position;
    int32_t data_length;
    uint8_t decoded[3];
    int32_t decoded_count; // bytes of decoded not yet delivered, from its end
    int32_t delivered;
};

EmbeddedFile g_files[kEmbeddedFileCount];
int32_t g_first_fd = -1;

EmbeddedFile* entry_of(int fd) {
    if (g_first_fd < 0 || fd < g_first_fd ||
        int64_t(fd) >= int64_t(g_first_fd) + kEmbeddedFileCount)
        return nullptr;
    EmbeddedFile* f = &g_files[fd - g_first_fd];
    return f->in_use ? f : nullptr;
}

const BuiltinEnvironment* host_of(uintptr_t data) {
    return reinterpret_cast<const BuiltinEnvironment*>(data);
}

// The entry of fd when the running code's instance opened it.
EmbeddedFile* own_entry(int fd, uintptr_t data) {
    EmbeddedFile* f = entry_of(fd);
    const BuiltinEnvironment* host = host_of(data);
    if (f == nullptr || host == nullptr || host->block == nullptr) return nullptr;
    return f->owner == host->instance_id ? f : nullptr;
}

// The stored bytes of an entry, checked against the records in use.
int entry_bytes(const EmbeddedFile* f, uintptr_t data, const char** bytes) {
    InstanceBlockHeader* block = host_of(data)->block;
    int32_t header;
    if (int st = find_instance_header(block, f->owner, &header)) return st;
    const int64_t start = int64_t(header) + f->data_start;
    if (start + (int64_t(f->data_length) + 3) / 4 > block->record_fill) return ST_IO_ERROR;
    *bytes = reinterpret_cast<const char*>(record_words(block) + start);
    return 0;
}

int read_text(EmbeddedFile* f, const char* data, char* dst, int m, int* count) {
    int k = 0;
    while (k < m && f->read_position < f->data_length) {
        char c = data[f->read_position++];
        if (c == '\r') {
            c = '\n';
            if (f->read_position < f->data_length && data[f->read_position] == '\n')
                ++f->read_position;
        }
        dst[k++] = c;
    }
    *count = k;
    return 0;
}

int read_base64(EmbeddedFile* f, const char* data, char* dst, int m, int* count) {
    int k = 0;
    while (k < m) {
        if (f->decoded_count > 0) {
            dst[k++] = char(f->decoded[3 - f->decoded_count]);
            f->decoded_count -= 1;
            continue;
        }
        if (f->data_end || f->read_position >= f->data_length) break;
        int64_t pos = f->read_position;
        uint8_t out[3];
        int n = 0;
        if (!base64_decode_quantum(&pos, data, f->data_length, out, &n)) f->data_end = true;
        f->read_position = int32_t(pos);
        // Kept at the end of `decoded`, so that the count says where to go on.
        std::memcpy(f->decoded + 3 - n, out, size_t(n));
        f->decoded_count = n;
    }
    *count = k;
    return 0;
}

int read_entry(EmbeddedFile* f, uintptr_t data, char* dst, int m, int* count) {
    *count = 0;
    if (m <= 0) return 0;
    const bool waiting = f->read_position < f->data_length || (f->base64 && f->decoded_count > 0);
    if (waiting) {
        const char* bytes = nullptr;
        if (int st = entry_bytes(f, data, &bytes)) return st;
        if (f->base64)
            read_base64(f, bytes, dst, m, count);
        else
            read_text(f, bytes, dst, m, count);
    }
    if (*count == 0) return ST_END_OF_FILE;
    f->delivered += *count;
    return 0;
}

void restart(EmbeddedFile* f) {
    f->read_position = 0;
    f->decoded_count = 0;
    f->delivered = 0;
    f->data_end = false;
}

// Reads and drops n bytes (n <= 0: none): the status of the last read.
int skip(EmbeddedFile* f, uintptr_t data, int64_t n) {
    char scratch[kSkipPiece];
    int st = 0;
    while (n > 0) {
        int got = 0;
        st = read_entry(f, data, scratch, n < kSkipPiece ? int(n) : kSkipPiece, &got);
        if (st != 0) return st;
        n -= got;
    }
    return st;
}

// A position moved by an offset of the program's: the data lies in the
// block, so an offset past 2^32 either way lands beyond any end, and the
// sum is taken without overflow.
int64_t moved(int64_t at, int64_t offset) {
    constexpr int64_t kFar = int64_t(1) << 32;
    return at + (offset < -kFar ? -kFar : offset > kFar ? kFar : offset);
}

int control_base64(EmbeddedFile* f, uintptr_t data, int request, int64_t* value) {
    switch (request) {
    case IOC_SEEK_FROM_START:
        restart(f);
        return skip(f, data, *value);
    case IOC_SEEK_FROM_CURRENT: {
        // Backwards means from the beginning again.
        const int64_t target = moved(f->delivered, *value);
        if (*value >= 0) return skip(f, data, *value);
        restart(f);
        return skip(f, data, target);
    }
    case IOC_SEEK_FROM_END: {
        int st = skip(f, data, INT32_MAX);
        if (st != 0 && st != ST_END_OF_FILE) return st;
        const int64_t length = f->delivered;
        restart(f);
        return skip(f, data, moved(length, *value));
    }
    case IOC_TELL:
        *value = f->delivered;
        return 0;
    default:
        return ST_ILLEGAL;
    }
}

int32_t clamp_position(int64_t at) {
    return at < 0 ? 0 : at > INT32_MAX ? INT32_MAX : int32_t(at);
}

int control_text(EmbeddedFile* f, int request, int64_t* value) {
    switch (request) {
    case IOC_SEEK_FROM_START:
        f->read_position = clamp_position(*value);
        return 0;
    case IOC_SEEK_FROM_CURRENT:
        f->read_position = clamp_position(moved(f->read_position, *value));
        return 0;
    case IOC_SEEK_FROM_END:
        f->read_position = clamp_position(moved(f->data_length, *value));
        return 0;
    case IOC_TELL:
        *value = f->read_position;
        return 0;
    default:
        return 0;
    }
}

// The position of the data of embedded file `name` of an instance, in words
// from its header record, with its length; 300 when there is none.
int find_embedded_file(InstanceBlockHeader* block, int32_t id, const char* name, int32_t n,
                       int32_t* start, int32_t* length) {
    int32_t header;
    if (int st = find_instance_header(block, id, &header)) return st;
    const int32_t* w = record_words(block);
    for (int32_t p = -1; find_record(block, id, &p, kEmbeddedKind) == 0;) {
        const int64_t end = int64_t(p) + w[p + 1];
        if (w[p + 1] < 4 || w[p + 2] != n) continue;
        const int64_t length_at = int64_t(p) + 3 + (int64_t(n) + 4) / 4;
        if (length_at >= end || std::memcmp(w + p + 3, name, size_t(n)) != 0) continue;
        const int32_t m = w[length_at];
        // The stored length must lie within the record.
        if (m < 0 || length_at + 1 + (int64_t(m) + 3) / 4 > end) continue;
        *start = int32_t(length_at + 1 - header);
        *length = m;
        return 0;
    }
    return ST_NOT_HERE;
}

} // namespace

void embedded_files_reset() {
    for (EmbeddedFile& f : g_files)
        f = EmbeddedFile{};
    g_first_fd = -1;
}

int builtin_efopen(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (g_first_fd < 0) g_first_fd = io_reserve_fds(ctx, 1024);
    bool base64 = false;
    if (nargin == 2) {
        char mode[8];
        int32_t n = 0;
        const int st = arg_get_string8_copy(ctx, 0, mode, sizeof mode, &n);
        if (st != 0 && st != ST_TOO_LARGE) return as_overload(st);
        const bool text = st == 0 && n == 4 && std::memcmp(mode, "text", 4) == 0;
        base64 = st == 0 && n == 6 && std::memcmp(mode, "base64", 6) == 0;
        if (!text && !base64) return ST_UNKNOWN_OPTION;
    }
    char* name = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string8(ctx, nargin - 1, &name, &n)) return as_overload(st);
    const BuiltinEnvironment* host = host_of(selector);
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = host->block;
    const int32_t id = host->instance_id;
    if (find_instance_header(block, id, nullptr) != 0) return ST_BAD_CONTEXT;
    int32_t start = 0, length = 0;
    if (int st = find_embedded_file(block, id, name, n, &start, &length)) return st;
    int k = 0;
    while (k < kEmbeddedFileCount && g_files[k].in_use)
        ++k;
    if (k == kEmbeddedFileCount) return ST_TOO_MANY_OPEN_FILES;
    EmbeddedFile& f = g_files[k];
    f = EmbeddedFile{};
    f.in_use = true;
    f.base64 = base64;
    f.owner = id;
    f.data_start = start;
    f.data_length = length;
    if (int st = push_real(ctx, double(g_first_fd) + k)) {
        f.in_use = false;
        return st;
    }
    return stack_drop_below(ctx, 1, nargin);
}

int embedded_write(EngineContext*, int fd, const char*, int, uintptr_t data) {
    return own_entry(fd, data) != nullptr ? ST_IO_ERROR : ST_NOT_MY_DESCRIPTOR;
}

int embedded_read(EngineContext*, int fd, char* buffer, int length, int* count, uintptr_t data) {
    EmbeddedFile* f = own_entry(fd, data);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    return read_entry(f, data, buffer, length, count);
}

int embedded_close(EngineContext*, int fd, uintptr_t data) {
    if (fd == -1) {
        for (EmbeddedFile& f : g_files)
            f.in_use = false;
        return 0;
    }
    EmbeddedFile* f = own_entry(fd, data);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    f->in_use = false;
    return 0;
}

int embedded_control(EngineContext*, int fd, int request, int64_t* value, uintptr_t data) {
    EmbeddedFile* f = own_entry(fd, data);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    switch (request) {
    case IOC_END_OF_FILE:
        // Decoded bytes still wait; a short group ended the base64 data.
        *value = f->decoded_count == 0 &&
                         (f->read_position >= f->data_length || (f->base64 && f->data_end))
                     ? 1
                     : 0;
        return 0;
    case IOC_FLUSH:
        return 0;
    case IOC_BYTES_AVAILABLE:
        return ST_NOT_SUPPORTED;
    default:
        return f->base64 ? control_base64(f, data, request, value)
                         : control_text(f, request, value);
    }
}
