// Calls by name: the resolution of a name at a call (methods by the class of
// the object arguments and their parent objects, plain user functions,
// builtin records in registry order, core functions), the preparation of
// the call, class precedence, function signatures and code fragments.
//
// A builtin record or core function runs through a call stub: its call
// instruction and retexpr, copied to the data stack as a plain row under the
// arguments and run in a frame of its own. Outputs that the callee gives
// beyond those asked for lie under them (the first output is on top), and
// retexpr keeps only the ones asked for, so the stub never pops.
#include <algorithm>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/context.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"
#include "engine/core/upcalls.h"

namespace {

constexpr int kAnyCount = 64;    // a record's maximum count of 64 or more: no limit
constexpr int kNoLimit = 32767;  // a signature's count without a limit
constexpr int kStubWordsMax = 5; // opcode, nargin, nargout, pushvoid, retexpr

bool name_fits(const char* name) {
    return strnlen(name, kFunctionNameMax + 1) <= kFunctionNameMax;
}

int raise_named(EngineContext* ctx, int code, int number, const char* name) {
    // The name is whole here: a text that names nothing is shown as given.
    if (number < 0) return err_format_whole_name(ctx, code, name);
    return err_format(ctx, code, -1, 0, number, name);
}

// An object of a class written in the language: a container whose kind is
// its class symbol.
bool is_language_object(uint32_t flags, int32_t kind) {
    return (flags & kClassBits) == VALUE_CONTAINER && (kind < 0 || kind >= 5);
}

// The class of highest precedence among the object arguments (0 when none)
// and the position of its first object.
int32_t dispatch_class(EngineContext* ctx, int nargin, int* at) {
    int32_t cls = 0;
    for (int position = nargin - 1; position >= 0; --position) {
        const ValueDescriptor* d = value_desc(ctx, position);
        if (!is_language_object(d->flags, d->kind) || d->kind == cls) continue;
        if (cls == 0 || class_precedence(ctx, d->kind, cls)) {
            cls = d->kind;
            *at = position;
        }
    }
    return cls;
}

// The method `name` of class `cls` visible from the library; -1 when none.
int32_t find_method(EngineContext* ctx, const char* name, int32_t cls, int32_t library) {
    const char* text;
    int len;
    if (sym_name(ctx, cls, &text, &len) != 0) return -1;
    return find_function(text, name, int(std::strlen(name)), ctx, len, library, true, nullptr);
}

// A leading field of an object that holds its parent object: an object
// whose class symbol is the field's name.
bool is_parent_field(const ValueRecord* r) {
    return r->name != 0 && r->kind == r->name && is_language_object(r->flags, r->kind);
}

// Looks for the method in the classes of the parent objects inside the
// object at `position`, depth first: a parent's own parents come before the
// next parent. The walk keeps (next record, end) pairs of data-stack units
// in the free data stack; 3 when it goes deeper than that room.
int find_in_parents(EngineContext* ctx, const char* name, int32_t library, int position,
                    int32_t* index, int32_t* cls) {
    *index = -1;
    const int64_t room = int64_t(ctx->data_cap) - ctx->data_top;
    int64_t* walk = reinterpret_cast<int64_t*>(ctx->data_base + ctx->data_top);
    const int64_t base = value_payload(ctx, position) - ctx->data_base;
    if (room < 2) return ST_DATA_OVERFLOW;
    walk[0] = base;
    walk[1] = base + value_desc(ctx, position)->size;
    for (int64_t depth = 1; depth > 0;) {
        int64_t* level = walk + 2 * (depth - 1);
        const auto* r = reinterpret_cast<const ValueRecord*>(ctx->data_base + level[0]);
        if (level[0] + 2 > level[1] || r->size < 0 || level[0] + 2 + r->size > level[1] ||
            !is_parent_field(r)) {
            --depth; // a level ends at its first field that holds no parent
            continue;
        }
        level[0] += 2 + r->size;
        const int32_t found = find_method(ctx, name, r->kind, library);
        if (found >= 0) {
            *index = found;
            *cls = r->kind;
            return 0;
        }
        if (2 * (depth + 1) > room) return ST_DATA_OVERFLOW;
        const int64_t at = (reinterpret_cast<const uint64_t*>(r) + 2) - ctx->data_base;
        walk[2 * depth] = at;
        walk[2 * depth + 1] = at + r->size;
        ++depth;
    }
    return 0;
}

// A function file that no code has named yet: a call by name declares the
// function of no library on its first use, and so do calls that reach the
// name only at run time (feval, function values), from any library. The
// "+readfn" hooks are asked whether they have the text (read into the free
// data stack and dropped); the entry, pending, compiles when it is entered.
// -1 when no hook has it.
int32_t function_file(EngineContext* ctx, const char* name, int len) {
    const int32_t known = find_function(nullptr, name, len, ctx, 0, 0, false, nullptr);
    if (known >= 0) return known;
    if (len < 1 || len > kName32 || !hook_exists(ctx, "+readfn")) return -1;
    for (int k = 0; k < len; ++k) {
        const char c = name[k];
        const bool ident =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ident) return -1;
    }
    char key[kName32 + 1] = {};
    std::memcpy(key, name, size_t(len));
    char* buffer = reinterpret_cast<char*>(ctx->data_base + ctx->data_top);
    const int size =
        int(std::min<int64_t>(8 * (int64_t(ctx->data_cap) - ctx->data_top), INT32_MAX));
    bool found = false;
    for_each_hook(ctx, "+readfn", [&](const BuiltinRecord* rec) {
        int count = 0, line = 1;
        uint8_t flag = 0;
        const int st = call_read_source_hook(ctx, rec, key, "m", nullptr, buffer, size, &count, 0,
                                             &line, &flag);
        if (st == ST_NOT_HERE) return false;
        // A text too large for the room left is there all the same.
        found = st == ST_OK || st == ST_DATA_OVERFLOW;
        return true;
    });
    int32_t index = -1;
    if (!found || declare_function(ctx, key, len, nullptr, 0, 0, {}, 0, &index) != ST_OK) return -1;
    return index;
}

