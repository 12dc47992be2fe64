// The display of one value: the line writer, the dispatch by kind, arrays
// of three dimensions page by page, the listing of containers and the
// short texts of their elements, the size and class summary, and the
// "name =" header of an unterminated statement.
//
// The value stays on the stack while it is written and is dropped only when
// the whole display succeeded, so a failed or stopped display can be retried
// or handed to an overload.
#include "engine/textio/display.h"

#include <cmath>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/bytestr.h"
#include "engine/core/containers.h"
#include "engine/core/frame_walk.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/core/numfmt.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/core/symbols.h"

namespace {

// Upper limit on the format's digit count, applied in display_digits.
constexpr int kMaxDigits = 40;
// Below this many free bytes of the data stack a container is summarised
// by one word.
constexpr int64_t kListingScratch = 100;
// Size of the "name =" header buffer; every append to it is given this limit.
constexpr int kHeaderBytes = 36;

// Turns poll_break's status into the sink's boolean stop test.
bool break_requested(EngineContext* ctx) {
    return poll_break(ctx) != 0;
}

// The sink for streams: text and newlines go through io_write and io_write_newline on the
// descriptor, and the stop test polls the break.
const DisplaySink kStreamSink{io_write, io_write_newline, io_set_buffering, io_probe_descriptor,
                              break_requested};

// Writes the text and ends the line; n of -1 takes the text up to its terminating zero.
void line(DisplayOut* out, const char* text, int n = -1) {
    display_text(out, text, n);
    display_end_line(out);
}

// The format letter; '+' selects sign mode and '/' rational output in the writers below.
char type_letter(const DisplayOut* out) {
    return out->ctx->io.format.letter;
}

// The payload begins two 64-bit words past the start of the record.
const uint64_t* record_payload(const ValueRecord* r) {
    return reinterpret_cast<const uint64_t*>(r) + 2;
}

// size counts 64-bit payload words, so a record of size 3 is followed by the next one 5 words
// after its start.
const ValueRecord* next_record(const ValueRecord* r) {
    return reinterpret_cast<const ValueRecord*>(record_payload(r) + r->size);
}

// The array a plain or typed record holds, read as array_view reads a value.
bool record_array(const ValueRecord* r, ArrayView* v) {
    // Copies the record's header fields into a descriptor so array_view_of reads the payload as
    // array_view reads a stack value.
    const ValueDescriptor d{r->flags, r->size, r->kind};
    return array_view_of(&d, const_cast<uint64_t*>(record_payload(r)), v);
}

SizeClass summary_of(const ArrayView& v) {
    // Class letter: c char, l logical, i any integer, d 8-byte float, s other floats;
    // format_size_class prints no class word for d.
    char kind = v.kind == BLOCK_CHAR_ARRAY      ? 'c'
                : v.kind == BLOCK_LOGICAL_ARRAY ? 'l'
                : !elem_is_float(v.code)        ? 'i'
                : elem_bytes(v.code) == 8       ? 'd'
                                                : 's';
    // A fields value of -1 means no field count is printed.
    return SizeClass{kind,
                     elem_bytes(v.code),
                     (v.code & ELEM_UNSIGNED) != 0,
                     elem_is_complex(v.code),
                     v.ndims,
                     v.dims,
                     -1};
}

void summary(DisplayOut* out, const SizeClass& c) {
    // Room is made first because format_size_class writes nothing at all when fewer than 20 bytes
    // remain in the line.
    display_room(out);
    format_size_class(out->line, &out->pos, kDisplayLineBytes, c);
}

// The name of a symbol, or "???" for one that names nothing.
void display_symbol(DisplayOut* out, int32_t symbol) {
    const SymbolText s = symbol_text(out->ctx, symbol);
    if (s.found)
        display_text(out, s.text, s.len);
    else
        display_text(out, "???", 3);
}

// "@name" of a function reference: {int16 length, int16 context, name}.
void function_ref_text(DisplayOut* out, const uint64_t* payload, int32_t units) {
    int16_t len;
    std::memcpy(&len, payload, 2);
    display_text(out, "@", 1);
    // The name is shown only when its bytes, after the 4-byte header, lie within the 8*units
    // payload bytes: len 5 needs 9 bytes, so at least 2 units.
    if (len > 0 && 4 + int64_t(len) <= 8 * int64_t(units))
        display_text(out, reinterpret_cast<const char*>(payload) + 4, len);
}

// ---------------------------------------------------------------------------
// Element texts inside a container listing.

// A short character row, quoted; control characters as "?".
void quoted_text(DisplayOut* out, const uint16_t* units, int64_t n) {
    // Each character is encoded straight into the line at pos, so room is made before the opening
    // quote.
    display_room(out);
    display_text(out, "'", 1);
    for (int64_t k = 0; k < n; ++k) {
        uint16_t u = units[k] < 32 ? uint16_t('?') : units[k];
        int64_t written = 0;
        uint8_t* at = reinterpret_cast<uint8_t*>(out->line + out->pos);
        // The unit is encoded through the output character set into the bytes left in the line;
        // when that fails its low byte is stored instead.
        if (!string16_to_bytes(out->ctx, 1, &u, false, at, kDisplayLineBytes - out->pos,
                               &written)) {
            *at = uint8_t(u);
            written = 1;
        }
        out->pos += int(written);
    }
    display_text(out, "'", 1);
}

bool is_integral(double x) {
    // True for whole numbers: 3.0 gives floor(3.5) = 3, true; 2.5 gives floor(3.0) = 3, not 2.5,
    // false.
    return std::floor(x + 0.5) == x;
}

// A plain double scalar: one sign character, a rational, or the number
// without padding.
void scalar_text(DisplayOut* out, double re, double im, bool complex) {
    const NumberFormat& f = out->ctx->io.format;
    display_room(out);
    // Sign mode shows only whether the value is nonzero: "+" when either part is nonzero, a blank
    // when both are zero.
    if (f.letter == '+') {
        display_text(out, re != 0 || im != 0 ? "+" : " ", 1);
        return;
    }
    if (f.letter == '/') {
        // Passes the pair to the rational formatter with a width of -1.
        format_rational_pair(out->ctx, out->line, &out->pos, false, kDisplayLineBytes, re, im, -1);
        return;
    }
    int precision = display_digits(out->ctx);
    // With 'f', a whole value (both parts, if complex) gets precision 0, so 3 prints with no
    // fraction digits.
    if (f.letter == 'f' && is_integral(re) && (!complex || is_integral(im))) precision = 0;
    // 'F' uses the 'f' conversion but skips the whole-number shortcut above, since its letter is
    // not 'f'.
    const char conversion = f.letter == 'F' ? 'f' : f.letter;
    if (complex) {
        format_complex_pair(out->line, &out->pos, precision, conversion, 0, f.imag,
                            kDisplayLineBytes, re, im, true);
    } else {
        display_number(out, re, precision, conversion, 0);
    }
}

void array_element_text(DisplayOut* out, const ArrayView& v) {
    // one means a 1x1 matrix: scalars get their value, larger arrays a short description.
    const bool one = v.ndims == 2 && v.count == 1;
    // Kind 0 is read as doubles, the imaginary parts following the count real parts, so for a
    // scalar the imaginary part is re[1].
    if (v.kind == 0) {
        if (v.count == 0) return display_text(out, "[]", 2);
        const auto* re = reinterpret_cast<const double*>(v.data);
        if (one)
            return scalar_text(out, re[0], elem_is_complex(v.code) ? re[1] : 0.0,
                               elem_is_complex(v.code));
        display_room(out);
        // A larger double matrix shows its first two dims only, e.g. "real 3x4" or "complex 2x2".
        display_text(out, elem_is_complex(v.code) ? "complex " : "real ");
        display_number(out, v.dims[0], 0, 'f', 0);
        display_text(out, "x", 1);
        display_number(out, v.dims[1], 0, 'f', 0);
        return;
    }
    // Character rows of at most one row and 20 columns are quoted; longer or taller ones fall
    // through to the summary.
    if (v.kind == BLOCK_CHAR_ARRAY && v.ndims == 2 && v.dims[0] <= 1 && v.dims[1] <= 20)
        return quoted_text(out, reinterpret_cast<const uint16_t*>(v.data), v.count);
    if (v.kind == BLOCK_LOGICAL_ARRAY && one)
        return display_text(out, v.data[0] ? "true" : "false");
    // An integer scalar goes through the matrix writer as 1x1 with its class suffix enabled.
    if (one && elem_is_int(v.code) && v.kind == BLOCK_NUMERIC_ARRAY) {
        display_int_matrix(out, elem_bytes(v.code), v.code & ELEM_UNSIGNED, 1, 1, v.data,
                           {.suffix = true});
        return;
    }
    if (one && v.code == ELEM_SINGLE) {
        display_single_matrix(out, 1, 1, reinterpret_cast<const float*>(v.data), nullptr, true,
                              false);
        return;
    }
    if (one && v.code == ELEM_SINGLE_COMPLEX) {
        const auto* p = reinterpret_cast<const float*>(v.data);
        display_single_matrix(out, 1, 1, p, p + 1, true, false);
        return;
    }
    // Float scalars of any other element code get this fixed text.
    if (one && elem_is_float(v.code)) return display_text(out, "scalar number");
    summary(out, summary_of(v));
}

// Negative kinds are looked up as class symbols; any other kind has no name to show.
void object_class_name(DisplayOut* out, int32_t kind) {
    if (kind < 0)
        display_symbol(out, kind);
    else
        display_text(out, "???", 3);
}

void container_element_text(DisplayOut* out, const ValueRecord* r) {
    const ValueDescriptor d{r->flags, r->size, r->kind};
    auto* payload = const_cast<uint64_t*>(record_payload(r));
    switch (d.kind) {
    case CONTAINER_LIST:
    case CONTAINER_FREE_LIST:
        // A list whose payload has no units shows as {}.
        return display_text(out, d.size == 0 ? "{}" : "list");
    case CONTAINER_STRUCT:
        return display_text(out, "struct");
    case CONTAINER_CELL:
    case CONTAINER_STRUCT_ARRAY: {
        int nd;
        int32_t dims[kMaxDims + 1];
        int64_t count;
        int32_t fields;
        if (container_info(payload, &fields, &d, '?', &nd, dims, &count, nullptr))
            return display_text(out, "???", 3);
        const bool cell = d.kind == CONTAINER_CELL;
        // Cells and struct arrays show dims and class, e.g. "2x3 cell array", and a struct array
        // adds its fields: "1x4 struct array (2 fields)".
        return summary(out,
                       SizeClass{cell ? 'C' : 'S', 0, false, false, nd, dims, cell ? -1 : fields});
    }
    default:
        // Every other kind is treated as an object: its class name followed by " object".
        object_class_name(out, d.kind);
        display_text(out, " object");
    }
}

void typed_element_text(DisplayOut* out, const ValueRecord* r) {
    switch (r->kind) {
    case BLOCK_NULL:
        return display_text(out, "null", 4);
    case BLOCK_INLINE_FUNCTION:
        return display_text(out, "inline", 6);
    case BLOCK_FUNCTION_REF:
        return function_ref_text(out, record_payload(r), r->size);
    default:
        break;
    }
    char name[33];
    if (r->kind >= BLOCK_FIRST_NATIVE_CLASS && class_name_of_kind(out->ctx, r->kind, name))
        display_text(out, name);
    else
        display_text(out, "???", 3);
}

void element_text(DisplayOut* out, const ValueRecord* r) {
    const ValueDescriptor d{r->flags, r->size, r->kind};
    ArrayView v;
    if (desc_class(&d) == VALUE_CONTAINER) return container_element_text(out, r);
    if (record_array(r, &v)) return array_element_text(out, v);
    if (desc_class(&d) == VALUE_TYPED) return typed_element_text(out, r);
    display_text(out, "???", 3);
}

// ---------------------------------------------------------------------------
// Containers.

const char* const kOneWord[] = {" list", " struct", " cell", " struct array", " free list"};

// Counts records until the payload ends, a size is negative or a record would run past the end; a
// partial trailing record is not counted.
int64_t record_count(const uint64_t* payload, int32_t units) {
    int64_t n = 0;
    const auto* r = reinterpret_cast<const ValueRecord*>(payload);
    const auto* end = reinterpret_cast<const ValueRecord*>(payload + units);
    for (; r < end && r->size >= 0 && next_record(r) <= end; r = next_record(r))
        ++n;
    return n;
}

int list_container(DisplayOut* out) {
    EngineContext* ctx = out->ctx;
    const ValueDescriptor* d = value_desc(ctx, 0);
    const int32_t kind = d->kind, units = d->size;
    uint64_t* payload = value_payload(ctx, 0);
    // Kinds outside CONTAINER_LIST..CONTAINER_FREE_LIST are objects and get a header line with
    // their class name first.
    const bool object = kind < CONTAINER_LIST || kind > CONTAINER_FREE_LIST;
    if (object) {
        display_text(out, " ", 1);
        object_class_name(out, kind);
        line(out, " object");
    }
    const bool array = kind == CONTAINER_CELL || kind == CONTAINER_STRUCT_ARRAY;
    int nd = 2;
    int32_t dims[kMaxDims + 1] = {};
    int32_t fields = -1;
    int64_t elements;
    if (array) {
        // A wrong-type answer from container_info is reported to the display's caller as a wrong
        // argument type.
        if (int st = container_info(payload, &fields, d, '?', &nd, dims, &elements, nullptr))
            return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
    } else {
        elements = record_count(payload, units);
    }
    // An empty free list prints nothing; an empty struct or object prints " (empty struct)" and
    // other empty containers " {}".
    if (elements == 0) {
        if (kind != CONTAINER_FREE_LIST)
            line(out, kind == CONTAINER_STRUCT || object ? " (empty struct)" : " {}");
        return out->status;
    }
    int64_t free_bytes = 0;
    data_free_space(ctx, &free_bytes, nullptr);
    // With little free data stack the listing is replaced by one word looked up in kOneWord by
    // kind, or an empty line for an object.
    if (free_bytes < kListingScratch) {
        line(out, object ? "" : kOneWord[kind]);
        return out->status;
    }
    // Cells and struct arrays are never listed element by element, only summarised on one line.
    if (array) {
        summary(out, SizeClass{kind == CONTAINER_CELL ? 'C' : 'S', 0, false, false, nd, dims,
                               kind == CONTAINER_CELL ? -1 : fields});
        display_end_line(out);
        return out->status;
    }
    // Lists print on one line, like {a, b}; structs and objects one element per line as "name:
    // text".
    const bool one_line = kind == CONTAINER_LIST || kind == CONTAINER_FREE_LIST;
    if (kind == CONTAINER_LIST) display_text(out, " {", 2);
    const auto* r = reinterpret_cast<const ValueRecord*>(payload);
    // Stops at the first write failure; each step moves past the current record by its size.
    for (int64_t k = 0; k < elements && out->status == 0; ++k, r = next_record(r)) {
        // Name 0 marks an unnamed record, printed without a label.
        if (r->name != 0) {
            display_symbol(out, r->name);
            display_text(out, ": ", 2);
        }
        element_text(out, r);
        if (!one_line)
            display_end_line(out);
        else if (k + 1 < elements)
            display_text(out, ",", 1);
    }
    if (kind == CONTAINER_LIST) display_text(out, "}", 1);
    if (one_line) display_end_line(out);
    return out->status;
}

// ---------------------------------------------------------------------------
// Arrays and the dispatch by kind.

void write_page(DisplayOut* out, const ArrayView& v, int64_t first, bool one) {
    // A page is the rows x cols block starting at element first, which is scaled by the element
    // size for the real and imaginary bases alike.
    const int64_t rows = v.dims[0], cols = v.dims[1];
    const int size = elem_bytes(v.code);
    const uint8_t* base = v.data + first * size;
    // Sign mode reaches only logical and integer matrices here.
    const bool sign_mode = type_letter(out) == '+';
    if (v.kind == BLOCK_CHAR_ARRAY) {
        display_char_matrix(out, rows, cols, reinterpret_cast<const uint16_t*>(base));
    } else if (v.kind == BLOCK_LOGICAL_ARRAY) {
        display_logical_matrix(out, rows, cols, base, sign_mode);
    } else if (elem_is_float(v.code)) {
        // Imaginary parts lie in the separate plane from array_imag, offset by the same page
        // start.
        const uint8_t* im = elem_is_complex(v.code) ? array_imag(v) + first * size : nullptr;
        if (size == 8) {
            display_double_matrix(out, rows, cols, reinterpret_cast<const double*>(base),
                                  reinterpret_cast<const double*>(im));
        } else {
            display_single_matrix(out, rows, cols, reinterpret_cast<const float*>(base),
                                  reinterpret_cast<const float*>(im), one, true);
        }
    } else {
        display_int_matrix(out, size, v.code & ELEM_UNSIGNED, rows, cols, base,
                           {.suffix = one, .width = true, .sign_mode = sign_mode && v.count >= 2});
    }
}

int write_array(DisplayOut* out, const ArrayView& v) {
    const bool one = v.ndims == 2 && v.count == 1;
    // A size-and-class line comes first for arrays of three or more dims, non-scalar numeric
    // arrays and empty logicals, e.g. "2x2 int8 array".
    if (v.ndims >= 3 || (v.kind == BLOCK_NUMERIC_ARRAY && !one) ||
        (v.kind == BLOCK_LOGICAL_ARRAY && v.count == 0)) {
        summary(out, summary_of(v));
        display_end_line(out);
    }
    // Four or more dimensions show only that summary.
    if (v.ndims >= 4) return out->status;
    // For three dims each page is written under a "(:,:,k) =" header, k counted from 1; loose
    // format puts a blank line between pages.
    const int64_t page = int64_t(v.dims[0]) * v.dims[1];
    const int64_t pages = v.ndims == 3 ? v.dims[2] : 1;
    for (int64_t k = 0; k < pages && out->status == 0; ++k) {
        if (v.ndims == 3) {
            if (k > 0 && out->ctx->io.format.loose) display_end_line(out);
            display_text(out, "(:,:,", 5);
            display_number(out, double(k + 1), display_digits(out->ctx), 'g', 0);
            line(out, ") =");
        }
        write_page(out, v, k * page, one);
    }
    return out->status;
}

int write_value(DisplayOut* out) {
    EngineContext* ctx = out->ctx;
    const ValueDescriptor* d = value_desc(ctx, 0);
    const uint32_t cls = desc_class(d);
    if (cls == VALUE_CONTAINER) return list_container(out);
    if (cls == VALUE_TYPED) {
        switch (d->kind) {
        case BLOCK_NULL:
            line(out, "null");
            return out->status;
        case BLOCK_INLINE_FUNCTION:
            line(out, "<inline function>");
            return out->status;
        case BLOCK_FUNCTION_REF:
            function_ref_text(out, value_payload(ctx, 0), d->size);
            display_end_line(out);
            return out->status;
        default:
            break;
        }
    }
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    // Kind 0 goes straight to the double writer with no summary line, its imaginary plane starting
    // count elements after the real one.
    if (v.kind == 0) {
        const auto* re = reinterpret_cast<const double*>(v.data);
        return display_double_matrix(out, v.dims[0], v.dims[1], re,
                                     elem_is_complex(v.code) ? re + v.count : nullptr);
    }
    return write_array(out, v);
}

} // namespace

