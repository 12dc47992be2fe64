// The file back-end: 32 process-wide slots, descriptors base + slot.
//
// Each slot has one buffer that serves either reads or writes: a write first
// gives back the bytes read ahead (seeking back over them), a read first
// writes what waits. Positions are 64-bit, as is the value word of the
// controls. Text mode reads and writes LF for LF, CR and CR LF alike.
#include "system/fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/builtin.h"
#include "engine/core/utf8.h"
#include "engine/textio/charsets.h"

namespace {

// Number of files open at once. The descriptors handed out run from g_base to g_base + 31, and
// fopen answers ST_TOO_MANY_OPEN_FILES when every slot holds one.
constexpr int kSlots = 32;
// 64 KiB, the size of each slot's buffer, which is allocated when fopen fills the slot. A write of
// at least this size, or a binary read with at least this much still wanted, skips the buffer.
constexpr size_t kBufferBytes = size_t(64) << 10;

// One open file. fd -1 marks a free slot, and resetting the slot with FileSlot{} both releases the
// buffer and marks the slot free.
struct FileSlot {
    int fd = -1;
    bool text = false;
    // True when the last byte a text read or write handled was a CR, so that an LF coming next,
    // even in a later call, is folded into the same line end.
    bool pending_cr = false;
    // False for mode 'r', and fileio_write then refuses with ST_IO_ERROR.
    bool writable = false;
    std::unique_ptr<char[]> buffer;
    size_t read_at = 0; // the unread bytes of the buffer: [read_at, read_end)
    size_t read_end = 0;
    size_t write_len = 0; // bytes waiting to be written
};

// Shared by the whole process, not held per engine context. fileio_reset closes them all.
FileSlot g_slots[kSlots];
// Stays -1 until the first fopen that finds a free slot reserves 1024 descriptors through
// io_reserve_fds. fileio_reset sets it back to -1.
int32_t g_base = -1;

// Maps an engine descriptor to its slot, or gives null when fd lies outside [g_base, g_base + 32)
// or the slot is free. The upper bound is compared in 64 bits so that g_base + 32 cannot overflow.
// With g_base 1000, fd 1005 gives slot 5 and fd 1032 gives null.
FileSlot* slot_of(int fd) {
    if (g_base < 0 || fd < g_base || int64_t(fd) >= int64_t(g_base) + kSlots) return nullptr;
    FileSlot* s = &g_slots[fd - g_base];
    return s->fd >= 0 ? s : nullptr;
}

// Short writes continue; an interrupted call is made again.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// write_len is cleared before the write, so after a failure the waiting bytes are gone and the
// buffer is free for new use.
int flush_writes(FileSlot* s) {
    const size_t n = s->write_len;
    s->write_len = 0;
    return n == 0 || write_all(s->fd, s->buffer.get(), n) ? 0 : ST_IO_ERROR;
}

// Gives back the bytes read ahead, so that the file position is the slot's.
int drop_read_ahead(FileSlot* s) {
    // With 100 bytes read into the buffer and 30 consumed, ahead is 70 and the descriptor moves
    // back 70 bytes, to where the caller stands. The buffer is emptied either way.
    const size_t ahead = s->read_end - s->read_at;
    s->read_at = s->read_end = 0;
    if (ahead == 0) return 0;
    return ::lseek(s->fd, -off_t(ahead), SEEK_CUR) < 0 ? ST_IO_ERROR : 0;
}

// Appends n bytes behind those already waiting, flushing first when they would not fit. With 60000
// bytes waiting and n 10000, the total of 70000 exceeds 65536, so the 60000 are written and the
// 10000 copied. After that flush any n below the buffer size fits; a larger n is written straight
// out, and order is kept because the earlier bytes have already gone.
int raw_write(FileSlot* s, const char* p, size_t n) {
    if (int st = drop_read_ahead(s)) return st;
    if (s->write_len + n > kBufferBytes) {
        if (int st = flush_writes(s)) return st;
    }
    if (n >= kBufferBytes) return write_all(s->fd, p, n) ? 0 : ST_IO_ERROR;
    std::memcpy(s->buffer.get() + s->write_len, p, n);
    s->write_len += n;
    return 0;
}

// Returns what read returns and retries only on EINTR: 0 at the end of the file, negative on any
// other error.
ssize_t read_some(int fd, char* p, size_t n) {
    for (;;) {
        const ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        return k;
    }
}

// Makes the buffer hold unread bytes: 0, 306 at the end, 303 on failure.
int fill(FileSlot* s) {
    // Unread bytes are kept as they are. Otherwise waiting writes go out first, so a read never
    // passes over unwritten data, and then up to 64 KiB are read.
    if (s->read_at < s->read_end) return 0;
    if (int st = flush_writes(s)) return st;
    const ssize_t k = read_some(s->fd, s->buffer.get(), kBufferBytes);
    if (k < 0) return ST_IO_ERROR;
    s->read_at = 0;
    s->read_end = size_t(k);
    return k == 0 ? ST_END_OF_FILE : 0;
}

// Serves the request in three stages: what the buffer holds, then direct reads while at least 64
// KiB remain, then refills for the tail. Reaching the end part-way returns 0 with the shorter
// count, and only a read that got nothing reports ST_END_OF_FILE. For 100000 bytes with an empty
// buffer, one direct read might bring 80000, and the remaining 20000 then come through fill.
int read_binary(FileSlot* s, char* dst, int length, int* count) {
    size_t got = 0;
    const size_t want = size_t(length);
    const size_t buffered = std::min(want, s->read_end - s->read_at);
    std::memcpy(dst, s->buffer.get() + s->read_at, buffered);
    s->read_at += buffered;
    got = buffered;
    // Waiting writes must reach the file before anything is read past the buffer.
    if (got < want) {
        if (int st = flush_writes(s)) return st;
    }
    // Large requests go straight to the destination.
    while (got < want && want - got >= kBufferBytes) {
        const ssize_t k = read_some(s->fd, dst + got, want - got);
        if (k < 0) return ST_IO_ERROR;
        if (k == 0) break;
        got += size_t(k);
    }
    while (got < want) {
        int st = fill(s);
        if (st == ST_END_OF_FILE) break;
        if (st) return st;
        const size_t n = std::min(want - got, s->read_end - s->read_at);
        std::memcpy(dst + got, s->buffer.get() + s->read_at, n);
        s->read_at += n;
        got += n;
    }
    *count = int(got);
    return got == 0 && want > 0 ? ST_END_OF_FILE : 0;
}

// Reads one byte at a time through the buffer, turning CR into LF and dropping an LF that directly
// follows a CR, so "a\r\nb\rc\n" gives "a\nb\nc\n". Through pending_cr, a CR that ends one call
// and an LF that starts the next give a single LF.
int read_text(FileSlot* s, char* dst, int length, int* count) {
    int got = 0;
    while (got < length) {
        int st = fill(s);
        if (st == ST_END_OF_FILE) break;
        if (st) return st;
        const char c = s->buffer[s->read_at++];
        if (c == '\n' && s->pending_cr) {
            s->pending_cr = false;
            continue;
        }
        s->pending_cr = c == '\r';
        dst[got++] = c == '\r' ? '\n' : c;
    }
    *count = got;
    return got == 0 && length > 0 ? ST_END_OF_FILE : 0;
}

// Copies runs that hold no CR or LF unchanged and writes one LF for each CR, LF or CR LF. Across
// calls, "x\r" followed by "\ny" writes "x\n" and then "y". Any run of other bytes clears
// pending_cr, so CR, "a", LF gives two line ends.
int write_text(FileSlot* s, const char* bytes, int length) {
    int i = 0;
    while (i < length) {
        int run = i;
        while (run < length && bytes[run] != '\r' && bytes[run] != '\n')
            ++run;
        if (run > i) {
            if (int st = raw_write(s, bytes + i, size_t(run - i))) return st;
            s->pending_cr = false;
        }
        if (run == length) break;
        const bool lf_of_crlf = bytes[run] == '\n' && s->pending_cr;
        s->pending_cr = bytes[run] == '\r';
        if (!lf_of_crlf) {
            if (int st = raw_write(s, "\n", 1)) return st;
        }
        i = run + 1;
    }
    return 0;
}

// The position the caller sees: the descriptor's offset, minus the unread read-ahead, plus the
// bytes still waiting. With the descriptor at 200 and 50 bytes unread, it is 150. A failed lseek
// yields -1.
int64_t slot_position(FileSlot* s) {
    const off_t at = ::lseek(s->fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    return int64_t(at) - int64_t(s->read_end - s->read_at) + int64_t(s->write_len);
}

// A flush error takes precedence over a close error, and the slot is freed even when either one
// fails.
int close_slot(FileSlot* s) {
    int st = flush_writes(s);
    if (::close(s->fd) != 0 && st == 0) st = ST_IO_ERROR;
    *s = FileSlot{};
    return st;
}

// A length of 0 or less writes nothing and succeeds, but only after the ownership and mode checks.
int fileio_write(EngineContext*, int fd, const char* bytes, int length, uintptr_t) {
    FileSlot* s = slot_of(fd);
    if (s == nullptr) return ST_NOT_MY_DESCRIPTOR;
    if (!s->writable) return ST_IO_ERROR;
    if (length <= 0) return 0;
    return s->text ? write_text(s, bytes, length) : raw_write(s, bytes, size_t(length));
}

// count is set to 0 for any owned descriptor before reading, so a zero-length request reports 0
// bytes.
int fileio_read(EngineContext*, int fd, char* buffer, int length, int* count, uintptr_t) {
    FileSlot* s = slot_of(fd);
    if (s == nullptr) return ST_NOT_MY_DESCRIPTOR;
    *count = 0;
    if (length <= 0) return 0;
    return s->text ? read_text(s, buffer, length, count) : read_binary(s, buffer, length, count);
}

// fd -1 closes every open slot, carrying on past failures and returning the first one.
int fileio_close(EngineContext*, int fd, uintptr_t) {
    if (fd == -1) {
        int st = 0;
        for (FileSlot& s : g_slots) {
            if (s.fd < 0) continue;
            if (int c = close_slot(&s); c && st == 0) st = c;
        }
        return st;
    }
    FileSlot* s = slot_of(fd);
    return s == nullptr ? ST_NOT_MY_DESCRIPTOR : close_slot(s);
}

// Turns the -1 from slot_position into ST_IO_ERROR.
int put_position(int64_t at, int64_t* value) {
    if (at < 0) return ST_IO_ERROR;
    *value = at;
    return 0;
}

// Seeks flush and drop the read-ahead first, so a relative seek starts from the caller's position.
// They also clear pending_cr, since a CR before the seek must not absorb an LF after it. For a
// regular file of 1000 bytes at position 1200, end of file reports 1 and bytes available 0. Pipes
// and devices report not at end and answer ST_NOT_SUPPORTED for bytes available. Unknown requests
// give ST_ILLEGAL.
int fileio_control(EngineContext*, int fd, int request, int64_t* value, uintptr_t) {
    FileSlot* s = slot_of(fd);
    if (s == nullptr) return ST_NOT_MY_DESCRIPTOR;
    switch (request) {
    case IOC_SEEK_FROM_START:
    case IOC_SEEK_FROM_CURRENT:
    case IOC_SEEK_FROM_END: {
        if (int st = flush_writes(s)) return st;
        if (int st = drop_read_ahead(s)) return st;
        const int whence = request == IOC_SEEK_FROM_START     ? SEEK_SET
                           : request == IOC_SEEK_FROM_CURRENT ? SEEK_CUR
                                                              : SEEK_END;
        s->pending_cr = false;
        return ::lseek(s->fd, off_t(*value), whence) < 0 ? ST_IO_ERROR : 0;
    }
    case IOC_TELL:
        if (int st = flush_writes(s)) return st;
        return put_position(slot_position(s), value);
    case IOC_FLUSH:
        return flush_writes(s);
    case IOC_END_OF_FILE:
    case IOC_BYTES_AVAILABLE: {
        if (int st = flush_writes(s)) return st;
        struct stat info;
        if (::fstat(s->fd, &info) != 0) return ST_IO_ERROR;
        if (!S_ISREG(info.st_mode)) {
            if (request == IOC_BYTES_AVAILABLE) return ST_NOT_SUPPORTED;
            *value = 0;
            return 0;
        }
        const int64_t at = slot_position(s);
        if (at < 0) return ST_IO_ERROR;
        const int64_t left = int64_t(info.st_size) - at;
        if (request == IOC_END_OF_FILE) {
            *value = left <= 0 ? 1 : 0;
            return 0;
        }
        return put_position(left < 0 ? 0 : left, value);
    }
    default:
        return ST_ILLEGAL;
    }
}

// data is the word held by the "+readlib" record below, the address of readlib_file_or_url,
// converted back to SourceOpenFn for expand_search_path. aux, when given, is set to 1.
int readlib_hook(EngineContext*, const char* name, const char* extension, const char* directory,
                 char* buffer, int size, int* count, int offset, int* aux, uint8_t* is_url,
                 uintptr_t data) {
    *count = 0;
    if (aux) *aux = 1;
    return expand_search_path(";", '/', name, extension, reinterpret_cast<SourceOpenFn>(data),
                              directory, buffer, size, count, offset, is_url);
}

// Opens path for a mode letter; -1 when the system refuses it.
int open_file(const std::string& path, char mode) {
    // 'r' opens read-only. 'a' opens read-write without O_CREAT, so a missing file fails, and then
    // moves to the end. 'w' opens read-write, creating the file with 0666 less the umask.
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int flags = O_CLOEXEC | (mode == 'r'   ? O_RDONLY
                                   : mode == 'a' ? O_RDWR
                                                 : O_RDWR | O_CREAT);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    struct stat info;
    // Reading may share a file, writing may not; a lock held elsewhere is a
    // refusal, not a wait. Devices are shared as they are.
    const int lock = (mode == 'r' ? LOCK_SH : LOCK_EX) | LOCK_NB;
    bool ok = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) &&
              (!S_ISREG(info.st_mode) || ::flock(fd, lock) == 0);
    // Emptied only once locked, and only what can be emptied.
    if (ok && mode == 'w' && S_ISREG(info.st_mode)) ok = ::ftruncate(fd, 0) == 0;
    if (ok && mode == 'a') ok = ::lseek(fd, 0, SEEK_END) >= 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Closes every open slot, ignoring errors, and forgets the reserved range so that the next fopen
// reserves again.
void fileio_reset() {
    for (FileSlot& s : g_slots)
        if (s.fd >= 0) close_slot(&s);
    g_base = -1;
}

// With two arguments the first is the mode and the last is the path. The mode's first unit must be
// r, a or w: an empty mode keeps 'r', and a non-ASCII unit becomes 0 and is refused. A second unit
// 't' selects text mode. An empty path, a failed conversion or a refused open returns -1.
// Otherwise the result is g_base plus the slot, for example 2003 for slot 3 with g_base 2000.
int builtin_fopen(EngineContext* ctx, int nargin, int, uintptr_t) {
    char mode = 'r';
    bool text = false;
    if (nargin == 2) {
        uint16_t* m;
        int32_t n;
        if (int st = arg_get_string16(ctx, 0, &m, &n)) return st;
        if (n > 0) mode = char(m[0] < 128 ? m[0] : 0);
        if (mode != 'r' && mode != 'a' && mode != 'w') return ST_UNKNOWN_OPTION;
        text = n > 1 && m[1] == 't';
    }
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, nargin - 1, &units, &n)) return st;
    // Room for 4 UTF-8 bytes per UTF-16 unit plus a terminator.
    std::string path(size_t(n) * 4 + 1, '\0');
    double result = -1;
    const int length = utf16_to_utf8_file_name(units, n, reinterpret_cast<uint8_t*>(path.data()));
    if (n > 0 && length >= 0) {
        path.resize(size_t(length));
        int k = 0;
        while (k < kSlots && g_slots[k].fd >= 0)
            ++k;
        // Checked before the range is reserved, so a full table reserves nothing.
        if (k == kSlots) return ST_TOO_MANY_OPEN_FILES;
        if (g_base < 0) g_base = io_reserve_fds(ctx, 1024);
        const int fd = open_file(path, mode);
        if (fd >= 0) {
            FileSlot& s = g_slots[k];
            s.fd = fd;
            s.text = text;
            s.writable = mode != 'r';
            s.buffer.reset(new char[kBufferBytes]);
            result = double(g_base) + k;
        }
    }
    if (int st = push_real(ctx, result)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// The "+readlib" record's second field carries the address of readlib_file_or_url, which reaches
// readlib_hook as data. The empty record ends the table.
const BuiltinRecord kFileioLibraryTable[] = {
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {nullptr, 0, 0, "=fileio", 0, 0, 0, 0},
    {handler_address(builtin_fopen), 0, 0, "fopen", 1, 2, 1, 1},
    {handler_address(fileio_read), 0, 0, "+read", 0, 0, 0, 0},
    {handler_address(fileio_write), 0, 0, "+write", NEWLINE_LF, 0, 0, 0},
    {handler_address(fileio_close), 0, 0, "+fclose", 0, 0, 0, 0},
    {handler_address(fileio_control), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {handler_address(readlib_hook), reinterpret_cast<uintptr_t>(&readlib_file_or_url), 0,
     "+readlib", 0, 0, 0, 0},
    {handler_address(convert_charset_hook), 0, 0, "+convertcharset", 0, 0, 0, 0},
    BuiltinRecord{},
};