// The counts that the header of user function `index` gives, compiling it
// when it is not yet.
int user_signature(EngineContext* ctx, int32_t index, int* inputs, int* outputs, bool* varargin,
                   bool* namedargin, bool* varargout) {
    const FunctionBlockHeader* h;
    if (int st = user_function_block(ctx, index, &h)) return st;
    *inputs = h->inputs;
    *outputs = h->outputs;
    *varargin = (h->flags & FB_VARARGIN) != 0;
    *namedargin = (h->flags & FB_NAMEDARGIN) != 0;
    *varargout = (h->flags & FB_VARARGOUT) != 0;
    return 0;
}

// A user function for the call: a method of the dispatch class or of its
// parent objects' classes, else a plain function (or constructor).
int resolve_user(EngineContext* ctx, const char* name, int32_t library, int nargin,
                 int32_t* out_class, int32_t* user) {
    int position = 0;
    const int32_t cls = out_class ? dispatch_class(ctx, nargin, &position) : 0;
    if (cls != 0) {
        int32_t found = find_method(ctx, name, cls, library);
        int32_t found_cls = cls;
        if (found < 0)
            if (int st = find_in_parents(ctx, name, library, position, &found, &found_cls))
                return st;
        if (found >= 0) {
            *user = found;
            *out_class = found_cls;
            return 0;
        }
    }
    int32_t entry_cls = 0;
    *user = find_function(nullptr, name, int(std::strlen(name)), ctx, 0, library, true, &entry_cls);
    if (out_class) *out_class = *user >= 0 ? entry_cls : 0;
    return 0;
}

