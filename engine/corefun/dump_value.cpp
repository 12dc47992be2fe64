// The walker of dump_value_text: containers are entered without recursion,
// one level per open container, and read in place (the value stays on the
// stack until the dump is done). A first pass writes nothing and only
// checks the depth, so that a value too deep fails before any text exists.
#include <cstring>
#include <initializer_list>

#include "engine/core/containers.h"
#include "engine/core/hooks.h"
#include "engine/core/utf8.h"
#include "engine/corefun/dump.h"
#include "engine/corefun/dump_writer.h"

namespace {

enum class Open { List, Struct, Cell, CellRow, StructArray, Object };

struct Level {
    Open kind;
    const ValueDescriptor* d; // the container
    uint64_t* payload;
    uint64_t* first;        // its first element record
    uint64_t* next;         // the record to write next
    int64_t left;           // elements still to write
    int64_t fields;         // struct arrays: fields per element
    int64_t taken;          // struct arrays: values written so far
    int32_t dims[kMaxDims]; // struct arrays: their dimensions
};

// A value record read as a descriptor and its payload.
const ValueDescriptor* record_desc(uint64_t* r) {
    return reinterpret_cast<const ValueDescriptor*>(r);
}

int64_t count_records_in(uint64_t* p, const uint64_t* end) {
    int64_t n = 0;
    for (; p < end; p = record_next(p))
        ++n;
    return n;
}

bool object_kind(int32_t kind) {
    return kind < CONTAINER_LIST || kind > CONTAINER_FREE_LIST;
}

int quoted_name(DumpWriter& w, int32_t symbol) {
    const char* text = "";
    int len = 0;
    sym_name(w.ctx, symbol, &text, &len);
    if (int st = w.put('\'')) return st;
    if (int st = w.ascii(text, len)) return st;
    return w.put('\'');
}

// UTF-8 text (a function's name or source) as units, quoted when asked.
int utf8_text(DumpWriter& w, const char* text, int len, bool quoted) {
    if (quoted)
        if (int st = w.put('\'')) return st;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int p = 0; p < len;) {
        uint16_t units[2];
        const int n = utf8_to_utf16(bytes, &p, len, units);
        for (int i = 0; i < n; ++i) {
            const bool escape = quoted && (units[i] == '\'' || units[i] == '\\');
            if (escape)
                if (int st = w.put('\\')) return st;
            if (int st = w.put(units[i])) return st;
        }
    }
    return quoted ? w.put('\'') : 0;
}

using DumpHook = int (*)(EngineContext* ctx, void* buffer, int capacity, int* count,
                         uintptr_t data);

// The object a dump hook is writing, while the hook runs. Dumps do not
// nest (a hook has no way to start one), so one slot serves.
struct DumpedObject {
    EngineContext* ctx;
    const ValueDescriptor* d;
    uint64_t* payload;
};
thread_local DumpedObject dumped{};

// A native object through its class's "+wdump" (units) or "+dump" (bytes)
// hook; nothing without either.
int native_object(DumpWriter& w, const ValueDescriptor* d, uint64_t* payload) {
    const int32_t kind = d->kind;
    if (w.dry) return 0;
    EngineContext* ctx = w.ctx;
    for (const char* name : {"+wdump", "+dump"}) {
        const BuiltinRecord* rec = find_library_record(ctx, name, nullptr, kind, nullptr);
        if (rec == nullptr || rec->handler == nullptr) continue;
        if (w.fd >= 0)
            if (int st = w.flush()) return st;
        const bool wide = name[1] == 'w';
        const int capacity = w.cap - w.pos;
        int count = 0;
        const int32_t saved = ctx->current_class;
        ctx->current_class = kind;
        dumped = DumpedObject{ctx, d, payload};
        const int st = record_function<DumpHook>(rec)(
            ctx, w.buf + w.pos, wide ? capacity : 2 * capacity, &count, record_selector(ctx, rec));
        dumped = DumpedObject{};
        ctx->current_class = saved;
        if (st) return st;
        if (count < 0 || count > capacity) return ST_ILLEGAL;
        if (wide)
            w.pos += count;
        else
            text16_widen_in_place(w.buf, &w.pos, count);
        w.column += count;
        return 0;
    }
    return 0;
}

