// Option sets: structs of option values built from a table's defaults and
// updated from name/value pairs, the gathering of options among a builtin's
// arguments, and the readers of single options.
//
// Updates check every name, the options value and the room they need before
// anything moves, so a failure leaves the arguments as they were and the
// builtin can be called again once the host has grown the block.
#include "engine/builtin.h"

#include <cmath>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/context_fields.h"
#include "engine/core/fields.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"

namespace {

constexpr int kMaxOptionName = 32;

bool is_empty_matrix(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return desc_is_plain(d) && d->size == 0;
}

// The option that the character array at a position names, or -1.
int option_of_text(EngineContext* ctx, int position, const OptionDescriptor* table) {
    uint16_t* units;
    int32_t n;
    if (arg_get_string16(ctx, position, &units, &n) || n < 1 || n > kMaxOptionName) return -1;
    char text[kMaxOptionName];
    for (int32_t i = 0; i < n; ++i) {
        if (units[i] > 0xff) return -1;
        text[i] = char(units[i]);
    }
    return find_option(text, table, n);
}

// The option that an interned name names, or -1.
int option_of_symbol(EngineContext* ctx, int32_t id, const OptionDescriptor* table) {
    const char* text;
    int len;
    if (sym_name(ctx, id, &text, &len)) return -1;
    return find_option(text, table, len);
}

// The field symbol of the name of a pair at a position: a named-argument
// marker (130 unless it names an option) or a character array (109).
int pair_field(EngineContext* ctx, int position, const OptionDescriptor* table, int32_t* field) {
    if (value_is_named_marker(ctx, position)) {
        int32_t id = value_desc(ctx, position)->kind;
        if (option_of_symbol(ctx, id, table) < 0) return ST_UNKNOWN_NAMED_ARG;
        *field = id;
        return 0;
    }
    if (!value_is_char(ctx, position)) return ST_WRONG_ARG_TYPE;
    int k = option_of_text(ctx, position, table);
    if (k < 0) return ST_UNKNOWN_OPTION;
    return sym_intern(ctx, table[k].name, -1, kMaxOptionName, field);
}

int push_default(EngineContext* ctx, const OptionDescriptor& o) {
    switch (o.type) {
    case OPT_REAL:
        return push_real(ctx, o.defaults[0]);
    case OPT_VECTOR2:
    case OPT_VECTOR3:
    case OPT_VECTOR4: {
        const int n = int(o.type) + 1;
        double* x;
        if (int st = push_matrix(ctx, 1, n, &x, nullptr)) return st;
        std::memcpy(x, o.defaults, size_t(n) * 8);
        return 0;
    }
    case OPT_BOOL:
        return push_bool(ctx, double_to_int_wrap<uint8_t>(std::round(o.defaults[0])) != 0);
    case OPT_ANY:
        return push_empty(ctx);
    case OPT_LIST:
        return push_empty_list(ctx);
    case OPT_NULL:
        return push_null_value(ctx);
    default:
        break;
    }
    if (o.type < OPT_STRING0 || o.type > OPT_STRING4) return ST_ILLEGAL;
    const int n = int(o.type - OPT_STRING0);
    uint16_t* units;
    if (int st = push_string(ctx, n, &units)) return st;
    for (int k = 0; k < n; ++k)
        units[k] = double_to_int_wrap<uint16_t>(o.defaults[k]);
    return 0;
}

// A struct of the visible defaults, in table order.
int push_defaults(EngineContext* ctx, const OptionDescriptor* table) {
    if (int st = push_empty_struct(ctx)) return st;
    for (const OptionDescriptor* o = table; o->type != OPT_END; ++o) {
        if (o->hidden) continue;
        int32_t field;
        int st = sym_intern(ctx, o->name, -1, kMaxOptionName, &field);
        if (st == 0) st = push_default(ctx, *o);
        if (st == 0 && (st = struct_set_field(ctx, field)) != 0) pop_top(ctx);
        if (st) {
            pop_top(ctx);
            return st;
        }
    }
    return 0;
}

// Whether the value at a position can be updated: [], a struct, or a struct
// array of one element (which then counts as a struct).
int check_options_value(EngineContext* ctx, int position) {
    if (is_empty_matrix(ctx, position)) return 0;
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_class(d) != VALUE_CONTAINER) return ST_WRONG_ARG_TYPE;
    if (d->kind == CONTAINER_STRUCT) return 0;
    if (d->kind != CONTAINER_STRUCT_ARRAY) return ST_WRONG_ARG_TYPE;
    int64_t count;
    if (int st = arg_get_container(ctx, position, 's', nullptr, nullptr, &count, nullptr, nullptr))
        return st;
    return count == 1 ? 0 : ST_NON_SCALAR;
}