// The first native-class object argument's class id; 0 when none.
int32_t native_class_argument(EngineContext* ctx, int nargin) {
    for (int position = nargin - 1; position >= 0; --position) {
        const ValueDescriptor* d = value_desc(ctx, position);
        if ((d->flags & kClassBits) == VALUE_TYPED && d->kind >= BLOCK_FIRST_NATIVE_CLASS)
            return d->kind;
    }
    return 0;
}

bool record_takes(int n, int lo, int hi) {
    return n >= lo && (hi >= kAnyCount || n <= hi);
}

// The first builtin record of the name that takes the counts; a candidate
// with the name but not the counts records 191 or 192 in *code, *number.
const BuiltinRecord* resolve_builtin(EngineContext* ctx, const char* name, int nargin, int nargout,
                                     int32_t* k, int* code, int* number) {
    const int32_t object = native_class_argument(ctx, nargin);
    for (const BuiltinRecord* r = nullptr; (r = find_library_record(ctx, name, r, object, k));) {
        if (builtin_record_is_special(r) || r->handler == nullptr) continue;
        if (object == 0 ? r->cls > 0 : r->cls == 0) continue;
        if (!record_takes(nargin, r->min_in, r->max_in)) {
            *code = ST_WRONG_NARGIN;
            *number = nargin;
            continue;
        }
        if (nargout >= 0 && !record_takes(nargout, r->min_out, r->max_out)) {
            *code = ST_WRONG_NARGOUT;
            *number = nargout;
            continue;
        }
        return r;
    }
    return nullptr;
}

const CoreFunctionRecord* resolve_core(const char* name, int nargin, int nargout, int* code,
                                       int* number) {
    const int i = core_function_find(name, -1);
    if (i < 0) return nullptr;
    const CoreFunctionRecord& r = kCoreFunctions[i];
    if (!countspec_accepts(r.in, nargin)) {
        *code = ST_WRONG_NARGIN;
        *number = nargin;
        return nullptr;
    }
    if (nargout >= 0 && !countspec_accepts(r.out, nargout)) {
        *code = ST_WRONG_NARGOUT;
        *number = nargout;
        return nullptr;
    }
    return &r;
}

// What the builtin records (when builtin) and then the core functions (when
// core) give a call of `name` with these counts: the record's number or the
// core function's index (-1 none), and the fault of a candidate that had the
// name but not the counts.
struct LibraryAnswer {
    int32_t builtin;
    int32_t core;
    int32_t code;
    int32_t count;
};

LibraryAnswer look_up_by_name(EngineContext* ctx, const char* name, int nargin, int nargout,
                              bool builtin, bool core) {
    LibraryAnswer answer{-1, -1, ST_UNDEFINED_FUNCTION, -1};
    if (builtin && resolve_builtin(ctx, name, nargin, nargout, &answer.builtin, &answer.code,
                                   &answer.count) == nullptr)
        answer.builtin = -1;
    if (answer.builtin < 0 && core) {
        const CoreFunctionRecord* r =
            resolve_core(name, nargin, nargout, &answer.code, &answer.count);
        if (r) answer.core = int32_t(r - kCoreFunctions);
    }
    return answer;
}

// A remembered answer: the name (zero-padded to 32 bytes) and what decided
// it. The registry cannot change once the libraries are sealed, so neither
// can the answer.
struct NameLookup {
    char name[kName32];
    int32_t nargin, nargout, object, asked;
    LibraryAnswer answer;
    int32_t unused[2];
};
constexpr int kNameLookups = int(sizeof(EngineContext::name_lookups) / (sizeof(NameLookup)));
static_assert(kNameLookups * sizeof(NameLookup) == sizeof(EngineContext::name_lookups));