// The most brackets a leaf's text opens one inside another.
int leaf_brackets(const ValueDescriptor* d, uint64_t* payload) {
    if (desc_class(d) == VALUE_TYPED) {
        switch (d->kind) {
        case BLOCK_NUMERIC_ARRAY:
        case BLOCK_CHAR_ARRAY:
        case BLOCK_LOGICAL_ARRAY:
            break;
        default:
            // A class's own text is not known before it is written.
            return d->kind >= BLOCK_FIRST_NATIVE_CLASS ? kDumpMaxBrackets : 1;
        }
    }
    ArrayView v;
    if (!array_view_of(d, payload, &v)) return 0;
    return dump_array_brackets(v, (d->flags & VALUE_COMPLEX) != 0);
}

// A value that is no container.
int leaf(DumpWriter& w, const ValueDescriptor* d, uint64_t* payload) {
    if (desc_class(d) == VALUE_TYPED) {
        switch (d->kind) {
        case BLOCK_NULL:
            return w.ascii("null");
        case BLOCK_FUNCTION_REF: {
            int16_t n = 0;
            const auto* p = reinterpret_cast<const char*>(payload);
            if (d->size >= 1) std::memcpy(&n, p, 2);
            if (n < 0 || 4 + int64_t(n) > 8 * int64_t(d->size)) return ST_WRONG_TYPE;
            if (int st = w.put('@')) return st;
            return utf8_text(w, p + 4, n, false);
        }
        case BLOCK_INLINE_FUNCTION:
            return ST_ILLEGAL; // handled by the walker, which may enter its values
        case BLOCK_NUMERIC_ARRAY:
        case BLOCK_CHAR_ARRAY:
        case BLOCK_LOGICAL_ARRAY:
            break;
        default:
            if (d->kind >= BLOCK_FIRST_NATIVE_CLASS) return native_object(w, d, payload);
            return 0;
        }
    }
    ArrayView v;
    if (!array_view_of(d, payload, &v)) return 0;
    return dump_array_text(w, v, (d->flags & VALUE_COMPLEX) != 0);
}

// Brackets the text of a container opens before its elements.
int opening_brackets(Open kind) {
    switch (kind) {
    case Open::Cell:
    case Open::Object:
        return 2; // reshape({, class(struct(
    case Open::StructArray:
        return 3; // cell2struct(reshape({
    default:
        return 1;
    }
}

struct Walker {
    DumpWriter& w;
    Level levels[kDumpMaxLevels];
    int depth = 0;    // open containers
    int brackets = 0; // brackets their texts left open

    // The compiler reads no more brackets one inside another than
    // kDumpMaxBrackets: a text that would need more is refused.
    int enter(int n) {
        if (brackets + n > kDumpMaxBrackets) return ST_TOO_LARGE;
        brackets += n;
        return 0;
    }

    // Enters a container: its opening text and a level for its elements.
    int dims_text(int nd, const int32_t* dims) {
        for (int i = 0; i < nd; ++i) {
            if (i > 0)
                if (int st = w.put(',')) return st;
            if (int st = w.number(dims[i])) return st;
        }
        return 0;
    }

    int open(const ValueDescriptor* d, uint64_t* payload) {
        if (depth + 1 >= kDumpMaxLevels) return ST_TOO_LARGE;
        Level L{};
        L.d = d;
        L.payload = payload;
        uint64_t* end = payload + d->size;
        const char* text;
        if (d->kind == CONTAINER_CELL || d->kind == CONTAINER_STRUCT_ARRAY) {
            int nd;
            int32_t dims[kMaxDims];
            int64_t count;
            int32_t fields;
            uint64_t* first;
            if (container_info(payload, &fields, d, '?', &nd, dims, &count, &first))
                return ST_WRONG_TYPE;
            L.first = first;
            const bool cell = d->kind == CONTAINER_CELL;
            if (count * (cell ? 1 : fields) == 0) {
                // Nothing to list: an empty cell of those dimensions (a
                // struct array without values keeps only its dimensions).
                if (brackets + (cell ? 1 : 2) > kDumpMaxBrackets) return ST_TOO_LARGE;
                if (int st = w.ascii(cell ? "cell(" : "cell2struct(cell(0,")) return st;
                if (int st = dims_text(nd, dims)) return st;
                return w.ascii(cell ? ")" : "),{})");
            }
            if (cell) {
                // A row lists its elements as a list does, and a list keeps
                // its shape through reshape: two transposes make it a cell.
                const bool row = nd == 2 && dims[0] == 1;
                L.kind = row ? Open::CellRow : Open::Cell;
                L.left = count;
                text = row ? "{" : "reshape({";
            } else {
                L.kind = Open::StructArray;
                L.fields = fields;
                L.left = count * fields;
                std::memcpy(L.dims, dims, sizeof dims);
                text = "cell2struct(reshape({";
            }
        } else {
            L.first = payload;
            L.left = count_records_in(payload, end);
            if (d->kind == CONTAINER_STRUCT) {
                L.kind = Open::Struct;
                text = "struct(";
            } else if (object_kind(d->kind)) {
                L.kind = Open::Object;
                text = "class(struct(";
            } else {
                L.kind = Open::List;
                text = "{";
            }
        }
        L.next = L.first;
        if (int st = enter(opening_brackets(L.kind))) return st;
        levels[depth++] = L;
        return w.ascii(text);
    }

