// fclose, frewind, fseek, ftell, feof, fionread and redirect: requests to
// the back-end that owns a descriptor, and the redirection of standard
// output and standard error.
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/stream.h"
#include "engine/textio/files.h"

namespace {

// An integer-valued scalar descriptor, popped.
int pop_descriptor(EngineContext* ctx, int32_t* fd) {
    // Reads the descriptor from the top of the stack (position 0) and pops it; a failed read comes
    // back as the status that as_overload makes of it.
    return as_overload(pop_int_scalar(ctx, false, fd));
}

} // namespace

// The back-end is asked for the count directly, and any answer other than ST_NOT_SUPPORTED,
// success or failure, is final.
int io_bytes_available(EngineContext* ctx, int fd, int64_t* n) {
    int st = io_control(ctx, fd, IOC_BYTES_AVAILABLE, 0, n, nullptr);
    if (st != ST_NOT_SUPPORTED) return st;
    int64_t at = 0, end = 0;
    // Fallback by seeking: remember the position, seek to the end, tell the end, then seek back.
    // For example, at 100 in a 250-byte stream, n is 250 - 100 = 150.
    if ((st = io_control(ctx, fd, IOC_TELL, 0, &at, nullptr))) return st;
    if ((st = io_control(ctx, fd, IOC_SEEK_FROM_END, 0, nullptr, nullptr))) return st;
    if ((st = io_control(ctx, fd, IOC_TELL, 0, &end, nullptr))) return st;
    if ((st = io_control(ctx, fd, IOC_SEEK_FROM_START, at, nullptr, nullptr))) return st;
    *n = end - at;
    return 0;
}

int core_fclose(EngineContext* ctx) {
    if (value_is_char(ctx, 0)) {
        char word[4];
        int32_t n = 0;
        // The 4-byte buffer fits "all". A text too long for it gives ST_TOO_LARGE, which is
        // reported as ST_UNKNOWN_OPTION like any other word.
        const int st = arg_get_string8_copy(ctx, 0, word, sizeof word, &n);
        // Compared exactly: "ALL" is no option.
        if (st == ST_TOO_LARGE || (st == 0 && (n != 3 || std::memcmp(word, "all", 3) != 0)))
            return ST_UNKNOWN_OPTION;
        // Other failures of the copy pass through unchanged.
        if (st) return st;
        // The word is popped before io_close is given -1, so no argument stays on the stack.
        pop_top(ctx);
        return io_close(ctx, -1);
    }
    int32_t fd;
    if (int st = pop_descriptor(ctx, &fd)) return st;
    return io_close(ctx, fd);
}

int core_frewind(EngineContext* ctx) {
    int32_t fd;
    if (int st = pop_descriptor(ctx, &fd)) return st;
    // Pending output is flushed before the position goes back to zero; a failed flush stops the
    // rewind.
    if (int st = io_control(ctx, fd, IOC_FLUSH, 0, nullptr, nullptr)) return st;
    return io_control(ctx, fd, IOC_SEEK_FROM_START, 0, nullptr, nullptr);
}

int core_fseek(EngineContext* ctx, int nargin, int nargout) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    int32_t fd;
    int64_t offset;
    // Inputs lie bottom-up: the descriptor at nargin-1, the offset above it, and the origin, when
    // given, on top at 0.
    if (int st = as_overload(arg_get_int_scalar(ctx, nargin - 1, false, &fd))) return st;
    if (int st = as_overload(arg_get_int64_scalar(ctx, nargin - 2, &offset))) return st;
    int request = IOC_SEEK_FROM_START;
    if (nargin == 3) {
        uint16_t* units;
        int32_t n;
        if (int st = as_overload(arg_get_string16(ctx, 0, &units, &n))) return st;
        // Only the first unit counts, so any text starting with b, c or e picks the origin. Empty
        // text gives 0 and is rejected.
        const uint16_t first = n > 0 ? units[0] : 0;
        if (first == 'b')
            request = IOC_SEEK_FROM_START;
        else if (first == 'c')
            request = IOC_SEEK_FROM_CURRENT;
        else if (first == 'e')
            request = IOC_SEEK_FROM_END;
        else
            return ST_UNKNOWN_OPTION;
    }
    int st = io_control(ctx, fd, request, offset, nullptr, nullptr);
    // An I/O error becomes the result -1 when a result is asked for. Any other failure, or an I/O
    // error with no result asked for, is returned.
    if (st != 0 && !(st == ST_IO_ERROR && nargout >= 1)) return st;
    // A statement call that asks for nothing (0) leaves nothing; a displayed
    // one (-1) leaves the no-value result.
    if (nargout == 0) return stack_drop_below(ctx, 0, nargin);
    // The result is 0 on success or -1 on an I/O error, and it replaces the nargin inputs.
    if (int s = nargout >= 1 ? push_real(ctx, st ? -1.0 : 0.0) : push_null(ctx)) return s;
    return stack_drop_below(ctx, 1, nargin);
}