// look_up_by_name, remembered for the calls of a loop: the registry is
// scanned by name once per name and counts instead of at every call.
LibraryAnswer answer_by_name(EngineContext* ctx, const char* name, int nargin, int nargout,
                             bool builtin, bool core) {
    if (!ctx->libraries_sealed) return look_up_by_name(ctx, name, nargin, nargout, builtin, core);
    char key[kName32];
    name32_store(key, name, -1);
    uint32_t hash = 2166136261u;
    for (char c : key)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    auto* memo = reinterpret_cast<NameLookup*>(ctx->name_lookups) +
                 (hash ^ uint32_t(nargin) * 31u ^ uint32_t(nargout) * 131u) % kNameLookups;
    const int32_t object = native_class_argument(ctx, nargin);
    const int32_t asked = (builtin ? 1 : 0) | (core ? 2 : 0);
    if (memo->asked != asked || memo->nargin != nargin || memo->nargout != nargout ||
        memo->object != object || std::memcmp(memo->name, key, kName32) != 0) {
        std::memcpy(memo->name, key, kName32);
        memo->nargin = nargin;
        memo->nargout = nargout;
        memo->object = object;
        memo->asked = asked;
        memo->answer = look_up_by_name(ctx, name, nargin, nargout, builtin, core);
    }
    return memo->answer;
}

// The counts of the builtins and the core function of one name, against
// those of a call that reached no user function of that name.
struct CountCheck {
    int nargin, nargout;
    bool seen = false, takes = false, inputs_taken = false;
    bool above = true, below = true, outputs_above = true;

    // Limits below 0 are none.
    void add(int min_in, int max_in, int min_out, int max_out) {
        seen = true;
        above = above && max_in >= 0 && nargin > max_in;
        below = below && nargin < min_in;
        if (nargin < min_in || (max_in >= 0 && nargin > max_in)) return;
        inputs_taken = true;
        const bool out_fits =
            nargout < 0 || (nargout >= min_out && (max_out < 0 || nargout <= max_out));
        takes = takes || out_fits;
        outputs_above = outputs_above && nargout >= 0 && max_out >= 0 && nargout > max_out;
    }
};

// A call of a name that only builtins or a core function carry, none of
// which takes its counts, fails for its counts, not as an undefined name:
// inputs above or below every limit give 124 or 125, between limits 191,
// else the outputs 126 or 127. 0 when the name is none of theirs or one
// takes the call.
int count_fault(EngineContext* ctx, const char* name, int nargin, int nargout) {
    CountCheck c{nargin, nargout};
    const int32_t object = native_class_argument(ctx, nargin);
    int32_t k = 0;
    for (const BuiltinRecord* r = nullptr; (r = find_library_record(ctx, name, r, object, &k));) {
        if (builtin_record_is_special(r) || r->handler == nullptr) continue;
        if (object == 0 ? r->cls > 0 : r->cls == 0) continue;
        auto limit = [](int v) { return v >= kAnyCount ? -1 : v; };
        c.add(r->min_in, limit(r->max_in), r->min_out, limit(r->max_out));
    }
    if (const int i = core_function_find(name, -1); i >= 0) {
        const CoreFunctionRecord& r = kCoreFunctions[i];
        c.add(countspec_min(r.in), countspec_max(r.in), countspec_min(r.out), countspec_max(r.out));
    }
    if (!c.seen || c.takes) return 0;
    if (!c.inputs_taken) {
        if (c.above || c.below)
            return raise_named(ctx, c.above ? ST_TOO_MANY_INPUTS : ST_TOO_FEW_INPUTS, -1, name);
        return raise_named(ctx, ST_WRONG_NARGIN, nargin, name);
    }
    return raise_named(ctx, c.outputs_above ? ST_TOO_MANY_OUTPUTS : ST_TOO_FEW_ARGOUT, -1, name);
}