// ---------------------------------------------------------------------------
// The line writer.

void display_out_init(DisplayOut* out, EngineContext* ctx, const DisplaySink* sink, int fd) {
    out->ctx = ctx;
    out->sink = sink;
    out->fd = fd;
    // status holds the first failure; every later write checks it and does nothing once it is
    // nonzero.
    out->status = 0;
    out->pos = 0;
}

void display_text(DisplayOut* out, const char* text, int n) {
    if (n < 0) n = int(std::strlen(text));
    // Text longer than the room left is written in pieces across flushes, with no newline between
    // them; after a failure the rest is dropped.
    while (n > 0 && out->status == 0) {
        if (out->pos >= kDisplayLineBytes) display_flush(out);
        const int k = std::min(n, kDisplayLineBytes - out->pos);
        std::memcpy(out->line + out->pos, text, size_t(k));
        out->pos += k;
        text += k;
        n -= k;
    }
}

void display_room(DisplayOut* out) {
    // Formatters that write straight into the line at pos are preceded by this, so they start with
    // at least kDisplayElementRoom free bytes.
    if (kDisplayLineBytes - out->pos < kDisplayElementRoom) display_flush(out);
}

void display_flush(DisplayOut* out, bool stop_test) {
    if (out->status == 0 && out->pos > 0)
        out->status = out->sink->write(out->ctx, out->fd, out->line, out->pos);
    // After a failure the text still goes into the buffer, unwritten.
    out->pos = 0;
    // With stop_test, a successful flush also polls the sink's stop test and turns a requested
    // stop into ST_HALTED.
    if (stop_test && out->status == 0 && out->sink->stop && out->sink->stop(out->ctx))
        out->status = ST_HALTED;
}