    int close(const Level& L) {
        switch (L.kind) {
        case Open::List:
            return w.put('}');
        case Open::CellRow:
            return w.ascii("}.'.'");
        case Open::Struct:
            return w.put(')');
        case Open::Object: {
            if (int st = w.ascii("), ")) return st;
            if (int st = quoted_name(w, L.d->kind)) return st;
            return w.put(')');
        }
        default:
            break;
        }
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        int32_t fields;
        container_info(L.payload, &fields, L.d, '?', &nd, dims, &count, nullptr);
        if (int st = w.ascii("},[")) return st;
        if (L.kind == Open::StructArray) {
            if (int st = w.number(fields)) return st;
            if (int st = w.put(',')) return st;
        }
        if (int st = dims_text(nd, dims)) return st;
        if (L.kind == Open::Cell) return w.ascii("])");
        if (int st = w.ascii("]),{")) return st;
        // The names of the first element's fields, in their order.
        uint64_t* r = L.first;
        for (int32_t f = 0; f < fields; ++f, r = record_next(r)) {
            if (f > 0)
                if (int st = w.put(',')) return st;
            if (int st = quoted_name(w, as_record(r)->name)) return st;
        }
        return w.ascii("})");
    }

    // The record to write next at L, and L moved past it.
    uint64_t* take(Level& L) {
        --L.left;
        if (L.kind == Open::StructArray)
            return skip_records(L.first, struct_array_record(L, L.taken++));
        uint64_t* r = L.next;
        if (L.left > 0) L.next = record_next(r);
        return r;
    }

    // The record of struct-array value k in the storage order of its cell
    // conversion [F e0 e1 ...]. Storage runs along the second extent, then
    // the first, then the others in order.
    static int64_t struct_array_record(const Level& L, int64_t k) {
        const int64_t e0 = L.dims[0], e1 = L.dims[1];
        const int64_t a0 = k % e0;
        k /= e0;
        const int64_t f = k % L.fields;
        k /= L.fields;
        const int64_t a1 = k % e1;
        k /= e1;
        // k now counts the pages of the extents from the third on.
        const int64_t e = a1 + e1 * (a0 + e0 * k);
        return e * L.fields + f;
    }

    // One element: a leaf is written whole, a container is entered.
    int element(const ValueDescriptor* d, uint64_t* payload, bool* entered) {
        *entered = false;
        if (desc_class(d) == VALUE_CONTAINER) {
            const int before = depth;
            const int st = open(d, payload);
            *entered = depth > before;
            return st;
        }
        if (desc_class(d) == VALUE_TYPED && d->kind == BLOCK_INLINE_FUNCTION) {
            const char* source;
            int len;
            const ValueRecord* bound;
            if (int st = inline_parts(payload, d, &source, &len, &bound)) return st;
            if (int st = w.ascii("inline(")) return st;
            if (int st = utf8_text(w, source, len, true)) return st;
            if (bound == nullptr) return w.put(')');
            // The captured values follow as one more element of a level
            // that closes with ")".
            if (int st = w.put(',')) return st;
            if (depth + 1 >= kDumpMaxLevels) return ST_TOO_LARGE;
            if (int st = enter(1)) return st; // inline(
            Level L{};
            L.kind = Open::Struct;
            L.d = d;
            L.first = L.next = reinterpret_cast<uint64_t*>(const_cast<ValueRecord*>(bound));
            L.left = 1;
            L.fields = -1; // no names before its element
            levels[depth++] = L;
            *entered = true;
            return 0;
        }
        if (brackets + leaf_brackets(d, payload) > kDumpMaxBrackets) return ST_TOO_LARGE;
        return leaf(w, d, payload);
    }