// Enters a frame without a block whose code is `count` words, followed by
// retexpr, copied to the data stack under the nargin arguments. Checks room
// first, so that a failure changes nothing.
int enter_copied_code(EngineContext* ctx, const CodeWord* code, int32_t count, int32_t extra_slots,
                      int32_t library, int nargin, int nargout, bool save_location) {
    if (count < 0 || extra_slots < 0) return ST_ILLEGAL;
    const int64_t units = (int64_t(count) + 1 + 3) / 4;
    if (int64_t(ctx->desc_top) + kFrameHeaderWords + extra_slots + 3 >= ctx->desc_cap)
        return ST_STACK_OVERFLOW;
    if (int64_t(ctx->data_top) + units >= ctx->data_cap) return ST_DATA_OVERFLOW;
    const CodeLocation* caller = save_location ? &ctx->location : nullptr;
    if (int st = enter_function(ctx, caller, nullptr, library, 0, nargout, nargin)) return st;
    if (extra_slots > 0) {
        int32_t* slots = ctx->desc_base + ctx->frame + kFrameHeaderWords;
        std::memmove(slots + extra_slots, slots, size_t(3 * nargin) * 4);
        std::fill(slots, slots + extra_slots, -1);
        ctx->desc_base[ctx->frame + FRAME_LOCAL_COUNT] = extra_slots;
        ctx->desc_top += extra_slots;
    }
    double* row;
    push_matrix(ctx, 1, int32_t(units), &row, nullptr);
    auto* words = reinterpret_cast<CodeWord*>(row);
    std::memset(words, 0, size_t(units) * 8);
    std::memmove(words, code, size_t(count) * 2);
    words[count] = OP_RETEXPR;
    stack_move_top_under(ctx, nargin + 1);
    code_location_of(ctx, reinterpret_cast<const CodeWord*>(value_payload(ctx, nargin)),
                     &ctx->location);
    ctx->err_line = 0;
    ctx->err_function = -1;
    ctx->err_as_caller = 0;
    return 0;
}

// The library of function-table entry `index`: its frames' call parameter.
int32_t function_library(EngineContext* ctx, int32_t index) {
    return int32_t(uint32_t(funtab_entry(ctx, index)->flags) & kFunLibraryMask);
}

int enter_user_function(EngineContext* ctx, int32_t index, int32_t cls, int nargin, int nargout,
                        bool save_location) {
    const FunctionBlockHeader* block;
    if (int st = user_function_block(ctx, index, &block)) {
        // A forward reference to a builtin's name, given counts it does
        // not take, finds no source: its counts are the fault.
        if (st != ST_UNDEFINED_NAME) return st;
        char name[kName32 + 1] = {};
        const char* text;
        int len;
        if (sym_name(ctx, funtab_entry(ctx, index)->name, &text, &len) == 0)
            name32_store(name, text, len);
        const int fault = count_fault(ctx, name, nargin, nargout);
        return fault != 0 ? fault : st;
    }
    const int32_t library = function_library(ctx, index);
    const CodeLocation* caller = save_location ? &ctx->location : nullptr;
    if (int st = enter_function(ctx, caller, block, library, cls, nargout, nargin)) return st;
    int32_t* w = ctx->desc_base + ctx->frame;
    if (block->flags & FB_TRUSTED) w[FRAME_SANDBOXED] = 0;
    if (block->flags & FB_SANDBOXED) w[FRAME_SANDBOXED] = 1;
    code_location_of(ctx, function_first_code(block), &ctx->location);
    ctx->err_function = -1;
    return 0;
}

// The stub of builtin record k: {360 + k, nargin, outputs}. A statement asks
// for one output when the record must give one, else none, and the stub
// then pushes the no-value marker in its place.
int call_builtin_record(EngineContext* ctx, const BuiltinRecord* rec, int32_t number,
                        int32_t library, int nargin, int nargout, bool save_location) {
    const int outputs = nargout >= 0 ? nargout : rec->min_out > 0 ? 1 : 0;
    if (rec->max_out < kAnyCount && outputs > rec->max_out) return ST_TOO_MANY_OUTPUTS;
    CodeWord stub[kStubWordsMax];
    int n = 0;
    stub[n++] = CodeWord(number);
    stub[n++] = CodeWord(nargin);
    stub[n++] = CodeWord(std::max<int>(outputs, rec->min_out));
    if (nargout < 0 && outputs == 0) stub[n++] = OP_PUSHVOID;
    return enter_copied_code(ctx, stub, n, 0, library, nargin, nargout < 0 ? 1 : outputs,
                             save_location);
}