// Turns the checked options value on top into a struct, in place.
void top_to_struct(EngineContext* ctx) {
    ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_is_plain(d)) {
        d->flags = VALUE_CONTAINER;
        d->kind = CONTAINER_STRUCT;
        return;
    }
    if (d->kind != CONTAINER_STRUCT_ARRAY) return;
    uint64_t* first;
    arg_get_container(ctx, 0, 's', nullptr, nullptr, nullptr, nullptr, &first);
    uint64_t* p = value_payload(ctx, 0);
    const int64_t head = first - p;
    const int64_t size = d->size;
    std::memmove(p, first, size_t(size - head) * 8);
    d->kind = CONTAINER_STRUCT;
    top_resize(ctx, size - head);
}

// Updates the options value at position n - 1 (n odd) with the pairs above
// it; one struct replaces the n values.
int update_options(EngineContext* ctx, int n, const OptionDescriptor* table) {
    const int base = n - 1;
    if (int st = check_options_value(ctx, base)) return st;
    int64_t grow = 0;
    for (int pos = base - 1; pos >= 1; pos -= 2) {
        int32_t field;
        if (int st = pair_field(ctx, pos, table, &field)) return st;
        grow += 2 + int64_t(value_desc(ctx, pos - 1)->size);
    }
    if (int64_t(ctx->data_top) + grow + 1 > ctx->data_cap) return ST_DATA_OVERFLOW;
    roll_to_top(ctx, base);
    top_to_struct(ctx);
    // With the struct on top each pair lies one place deeper.
    for (int pos = base; pos >= 2; pos -= 2) {
        int32_t field;
        pair_field(ctx, pos, table, &field);
        if (int st = top_struct_put_field(ctx, field, pos - 1)) return st;
    }
    return stack_drop_below(ctx, 1, n - 1);
}

// Whether every field of the struct or struct array at a position names an
// option; fields receives their number.
bool fields_are_options(EngineContext* ctx, int position, const OptionDescriptor* table,
                        int32_t* fields) {
    int64_t count;
    int32_t f;
    uint64_t* r;
    if (arg_get_container(ctx, position, 's', nullptr, nullptr, &count, &f, &r)) return false;
    *fields = f;
    if (count == 0) return f == 0; // an empty struct array keeps no names
    for (int32_t j = 0; j < f; ++j, r = record_next(r))
        if (option_of_symbol(ctx, reinterpret_cast<const ValueRecord*>(r)->name, table) < 0)
            return false;
    return true;
}

bool is_options_struct(EngineContext* ctx, int position, const OptionDescriptor* table) {
    int32_t f;
    return value_is_struct(ctx, position) && fields_are_options(ctx, position, table, &f);
}

// Named pairs on top: markers at positions 1, 3, ... within n.
int top_pairs(EngineContext* ctx, int n) {
    int k = 0;
    while (2 * k + 1 < n && value_is_named_marker(ctx, 2 * k + 1))
        ++k;
    return k;
}

// The first struct from the top, outside named pairs, with at least one
// field and only option fields; -1 when there is none.
int find_options_struct(EngineContext* ctx, int n, const OptionDescriptor* table) {
    for (int q = 0; q < n; ++q) {
        if (value_is_named_marker(ctx, q) || (q + 1 < n && value_is_named_marker(ctx, q + 1)))
            continue;
        int32_t f;
        if (value_is_struct(ctx, q) && fields_are_options(ctx, q, table, &f) && f > 0) return q;
    }
    return -1;
}

bool record_is_empty_matrix(const ValueRecord* r) {
    return (r->flags & kClassBits & ~uint32_t(VALUE_COMPLEX)) == 0 && r->size == 0;
}

} // namespace

int find_option(const char* name, const OptionDescriptor* table, int len) {
    if (name == nullptr || table == nullptr) return -1;
    const size_t n = len < 0 ? std::strlen(name) : size_t(len);
    for (int i = 0; table[i].type != OPT_END; ++i) {
        const char* o = table[i].name;
        if (o != nullptr && std::strlen(o) == n && std::memcmp(o, name, n) == 0) return i;
    }
    return -1;
}

int build_option_set(EngineContext* ctx, int n, const OptionDescriptor* table) {
    if (n < 0) return ST_TOO_FEW_INPUTS;
    if (n % 2) return update_options(ctx, n, table);
    if (int st = push_defaults(ctx, table)) return st;
    if (n == 0) return 0;
    stack_move_top_under(ctx, n + 1);
    int st = update_options(ctx, n + 1, table);
    if (st) stack_drop_below(ctx, n, 1);
    return st;
}