// A line end flushes without polling, writes the newline and then polls once, so each line costs a
// single stop test.
void display_end_line(DisplayOut* out) {
    display_flush(out, false);
    if (out->status == 0) out->status = out->sink->newline(out->ctx, out->fd);
    if (out->status == 0 && out->sink->stop && out->sink->stop(out->ctx)) out->status = ST_HALTED;
}

int display_digits(const EngineContext* ctx) {
    const int d = ctx->io.format.digits;
    // Clamps the digit count to 0..40: 55 becomes 40 and -1 becomes 0.
    return d < 0 ? 0 : d > kMaxDigits ? kMaxDigits : d;
}

void display_number(DisplayOut* out, double x, int precision, char conversion, int width) {
    // Formats straight into the line at pos, so callers make room first.
    format_number(out->line, precision, conversion, {.width = width}, kDisplayLineBytes, x,
                  &out->pos);
}

// ---------------------------------------------------------------------------
// The size and class summary.

void format_size_class(char* dst, int* pos, int size, const SizeClass& c) {
    // Writes nothing at all when fewer than 20 bytes remain.
    if (size - *pos < 20) return;
    const bool container = c.kind == 'C' || c.kind == 'S';
    const bool one = c.ndims == 2 && c.dims[0] == 1 && c.dims[1] == 1;
    auto put = [&](const char* text) { buf_append_text(text, pos, size, dst); };
    // Dims are printed for containers and every value that is not 1x1; a scalar shows only its
    // class, e.g. "int8 number".
    if (container || !one) {
        for (int i = 0; i < c.ndims; ++i) {
            // With under 10 bytes left, the remaining dims are cut to "x...".
            if (size - *pos < 10) {
                put("x...");
                break;
            }
            if (i > 0) put("x");
            format_int_decimal(dst, pos, uint32_t(c.dims[i]), false, {}, 1, size);
        }
        put(" ");
    }
    switch (c.kind) {
    case 'c':
        put("char ");
        break;
    case 'l':
        put("logical ");
        break;
    case 's':
        put(c.complex ? "complex single " : "single ");
        break;
    case 'C':
        put("cell ");
        break;
    case 'S':
        put("struct ");
        break;
    case 'i': {
        if (c.is_unsigned) put("u");
        const int k = c.elem_size == 1 ? 0 : c.elem_size == 2 ? 1 : c.elem_size == 4 ? 2 : 3;
        const bool known =
            c.elem_size == 1 || c.elem_size == 2 || c.elem_size == 4 || c.elem_size == 8;
        static const char* const kNames[] = {"int8 ", "int16 ", "int32 ", "int64 "};
        put(known ? kNames[k] : "??? ");
        break;
    }
    default:
        if (c.complex) put("complex ");
        break;
    }
    // A logical scalar ends in "value", other scalars in "number", everything else in "array".
    put(container || !one ? "array" : c.kind == 'l' ? "value" : "number");
    // Fields of 0 or 1 take "field" and 2 or more "fields"; -1 prints no count.
    if (c.fields >= 0) {
        put(" (");
        format_int_decimal(dst, pos, uint32_t(c.fields), false, {}, 1, size);
        put(c.fields < 2 ? " field)" : " fields)");
    }
}