// The stub of a core function: its opcode, the input count when it takes a
// varying number of inputs, the output count when it gives a varying number.
int call_core_function(EngineContext* ctx, const CoreFunctionRecord& r, int32_t library, int nargin,
                       int nargout, bool save_location) {
    const int outputs = nargout >= 0 ? nargout : (r.out & 0x7f) != 0 ? 1 : 0;
    const int least = countspec_min(r.out);
    if (!countspec_accepts(r.out, outputs) && least < outputs) return ST_TOO_MANY_OUTPUTS;
    CodeWord stub[kStubWordsMax];
    int n = 0;
    stub[n++] = CodeWord(r.opcode);
    if (countspec_is_variable(r.in)) stub[n++] = CodeWord(nargin);
    if (countspec_is_variable(r.out)) stub[n++] = CodeWord(outputs);
    if (nargout < 0 && outputs == 0) stub[n++] = OP_PUSHVOID;
    return enter_copied_code(ctx, stub, n, 0, library, nargin, nargout < 0 ? 1 : outputs,
                             save_location);
}

int prepare_call(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                 bool user_only, bool builtins_only, bool save_location) {
    if (!name_fits(name)) return err_format(ctx, ST_UNDEFINED_FUNCTION, -1, 0, -1, name);
    // The workspace's frame belongs to no library (its word is -1).
    library = std::max(library, 0);
    int32_t cls = 0, user = -1, number = 0;
    const BuiltinRecord* rec = nullptr;
    const CoreFunctionRecord* core = nullptr;
    int st;
    if (user_only) {
        st = resolve_user(ctx, name, library, nargin, &cls, &user);
        if (st == 0 && user < 0) user = function_file(ctx, name, int(std::strlen(name)));
        if (st == 0 && user < 0) {
            const int fault = count_fault(ctx, name, nargin, nargout);
            return fault != 0 ? fault : raise_named(ctx, ST_UNDEFINED_NAME, -1, name);
        }
    } else {
        st = resolve_function(&cls, ctx, name, library, nargin, -1, builtins_only ? nullptr : &user,
                              &rec, &number, &core);
    }
    if (st) return st;
    if (user >= 0) return enter_user_function(ctx, user, cls, nargin, nargout, save_location);
    if (rec) return call_builtin_record(ctx, rec, number, library, nargin, nargout, save_location);
    return call_core_function(ctx, *core, library, nargin, nargout, save_location);
}

} // namespace

int resolve_function(int32_t* out_class, EngineContext* ctx, const char* name, int32_t library,
                     int nargin, int nargout, int32_t* user, const BuiltinRecord** builtin,
                     int32_t* number, const CoreFunctionRecord** core) {
    if (user) *user = -1;
    if (builtin) *builtin = nullptr;
    if (core) *core = nullptr;
    if (out_class) *out_class = 0;
    if (!name_fits(name)) return err_format(ctx, ST_UNDEFINED_FUNCTION, -1, 0, -1, name);
    library = std::max(library, 0);
    if (user) {
        if (int st = resolve_user(ctx, name, library, nargin, out_class, user)) return st;
        if (*user >= 0) return 0;
    }
    int code = ST_UNDEFINED_FUNCTION, count = -1;
    if (builtin || core) {
        const LibraryAnswer answer = answer_by_name(ctx, name, nargin, nargout, builtin, core);
        code = answer.code;
        count = answer.count;
        if (answer.builtin >= 0) {
            int32_t at;
            *builtin = locate_builtin(ctx, answer.builtin, &at);
            if (number) *number = kFirstBuiltinOpcode + answer.builtin;
            return 0;
        }
        if (answer.core >= 0) {
            *core = &kCoreFunctions[answer.core];
            return 0;
        }
    }
    if (user && (*user = function_file(ctx, name, int(std::strlen(name)))) >= 0) return 0;
    return raise_named(ctx, code, count, name);
}