int options_parse_args(EngineContext* ctx, int* nargin, int position, bool optional,
                       const OptionDescriptor* table) {
    const int n = *nargin;
    if (position == -4) {
        const int q = find_options_struct(ctx, n, table);
        position = -1;
        if (q >= 0) {
            const int below = 2 * top_pairs(ctx, n);
            roll_to_top(ctx, q);
            stack_move_top_under(ctx, below + 1);
            position = below;
        }
    }
    if (position < 0) {
        const int below = 2 * top_pairs(ctx, n);
        bool take = false;
        if (below < n && (position == -2 || position == -3))
            take = value_is_struct(ctx, below) || (position == -3 && is_empty_matrix(ctx, below));
        if (take) {
            position = below;
        } else if (below > 0) {
            position = below - 1;
        } else {
            if (optional) return 0;
            if (int st = push_empty_struct(ctx)) return st;
            *nargin = n + 1;
            return 0;
        }
    }
    const bool found = position < n && (desc_is_plain(value_desc(ctx, position)) ||
                                        is_options_struct(ctx, position, table));
    // The option pairs above the options argument, or from the position up
    // when there is none; every check comes before anything moves.
    const int scan_from = found ? position - 1 : (position < n ? position : n - 1);
    int pairs = 0;
    int64_t grow = 0;
    for (int p = scan_from; p >= 1;) {
        if (!value_is_named_marker(ctx, p)) {
            --p;
            continue;
        }
        if (option_of_symbol(ctx, value_desc(ctx, p)->kind, table) >= 0) {
            ++pairs;
            grow += 2 + int64_t(value_desc(ctx, p - 1)->size);
        }
        p -= 2;
    }
    if (!found && pairs == 0 && optional) return 0;
    if (found) {
        if (int st = check_options_value(ctx, position)) return st;
    }
    if (int64_t(ctx->data_top) + grow + 1 > ctx->data_cap) return ST_DATA_OVERFLOW;
    if (!found) {
        if (int st = push_empty_struct(ctx)) return st;
    }
    // The options value, then the pairs deepest first, come to the top in
    // order; a value at original position q then lies at q + shift + moved.
    const int shift = found ? 0 : 1;
    int moved = 0;
    if (found) {
        roll_to_top(ctx, position);
        moved = 1;
    }
    for (int p = scan_from; p >= 1;) {
        if (!value_is_named_marker(ctx, p + shift + moved)) {
            --p;
            continue;
        }
        if (option_of_symbol(ctx, value_desc(ctx, p + shift + moved)->kind, table) >= 0) {
            roll_to_top(ctx, p + shift + moved);
            ++moved;
            roll_to_top(ctx, p - 1 + shift + moved);
            ++moved;
        }
        p -= 2;
    }
    if (int st = update_options(ctx, 1 + 2 * pairs, table)) return st;
    if (found) stack_move_top_under(ctx, position - 2 * pairs + 1);
    *nargin = n - 2 * pairs + (found ? 0 : 1);
    return 0;
}

int option_push_value(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table) {
    if (!is_empty_matrix(ctx, k)) {
        const int32_t field = sym_find(ctx, name, -1);
        if (field != 0) {
            const ValueDescriptor* d = value_desc(ctx, k);
            if (desc_class(d) != VALUE_CONTAINER) return ST_WRONG_TYPE;
            uint64_t* r = value_payload(ctx, k);
            const uint64_t* end = r + d->size;
            for (; r < end; r = record_next(r)) {
                const auto* h = reinterpret_cast<const ValueRecord*>(r);
                if (h->name != field) continue;
                if (!record_is_empty_matrix(h)) return push_value_record(ctx, r);
                break;
            }
        }
    }
    const int i = find_option(name, table, -1);
    if (i < 0) return ST_UNDEFINED_FIELD;
    return push_default(ctx, table[i]);
}

int pop_option_double(EngineContext* ctx, double fallback, double* out) {
    ArrayView v;
    if (array_view(ctx, 0, &v) && !(elem_is_float(v.code) && elem_bytes(v.code) == 8)) {
        if (int st = convert_to_float_class(ctx, 0, false, nullptr)) return st;
    }
    int st = 0;
    double x = fallback;
    if (array_view(ctx, 0, &v)) {
        if (v.count == 1)
            std::memcpy(&x, v.data, 8);
        else if (v.count > 1)
            st = ST_BAD_SIZE;
    } else {
        // Lists and the null value without elements read as empty.
        int64_t count = 0;
        const bool empty =
            value_is_null(ctx, 0) ||
            (arg_get_container(ctx, 0, '?', nullptr, nullptr, &count, nullptr, nullptr) == 0 &&
             count == 0);
        if (!empty) st = ST_WRONG_TYPE;
    }
    pop_top(ctx);
    if (st == 0) *out = x;
    return st;
}

int get_option_double(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table,
                      double fallback, double* out) {
    const int i = find_option(name, table, -1);
    if (i < 0) return ST_UNDEFINED_FIELD;
    const uint32_t type = table[i].type;
    if (type == OPT_REAL || type == OPT_BOOL) fallback = table[i].defaults[0];
    if (int st = option_push_value(ctx, k, name, table)) return st;
    return pop_option_double(ctx, fallback, out);
}

int get_option_bool(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table,
                    bool fallback, bool* out) {
    double x;
    if (int st = get_option_double(ctx, k, name, table, fallback ? 1.0 : 0.0, &x)) return st;
    *out = x != 0;
    return 0;
}
