// Sorting the named arguments of saxnew and xmlimport.
#include "formats/xmlfun/xml_named_args.h"

#include <cstring>

#include "engine/builtin.h"

int xml_named_args(EngineContext* ctx, int nargin, const char* const* names, int count,
                   XmlNamedArgs* args) {
    int32_t ids[XmlNamedArgs::kMaxNames] = {};
    for (int k = 0; k < count; ++k)
        if (int st = sym_intern(ctx, names[k], int(std::strlen(names[k])), 32, &ids[k])) return st;
    // Walks from position nargin-1 down to 0. A named marker takes the value just below it, and
    // both positions are skipped; any other value counts as positional. For example, with nargin 3
    // and a marker at 2, value_at gets 1 and position 0 becomes positional.
    for (int p = nargin - 1; p >= 0;) {
        if (value_is_named_marker(ctx, p)) {
            // The marker's kind is compared with the symbols interned above.
            const int32_t name = value_descriptor(ctx, p)->kind;
            int k = 0;
            while (k < count && ids[k] != name)
                ++k;
            // A marker at position 0 has no value below it.
            if (k == count || p == 0) return ST_UNKNOWN_NAMED_ARG;
            args->value_at[k] = p - 1;
            p -= 2;
            continue;
        }
        if (args->positional_count == XmlNamedArgs::kMaxPositional) return ST_TOO_MANY_INPUTS;
        args->positional[args->positional_count++] = p--;
    }
    return 0;
}

int xml_named_bool(EngineContext* ctx, const XmlNamedArgs& args, int k, bool fallback, bool* b) {
    *b = fallback;
    // When the name is absent (-1), the fallback stays.
    if (args.value_at[k] < 0) return 0;
    return arg_get_truth(ctx, args.value_at[k], b);
}