int call_by_name(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                 bool user_only, bool builtins_only, bool save_location) {
    const int st =
        prepare_call(ctx, name, library, nargin, nargout, user_only, builtins_only, save_location);
    if (st) ctx->location.kind = 0;
    return st;
}

int call_user_symbol(EngineContext* ctx, int32_t sym, int32_t library, int nargin, int nargout) {
    // Objects may take the call as methods, which are looked for by name. A
    // real scalar is none, and a call of only those may take the short entry.
    bool scalars = true;
    for (int position = 0; position < nargin; ++position) {
        const ValueDescriptor* d = value_desc(ctx, position);
        if (d->flags == 0 && d->size == 1 && d->kind == 1) continue;
        if (is_language_object(d->flags, d->kind)) return kNotTaken;
        scalars = false;
    }
    int32_t cls = 0;
    const int32_t user = find_called_function(ctx, sym, std::max(library, 0), &cls);
    if (user < 0) return kNotTaken;
    if (const FunctionBlockHeader* block = scalars ? compiled_function_block(ctx, user) : nullptr) {
        const int st =
            enter_scalar_call(ctx, block, function_library(ctx, user), cls, nargout, nargin);
        if (st != kCallNotTaken) return st;
    }
    const int st = enter_user_function(ctx, user, cls, nargin, nargout, true);
    if (st) ctx->location.kind = 0;
    return st;
}

int call_named_in_place(EngineContext* ctx, const char* name, int nargin, int nargout) {
    return call_by_name(ctx, name, running_library(ctx), nargin, nargout, false, false, true);
}

bool class_precedence(EngineContext* ctx, int32_t a, int32_t b) {
    const int32_t n = std::min(ctx->fun_count, ctx->fun_max);
    const int64_t code_words = int64_t(ctx->code_used) - int64_t(ctx->fun_max) * 8;
    for (int32_t i = 1; i < n; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (e->name != FUN_ENTRY_PRECEDENCE || (e->flags != a && e->flags != b)) continue;
        // {count; count class symbols}, all 16-bit words.
        const int64_t at = int64_t(e->code) - 1;
        if (at < 0 || at >= code_words) continue;
        const CodeWord* list = code_origin(ctx) + at;
        const int64_t count = list[0];
        if (count < 0 || at + 1 + count > code_words) continue;
        const int32_t other = e->flags == a ? b : a;
        bool listed = false;
        for (int64_t k = 1; k <= count && !listed; ++k)
            listed = int32_t(list[k]) == other;
        if (!listed) continue;
        const bool superior = e->cls != 0;
        return e->flags == a ? superior : !superior;
    }
    return false;
}