// ---------------------------------------------------------------------------
// Whole values.

int display_value_to(EngineContext* ctx, const DisplaySink* sink, int fd) {
    // The sink is probed before anything is written; a refused descriptor leaves the value on the
    // stack.
    if (int st = sink->probe(ctx, fd)) return st;
    // A value of no class is popped with nothing written.
    if (desc_class(value_desc(ctx, 0)) == VALUE_NONE) {
        pop_top(ctx);
        return 0;
    }
    const bool loose = ctx->io.format.loose != 0;
    // Buffering is switched on here and off again on every path that follows.
    sink->buffering(ctx, fd, 1);
    DisplayOut out;
    display_out_init(&out, ctx, sink, fd);
    // Loose format puts a blank line before the value and, after a successful write and pop, one
    // after it.
    if (loose) display_end_line(&out);
    int st = out.status ? out.status : write_value(&out);
    if (st == 0) {
        pop_top(ctx);
        if (loose) display_end_line(&out);
        st = out.status;
    }
    sink->buffering(ctx, fd, 0);
    return st;
}

int display_named_to(EngineContext* ctx, const DisplaySink* sink, const char* name, int name_len) {
    // Buffering on descriptor 1 spans both the header and the value.
    sink->buffering(ctx, 1, 1);
    char header[kHeaderBytes];
    int pos = 0;
    if (name == nullptr) {
        buf_append_text("??? =", &pos, kHeaderBytes, header);
    } else {
        buf_append_bytes(name_len, &pos, header, name, kHeaderBytes);
        buf_append_text(" =", &pos, kHeaderBytes, header);
    }
    DisplayOut out;
    display_out_init(&out, ctx, sink, 1);
    if (ctx->io.format.loose) display_end_line(&out);
    line(&out, header, pos);
    int st = out.status;
    // For an object the header is written, then a wrong-argument status returns with the object
    // still on the stack.
    if (st == 0) st = value_is_object(ctx, 0) ? ST_WRONG_ARG_TYPE : display_value_to(ctx, sink, 1);
    sink->buffering(ctx, 1, 0);
    return st;
}

int display_value(EngineContext* ctx, int fd) {
    // Both stream entry points here write through kStreamSink.
    return display_value_to(ctx, &kStreamSink, fd);
}

int display_name_header(EngineContext* ctx, int variable) {
    const char* name = local_names_of_frame(variable, ctx);
    return display_named_to(ctx, &kStreamSink, name, name ? name32_length(name) : 0);
}

int core_disp(EngineContext* ctx, int nargin) {
    return core_disp_to(ctx, &kStreamSink, nargin);
}