    int inline_parts(uint64_t* payload, const ValueDescriptor* d, const char** source, int* len,
                     const ValueRecord** bound);

    // After an element at the innermost level: a separator when more follow.
    int after_element() {
        if (depth == 0) return 0;
        return levels[depth - 1].left > 0 ? w.separator() : 0;
    }

    int run(const ValueDescriptor* d, uint64_t* payload) {
        bool entered;
        if (int st = element(d, payload, &entered)) return st;
        while (depth > 0) {
            Level& L = levels[depth - 1];
            if (L.left == 0) {
                const Level done = L;
                --depth;
                brackets -= opening_brackets(done.kind);
                if (int st = close(done)) return st;
                if (int st = after_element()) return st;
                continue;
            }
            uint64_t* r = take(L);
            const bool named = L.kind == Open::Struct ? L.fields >= 0 : L.kind == Open::Object;
            if (named) {
                if (int st = quoted_name(w, as_record(r)->name)) return st;
                if (int st = w.put(',')) return st;
            }
            if (int st = element(record_desc(r), r + 2, &entered)) return st;
            if (!entered)
                if (int st = after_element()) return st;
        }
        return 0;
    }
};

int Walker::inline_parts(uint64_t* payload, const ValueDescriptor* d, const char** source, int* len,
                         const ValueRecord** bound) {
    // i16 code count, code, i16 source length, source, padding, bound record.
    const auto* bytes = reinterpret_cast<const uint8_t*>(payload);
    const int64_t size = 8 * int64_t(d->size);
    int16_t n;
    if (size < 2) return ST_WRONG_TYPE;
    std::memcpy(&n, bytes, 2);
    int64_t at = 2 + 2 * int64_t(n);
    if (n < 0 || at + 2 > size) return ST_WRONG_TYPE;
    int16_t t;
    std::memcpy(&t, bytes + at, 2);
    at += 2;
    if (t < 0 || at + t > size) return ST_WRONG_TYPE;
    *source = reinterpret_cast<const char*>(bytes + at);
    *len = t;
    at = (at + t + 7) / 8 * 8;
    *bound = at + 16 <= size ? reinterpret_cast<const ValueRecord*>(bytes + at) : nullptr;
    return 0;
}

int dump_with(DumpWriter& w, int position, const char* name, int name_len) {
    if (name) {
        if (int st = w.ascii(name, name_len)) return st;
        if (int st = w.ascii(" = ")) return st;
    }
    Walker walker{w, {}, 0};
    if (int st = walker.run(value_desc(w.ctx, position), value_payload(w.ctx, position))) return st;
    if (name) {
        if (int st = w.put(';')) return st;
        if (int st = w.newline()) return st;
    }
    return w.flush();
}

} // namespace

int dump_get_own_object(EngineContext* ctx, int64_t* bytes, void** data) {
    if (dumped.ctx != ctx || dumped.d->kind != ctx->current_class) return ST_WRONG_TYPE;
    if (bytes) *bytes = int64_t(dumped.d->size) * 8;
    if (data) *data = dumped.payload;
    return 0;
}

int dump_value_at(EngineContext* ctx, int position, int32_t capacity, int32_t* at, uint16_t* buffer,
                  int fd, const char* name, int name_len, bool compact, int precision) {
    const bool round_trip = precision == kDumpRoundTrip;
    const int digits = round_trip ? 15 : precision;
    DumpWriter dry{ctx, nullptr, 0, 0, fd, true, compact, digits, round_trip};
    if (int st = dump_with(dry, position, nullptr, 0)) return st;

    uint16_t local[1024];
    const bool to_buffer = fd < 0;
    DumpWriter w{ctx,
                 to_buffer ? buffer : local,
                 to_buffer ? capacity : int32_t(sizeof local / 2),
                 to_buffer ? *at : 0,
                 fd,
                 false,
                 compact,
                 digits,
                 round_trip};
    const int st = dump_with(w, position, name, name_len);
    if (to_buffer) *at = w.pos;
    return st;
}

int dump_value_text(EngineContext* ctx, int32_t capacity, int32_t* position, uint16_t* buffer,
                    int fd, const char* name, int name_len, bool compact, int precision) {
    const int st =
        dump_value_at(ctx, 0, capacity, position, buffer, fd, name, name_len, compact, precision);
    if (st == 0) pop_top(ctx);
    return st;
}