int get_function_signature(EngineContext* ctx, const char* name, const char* cls, int32_t library,
                           bool use_list, int* inputs, int* outputs, bool* varargin,
                           bool* namedargin, bool* varargout) {
    const int len = int(std::strlen(name));
    library = std::max(library, 0);
    const int32_t index =
        cls ? find_function(cls, name, len, ctx, int(std::strlen(cls)), library, use_list, nullptr)
            : find_function_qualified(len, name, ctx, library);
    if (index >= 0)
        return user_signature(ctx, index, inputs, outputs, varargin, namedargin, varargout);
    int32_t k;
    const BuiltinRecord* r = nullptr;
    // Methods of native classes are no functions of their own name.
    while ((r = find_library_record(ctx, name, r, 0, &k)) &&
           (builtin_record_is_special(r) || r->cls > 0)) {
    }
    if (r) {
        *inputs = r->max_in;
        *outputs = r->max_out;
        *varargin = r->max_in == kAnyCount || r->max_in == kAnyCount + 1;
        *namedargin = r->max_in == kAnyCount + 1;
        *varargout = r->max_out >= kAnyCount;
        return 0;
    }
    const int core = name_fits(name) ? core_function_find(name, len) : -1;
    if (core < 0) {
        const int32_t file = cls ? -1 : function_file(ctx, name, len);
        if (file >= 0)
            return user_signature(ctx, file, inputs, outputs, varargin, namedargin, varargout);
        return raise_named(ctx, ST_UNDEFINED_NAME, -1, name);
    }
    const CoreFunctionRecord& c = kCoreFunctions[core];
    const int in_max = countspec_max(c.in), out_max = countspec_max(c.out);
    *inputs = in_max < 0 ? kNoLimit : in_max;
    *outputs = out_max < 0 ? kNoLimit : out_max;
    *varargin = in_max < 0;
    *namedargin = c.in == kCountNamed;
    *varargout = out_max < 0;
    return 0;
}

int enter_code_fragment(int extra_slots, int nargout, EngineContext* ctx, const CodeWord* code,
                        int32_t count, int nargin, int32_t library) {
    return enter_copied_code(ctx, code, count, extra_slots, library, nargin, nargout, true);
}

const FunctionBlockHeader* compiled_function_block(EngineContext* ctx, int32_t index) {
    if (index < 1 || index >= std::min(ctx->fun_count, ctx->fun_max)) return nullptr;
    const UserFunctionEntry* e = funtab_entry(ctx, index);
    if (!funtab_is_function(e) || e->code <= 0) return nullptr;
    return reinterpret_cast<const FunctionBlockHeader*>(code_origin(ctx) + e->code - 1);
}

void frame_set_sandboxed(EngineContext* ctx) {
    if (ctx->frame >= 0) ctx->desc_base[ctx->frame + FRAME_SANDBOXED] = 1;
}

bool running_function(EngineContext* ctx, int32_t* index, uint32_t* flags) {
    if (ctx->frame < 0) return false;
    const int32_t f = ctx->desc_base[ctx->frame + FRAME_CUR_FUNCTION];
    const FunctionBlockHeader* h = compiled_function_block(ctx, f);
    if (h == nullptr) return false;
    *index = f;
    *flags = uint16_t(h->flags);
    return true;
}

int user_function_block(EngineContext* ctx, int32_t index, const FunctionBlockHeader** block) {
    *block = compiled_function_block(ctx, index);
    if (*block) return 0;
    if (index < 1 || index >= std::min(ctx->fun_count, ctx->fun_max) ||
        !funtab_is_function(funtab_entry(ctx, index)))
        return ST_UNDEFINED_FUNCTION;
    if (int st = compile_function(ctx, index, nullptr, 0, true, 1)) return st;
    // The code is read after the compilation, which may have moved it.
    *block = compiled_function_block(ctx, index);
    if (*block) return 0;
    char name[kName32 + 1] = {};
    const char* text;
    int len;
    if (sym_name(ctx, funtab_entry(ctx, index)->name, &text, &len) == 0)
        name32_store(name, text, len);
    return raise_named(ctx, ST_UNDEFINED_FUNCTION, -1, name);
}

int find_compiled_function(EngineContext* ctx, const char* name, const FunctionBlockHeader** block,
                           int32_t* index) {
    const int32_t sym = name_fits(name) ? sym_find(ctx, name, -1) : 0;
    if (sym == 0) return ST_UNDEFINED_FUNCTION;
    for (int32_t i = 1; i < std::min(ctx->fun_count, ctx->fun_max); ++i) {
        if (funtab_entry(ctx, i)->name != sym) continue;
        *index = i;
        return user_function_block(ctx, i, block);
    }
    return ST_UNDEFINED_FUNCTION;
}