int core_ftell(EngineContext* ctx) {
    int32_t fd;
    if (int st = as_overload(arg_get_int_scalar(ctx, 0, false, &fd))) return st;
    int64_t at = 0;
    int st = io_control(ctx, fd, IOC_TELL, 0, &at, nullptr);
    if (st != 0 && st != ST_IO_ERROR) return st;
    // An I/O error gives -1 instead of the position; other failures return before anything is
    // pushed.
    if (int s = push_real(ctx, st ? -1.0 : double(at))) return s;
    return stack_drop_below(ctx, 1, 1);
}

int core_feof(EngineContext* ctx) {
    int32_t fd;
    if (int st = as_overload(arg_get_int_scalar(ctx, 0, false, &fd))) return st;
    bool at_end = false;
    // Any failure of the request returns before a logical is pushed.
    if (int st = io_control(ctx, fd, IOC_END_OF_FILE, 0, nullptr, &at_end)) return st;
    if (int st = push_bool(ctx, at_end)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_fionread(EngineContext* ctx, int nargin, int, uintptr_t) {
    // This builtin checks its own input count and returns the read status without as_overload.
    if (nargin != 1) return nargin < 1 ? ST_TOO_FEW_INPUTS : ST_TOO_MANY_INPUTS;
    int32_t fd;
    if (int st = arg_get_int_scalar(ctx, 0, false, &fd)) return st;
    int64_t n = 0;
    int st = io_bytes_available(ctx, fd, &n);
    if (st != 0 && st != ST_IO_ERROR) return st;
    // The result is the byte count, or -1 on an I/O error.
    if (int s = push_real(ctx, st ? -1.0 : double(n))) return s;
    return stack_drop_below(ctx, 1, 1);
}

namespace {

// Writes one line to descriptor 1, for example "stdout (fd=1) -> fd=2 copy". It is only called
// with fd 1 or 2.
void list_redirection(EngineContext* ctx, int fd) {
    const RedirectTable& r = ctx->io.redirect;
    io_write(ctx, 1, fd == 1 ? "stdout (fd=" : "stderr (fd=", -1);
    io_write_number(ctx, 1, fd);
    io_write(ctx, 1, ") -> fd=", -1);
    io_write_number(ctx, 1, r.target[fd]);
    if (r.copy[fd]) io_write(ctx, 1, " copy", -1);
    io_write_newline(ctx, 1);
}

// fd 0 pushes both streams, 1 and 2, as two rows; otherwise one row for fd. Each row's target and
// copy flag are written as a pair.
int push_redirection(EngineContext* ctx, int fd) {
    const RedirectTable& r = ctx->io.redirect;
    const int first = fd == 0 ? 1 : fd;
    const int last = fd == 0 ? 2 : fd;
    double* re;
    if (int st = push_matrix(ctx, last - first + 1, 2, &re, nullptr)) return st;
    for (int k = first; k <= last; ++k) {
        re[2 * (k - first)] = r.target[k];
        re[2 * (k - first) + 1] = r.copy[k] ? 1 : 0;
    }
    return 0;
}

} // namespace

int core_redirect(EngineContext* ctx, int nargin, int nargout) {
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    if (int st = args_check(ctx, nargin, "[ii*")) return st;
    bool copy = false;
    if (nargin == 3) {
        // The copy flag is the top input, read only when there are three inputs.
        if (int st = as_overload(arg_get_truth(ctx, 0, &copy))) return st;
    }
    int32_t target = 0, fd = 0;
    if (nargin >= 2) {
        if (int st = as_overload(arg_get_int_scalar(ctx, nargin - 2, false, &target))) return st;
    }
    if (nargin >= 1) {
        if (int st = as_overload(arg_get_int_scalar(ctx, nargin - 1, false, &fd))) return st;
        // Only 1 and 2 can be redirected. With no inputs fd stays 0, which lists or returns both
        // streams.
        if (fd != 1 && fd != 2) return ST_NOT_MY_DESCRIPTOR;
    }
    RedirectTable& r = ctx->io.redirect;
    if (nargin >= 2) {
        // With fd being 1 or 2, a sum of 3 means the target is the other stream. If that stream
        // already points at fd, the new entry closes a loop: redirect(2,1) and then redirect(1,2).
        if (fd + int64_t(target) == 3 && r.target[target] == fd)
            return err_raise_id(ctx, "OZM:redirectLoop", -1, "stdout <-> stderr redirection loop",
                                -1);
        r.target[fd] = target;
        r.copy[fd] = copy ? 1 : 0;
    }
    int st;
    if (nargout >= 1) {
        st = push_redirection(ctx, fd);
    } else {
        // Streams are listed only when nothing was set and no result is asked for.
        if (nargin < 2) {
            for (int k = 1; k <= 2; ++k)
                if (fd == 0 || fd == k) list_redirection(ctx, k);
        }
        // As in fseek, nargout 0 leaves nothing and -1 leaves the no-value result.
        if (nargout == 0) return stack_drop_below(ctx, 0, nargin);
        st = push_null(ctx);
    }
    if (st) return st;
    return stack_drop_below(ctx, 1, nargin);
}
