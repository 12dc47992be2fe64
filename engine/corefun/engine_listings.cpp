// The listings of info and inmem. Each mode walks one table once and hands
// every item to a Listing, which either writes its line or pushes it as a
// value; the walks only read the engine's tables, and a failed push drops
// everything pushed so far, so the builtin can run again after the block grew.
#include "engine/corefun/engine_listings.h"

#include <cstdio>
#include <cstring>

#include "engine/builtin.h"
#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/callstack.h"
#include "engine/core/containers.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/core/symbols.h"
#include "engine/core/tasks.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

// The order of these fields is the index into kFieldNames and into the interned ids of a Listing,
// so a new field goes before kFieldCount and its name goes at the same place in kFieldNames.
enum Field {
    F_NAME,
    F_DEFINED,
    F_LOADED,
    F_LIBRARY,
    F_MODULE,
    F_CLASS,
    F_LINE,
    F_ID,
    F_TOTALTIME,
    F_TRUSTED,
    F_FUNCTION,
    F_PRIORITY,
    F_KIND,
    F_SUBLIBRARIES,
    F_MSG,
    kFieldCount,
};
// Holds one name per Field, in the same order; the Listing constructor interns each of them in
// turn.
constexpr const char* kFieldNames[kFieldCount] = {
    "name",      "defined", "loaded",   "library",  "module", "class",        "line", "id",
    "totaltime", "trusted", "function", "priority", "kind",   "sublibraries", "msg",
};

// One listing: lines written to a descriptor, or items pushed on the stacks
// and packed into one value at the end. Every call after a failure does
// nothing; finish reports the failure.
class Listing {
public:
    // Field names are interned first, so that no symbol is added while
    // texts taken from the symbol store are pushed.
    Listing(EngineContext* ctx, int fd, bool collect)
        : ctx_(ctx), fd_(fd), collect_(collect), base_top_(ctx->desc_top) {
        // The loop stops at the first failed intern, because pushing() turns false once st_ is
        // nonzero. While lines are written, pushing() is false from the start, so nothing is
        // interned.
        for (int f = 0; f < kFieldCount && pushing(); ++f)
            st_ = sym_intern(ctx_, kFieldNames[f], -1, kName32, &ids_[f]);
    }

    // Lets a lister build a different item from its line, as list_variables and list_function do.
    bool collecting() const { return collect_; }

    // The output calls do nothing while collecting, and the field calls do nothing while writing,
    // so a lister may call both kinds unconditionally.
    void write(const char* text, int len = -1) {
        if (!collect_) io_write(ctx_, fd_, text, len);
    }
    void number(double x) {
        if (!collect_) io_write_number(ctx_, fd_, x);
    }
    void end_line() {
        if (!collect_) io_write_newline(ctx_, fd_);
    }
    // A line of its own, for an empty table.
    void line(const char* text) {
        write(text);
        end_line();
    }

    // Items of a struct array: begin, fields, end. Nothing is pushed while
    // lines are written.
    void begin_item() {
        // Each field method pushes its value and then calls set, which names it with the field's
        // interned symbol.
        if (pushing()) st_ = push_empty_struct(ctx_);
    }
    void text_field(Field f, const char* text, int len) {
        if (pushing()) st_ = push_string_bytes(ctx_, len, text);
        set(f);
    }
    void number_field(Field f, double x) {
        if (pushing()) st_ = push_real(ctx_, x);
        set(f);
    }
    void bool_field(Field f, bool b) {
        if (pushing()) st_ = push_bool(ctx_, b);
        set(f);
    }
    void empty_field(Field f) {
        if (pushing()) st_ = push_empty(ctx_);
        set(f);
    }
    // The last n texts pushed with push_text become a list in field f.
    void list_field(Field f, int n) {
        // n may be 0, as for a library that uses no other library; it must equal the number of
        // push_text calls since the last field.
        if (pushing()) st_ = push_list_or_struct(ctx_, n, false, nullptr, 0);
        set(f);
    }
    // count_ grows only while pushing. It is the number of values finish packs, so each item needs
    // exactly one end_item.
    void end_item() {
        if (pushing()) ++count_;
    }

    // A text on its own: an item of a list of names, or an element of a
    // list field.
    void push_text(const char* text, int len) {
        if (pushing()) st_ = push_string_bytes(ctx_, len, text);
    }
    void text_item(const char* text, int len) {
        push_text(text, len);
        end_item();
    }

    // Packs the items: a struct array, or a list with names_only.
    int finish(bool names_only) {
        // Packs the count_ items into a list only while no step has failed. Unless names_only is
        // set, that list of structs then becomes a struct array.
        if (collect_ && st_ == 0) {
            st_ = push_list_or_struct(ctx_, count_, false, nullptr, 0);
            if (st_ == 0 && !names_only) st_ = top_struct_list_to_array(ctx_);
        }
        // On any failure, everything pushed since construction is dropped. The division assumes
        // desc_top grows by 3 per value: four values pushed leave desc_top at base_top_ + 12, and
        // 4 values are dropped.
        if (st_ != 0 && ctx_->desc_top > base_top_)
            stack_drop_below(ctx_, 0, (ctx_->desc_top - base_top_) / 3);
        return st_;
    }

private:
    // Pushes happen only in collect mode and only until the first nonzero status.
    bool pushing() const { return collect_ && st_ == 0; }
    void set(Field f) {
        if (pushing()) st_ = struct_set_field(ctx_, ids_[f]);
    }

    EngineContext* ctx_;
    int fd_;
    bool collect_;
    int32_t base_top_;
    int32_t count_ = 0;
    int st_ = 0;
    // Zero until interned; filled in Field order.
    int32_t ids_[kFieldCount] = {};
};

// The walks stop at the lesser of fun_count and fun_max. For example, fun_count 10 and fun_max 8
// give 8, so no entry past the table's capacity is read.
int32_t table_end(const EngineContext* ctx) {
    return ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
}

// The name symbol of library entry `index`, 0 when it is none.
int32_t library_name(EngineContext* ctx, int32_t index) {
    // Entry 0 and indexes outside the table give 0. A library entry keeps its name symbol in its
    // flags field.
    if (index < 1 || index >= table_end(ctx)) return 0;
    const UserFunctionEntry* e = funtab_entry(ctx, index);
    return e->name == FUN_ENTRY_LIBRARY ? e->flags : 0;
}

// ---------------------------------------------------------------------------
// v: the locals of the innermost frame that has them or runs a function.

// The description of a value record, as the variable listing writes it.
void describe_value(Listing& out, EngineContext* ctx, int32_t cell) {
    // The same cell is read both as a ValueRecord and as a ValueDescriptor. Its payload starts two
    // 64-bit words further on.
    auto* r = reinterpret_cast<const ValueRecord*>(varblock_data(ctx, cell));
    auto* d = reinterpret_cast<const ValueDescriptor*>(r);
    uint64_t* payload = varblock_data(ctx, cell) + 2;
    const double size = r->size;
    char buffer[33];
    const char* object = nullptr;
    ArrayView v;
    // A container kind that is neither struct, list nor outside the list..free-list range falls
    // past the other branches to the "binary data" line.
    if (desc_class(d) == VALUE_CONTAINER) {
        if (r->kind == CONTAINER_STRUCT) {
            out.write("struct size=");
            out.number(size);
            return;
        }
        if (r->kind == CONTAINER_LIST) {
            int nd;
            int32_t dims[kMaxDims], fields;
            int64_t count = 0;
            uint64_t* first;
            // Only the element count is used here; the other outputs are discarded.
            container_info(payload, &fields, d, '?', &nd, dims, &count, &first);
            out.write("list length=");
            out.number(double(count));
            out.write(" size=");
            out.number(size);
            return;
        }
        // A kind outside this range is taken as the symbol of the object's class name.
        if (r->kind < CONTAINER_LIST || r->kind > CONTAINER_FREE_LIST) {
            const SymbolText s = symbol_text(ctx, r->kind);
            out.write("object class=");
            out.write(s.text, s.len);
            out.write(" size=");
            out.number(size);
            return;
        }
    } else if (desc_class(d) == VALUE_TYPED && r->kind == BLOCK_INLINE_FUNCTION) {
        out.write("inline function size=");
        out.number(size);
        return;
    } else if (desc_class(d) == VALUE_TYPED &&
               (object = class_name_of_kind(ctx, r->kind, buffer)) != nullptr) {
        out.write("object class=");
        out.write(object);
        out.write(" size=");
        out.number(size);
        return;
    } else if (array_view_of(d, payload, &v)) {
        // Kind 0 is written as its first two dimensions only, such as "3x4" or "3x4 complex".
        if (v.kind == 0) {
            char dims[40];
            std::snprintf(dims, sizeof dims, "%dx%d", int(v.dims[0]), int(v.dims[1]));
            out.write(dims);
            if (v.code == ELEM_DOUBLE_COMPLEX) out.write(" complex");
            return;
        }
        // Other arrays show only their number of dimensions, and only a numeric array is marked
        // complex.
        out.write(v.kind == BLOCK_CHAR_ARRAY      ? "char array ndim="
                  : v.kind == BLOCK_LOGICAL_ARRAY ? "logical array ndim="
                                                  : "array ndim=");
        out.number(v.ndims);
        if (v.kind == BLOCK_NUMERIC_ARRAY && v.code == ELEM_DOUBLE_COMPLEX) out.write(" complex");
        return;
    }
    // Anything not matched above, including container kinds inside the range.
    out.write("binary data size=");
    out.number(size);
}

void list_variables(Listing& out, EngineContext* ctx) {
    // Names are read only when the frame has at least one local or is the base frame; otherwise
    // count stays 0.
    const int32_t* w = frame_at(ctx, frame_of_variables(ctx));
    int32_t count = 0;
    const char* names = nullptr;
    if (w != nullptr && (w[FRAME_LOCAL_COUNT] >= 1 || w[FRAME_CALLER_KIND] == FRAME_KIND_BASE))
        frame_local_names(ctx, &count, &names);
    // Written only in line mode; collecting an empty frame yields an empty list.
    if (count == 0) out.line("No variable");
    for (int32_t i = 0; i < count; ++i) {
        // The names lie in the block: they are read again after every push.
        frame_local_names(ctx, &count, &names);
        char name[kName32 + 1];
        // Each name fills kName32 bytes at offset i * kName32, and the copy adds the terminator.
        name32_copy(name, names + int64_t(kName32) * i);
        const int len = int(std::strlen(name));
        int32_t *slot, *home;
        // Empty names and locals that local_find cannot resolve are skipped without an item or a
        // line.
        if (len == 0 || local_find(ctx, i, &slot, &home) != 0) continue;
        // An item records the name and whether *home is set. A line instead checks *slot, telling
        // apart an undefined local, a global reference and a described value.
        if (out.collecting()) {
            out.begin_item();
            out.text_field(F_NAME, name, len);
            out.bool_field(F_DEFINED, *home != -1);
            out.end_item();
            continue;
        }
        out.write(name, len);
        out.write(" (");
        if (*slot == -1)
            out.write("not defined");
        else if (reinterpret_cast<const ValueRecord*>(varblock_data(ctx, *slot))->flags &
                 VALUE_VARREF)
            out.write("global");
        else
            describe_value(out, ctx, *home);
        out.write(")");
        out.end_line();
    }
}

// ---------------------------------------------------------------------------
// l and u: libraries of the function table and the libraries one uses.

void list_libraries(Listing& out, EngineContext* ctx) {
    // Counts only real library entries, so "No library" appears when the table holds none.
    int32_t libraries = 0;
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        const int32_t name = library_name(ctx, i);
        if (name == 0) continue;
        ++libraries;
        const SymbolText s = symbol_text(ctx, name);
        out.begin_item();
        out.text_field(F_LIBRARY, s.text, s.len);
        out.write(s.text, s.len);
        int32_t slots = 0, used = 0;
        // Each use-list word is a function-table index; library_name turns entries that are not
        // libraries into 0, and those are skipped.
        const CodeWord* list = funtab_use_list(ctx, i, &slots);
        for (int32_t k = 0; k < slots; ++k) {
            // The list lies in the code area, which pushes do not move.
            const int32_t other = library_name(ctx, list[k]);
            if (other == 0) continue;
            const SymbolText o = symbol_text(ctx, other);
            // For example, library a using b and c gives the line "a: b, c".
            out.write(used == 0 ? ": " : ", ");
            out.write(o.text, o.len);
            out.push_text(o.text, o.len);
            ++used;
        }
        // used equals the number of push_text calls made just above, as list_field requires.
        out.list_field(F_SUBLIBRARIES, used);
        out.end_item();
        out.end_line();
    }
    if (libraries == 0) out.line("No library");
}

void list_used_libraries(Listing& out, EngineContext* ctx) {
    int32_t slots = 0;
    // Lists the libraries of the running library's use list; an empty list writes no "No library"
    // line.
    const CodeWord* list = funtab_use_list(ctx, running_library(ctx), &slots);
    for (int32_t k = 0; k < slots; ++k) {
        const int32_t name = library_name(ctx, list[k]);
        if (name == 0) continue;
        const SymbolText s = symbol_text(ctx, name);
        out.text_item(s.text, s.len);
        out.write(s.text, s.len);
        out.end_line();
    }
}

// ---------------------------------------------------------------------------
// f, m and I: user functions; g and p: global and persistent entries.

void list_function(Listing& out, EngineContext* ctx, int32_t index, char mode) {
    const UserFunctionEntry* e = funtab_entry(ctx, index);
    const FunctionBlockHeader* block = compiled_function_block(ctx, index);
    const uint32_t flags = uint32_t(e->flags);
    // The library's table index sits in the bits of kFunLibraryMask in the entry's flags.
    const int32_t lib = library_name(ctx, int32_t(flags & kFunLibraryMask));
    const SymbolText library = symbol_text(ctx, lib);
    const SymbolText cls = symbol_text(ctx, e->cls);
    const SymbolText name = symbol_text(ctx, e->name);
    // 0 when the function is not compiled, so no line number is shown or stored.
    const int line = block != nullptr ? block->line : 0;
    if (out.collecting()) {
        out.begin_item();
        out.text_field(F_LIBRARY, library.text, library.len);
        out.text_field(F_CLASS, cls.text, cls.len);
        out.text_field(F_NAME, name.text, name.len);
        if (mode != 'I') out.bool_field(F_LOADED, block != nullptr);
        if (line > 0)
            out.number_field(F_LINE, line);
        else
            out.empty_field(F_LINE);
        out.end_item();
        return;
    }
    if (block == nullptr) out.write("(");
    if (lib != 0) {
        out.write(library.text, library.len);
        if (line > 0) {
            out.write(":");
            out.number(line);
        }
        out.write("/");
        if (flags & kFunPrivate) out.write(".");
    }
    if (e->cls != 0) {
        out.write(cls.text, cls.len);
        out.write("::");
    }
    out.write(name.text, name.len);
    if (block == nullptr) out.write(")");
    out.end_line();
}

void list_functions(Listing& out, EngineContext* ctx, char mode) {
    if (table_end(ctx) <= 1) out.line(mode == 'f' ? "No user function" : "No library");
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (!funtab_is_function(e)) continue;
        const bool wanted = mode == 'f'   ? e->cls == 0
                            : mode == 'm' ? e->cls != 0
                                          : compiled_function_block(ctx, i) != nullptr;
        if (wanted) list_function(out, ctx, i, mode);
    }
}

// Mode g takes entries whose owner is -1, and mode p takes the others.
void list_globals(Listing& out, EngineContext* ctx, bool persistent) {
    if (table_end(ctx) <= 1) out.line("No library");
    for (int32_t i = 1; i < table_end(ctx); ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        // {1, name, cell, owner}: owner -1 for a global, else the function
        // that declared the persistent.
        if (e->name != FUN_ENTRY_GLOBAL || (e->cls != -1) != persistent) continue;
        const SymbolText s = symbol_text(ctx, e->flags);
        out.text_item(s.text, s.len);
        out.write(s.text, s.len);
        out.end_line();
    }
}

// ---------------------------------------------------------------------------
// b, o, e, t and the records of every library.

void list_builtins(Listing& out, EngineContext* ctx) {
    CallableFunction f;
    // Indexes run from 0 until function_by_index fails, so every builtin appears once, in its
    // numbering.
    for (int32_t i = 0; function_by_index(ctx, i, &f); ++i) {
        const int name_len = int(std::strlen(f.name)), module_len = int(std::strlen(f.module));
        out.begin_item();
        out.text_field(F_NAME, f.name, name_len);
        out.text_field(F_MODULE, f.module, module_len);
        out.bool_field(F_TRUSTED, f.trusted);
        out.end_item();
        out.write(f.module, module_len);
        out.write("/");
        out.write(f.name, name_len);
        // Marks builtins that come after a '@' marker.
        if (!f.trusted) out.write(" u");
        out.end_line();
    }
}

void list_operators(Listing& out) {
    // o.kind indexes this table, so the listed kinds must stay within its five entries; entry 0 is
    // never used by operator_by_index.
    constexpr const char* kKinds[] = {"", "prefix", "infix", "postfix", "special"};
    OperatorListing o;
    for (int32_t i = 0; operator_by_index(i, &o); ++i) {
        const int text_len = int(std::strlen(o.text)), function_len = int(std::strlen(o.function));
        out.begin_item();
        out.text_field(F_NAME, o.text, text_len);
        out.text_field(F_FUNCTION, o.function, function_len);
        out.text_field(F_KIND, kKinds[o.kind], -1);
        out.number_field(F_PRIORITY, o.precedence);
        out.end_item();
        out.write(o.text, text_len);
        // Special operators have an empty function name, since operator_by_index clears it, so no
        // parentheses are written for them.
        if (function_len > 0) {
            out.write(" (");
            out.write(o.function, function_len);
            out.write(")");
        }
        out.end_line();
    }
}

// Entries whose message holds a '%' are templates filled when raised.
void list_errors(Listing& out, EngineContext* ctx) {
    for_each_hook(ctx, "+errmsgtable", [&](const BuiltinRecord* rec) {
        // Each table ends at an entry with a null message; a null identifier is listed as an empty
        // text.
        for (const ErrorTableEntry* e = record_data<ErrorTableEntry>(rec); e->message; ++e) {
            if (std::strchr(e->message, '%') != nullptr) continue;
            const char* id = e->identifier != nullptr ? e->identifier : "";
            out.begin_item();
            out.text_field(F_ID, id, -1);
            out.text_field(F_MSG, e->message, -1);
            out.end_item();
            out.write(id);
            out.write(" ");
            out.write(e->message);
            out.end_line();
        }
        return false;
    });
}

// The item carries the id and total time, but the line shows only the id.
void list_task(Listing& out, const TaskRecord* t) {
    out.begin_item();
    out.number_field(F_ID, t->id);
    out.number_field(F_TOTALTIME, t->total);
    out.end_item();
    out.number(t->id);
    out.end_line();
}

void list_tasks(Listing& out, EngineContext* ctx) {
    // Record 0 is always listed first; the linked list follows from task_list.
    list_task(out, task_record(ctx, 0));
    // The most records the variable cells can hold, plus one. For example, 100 cells with 4 cells
    // per record allow 26 steps, so a cycle in the next links cannot loop forever.
    int64_t steps = int64_t(ctx->var_cells) / kTaskRecordCells + 1;
    // The walk also stops at a link that is 0, negative or beyond the cells.
    for (int32_t t = ctx->task_list; t > 0 && t < ctx->var_cells && steps-- > 0;) {
        const TaskRecord* r = task_record(ctx, t);
        list_task(out, r);
        t = r->next;
    }
}

// Every record, markers and hooks included, "-" between two libraries.
void list_records(Listing& out, EngineContext* ctx) {
    for (int32_t i = 0; i < ctx->library_count; ++i) {
        // j starts at -1 for every library after the first, giving the "-" entry before its
        // records.
        for (int32_t j = i == 0 ? 0 : -1; j < ctx->libraries[i].count; ++j) {
            const char* name = j < 0 ? "-" : ctx->libraries[i].records[j].name;
            const int len = name32_length(name);
            out.text_item(name, len);
            out.write(name, len);
            out.end_line();
        }
    }
}

// Copies at most cap bytes and always terminates, so out33 must hold cap + 1 bytes.
void copy_name(char* out33, const char* name, int cap) {
    const int n = int(strnlen(name, size_t(cap)));
    std::memcpy(out33, name, size_t(n));
    out33[n] = 0;
}

} // namespace

// Index 0 up to kCoreFunctionCount - 1 name the core functions. Higher indexes count the callable
// records of the libraries in order, each one under the module of the last marker before it in its
// library.
bool function_by_index(const EngineContext* ctx, int32_t index, CallableFunction* out) {
    if (index < 0) return false;
    if (index < kCoreFunctionCount) {
        copy_name(out->name, kCoreFunctions[index].name, int(sizeof kCoreFunctions[index].name));
        std::strcpy(out->module, "OZM");
        out->trusted = true;
        return true;
    }
    int32_t left = index - kCoreFunctionCount;
    for (int32_t i = 0; i < ctx->library_count; ++i) {
        const LibraryEntry& lib = ctx->libraries[i];
        // A marker's name holds at most 31 bytes after its first.
        const char* module = "OZM";
        // Each library starts again with module "OZM", trusted, until its first marker.
        int module_cap = 3;
        bool trusted = true;
        for (int32_t j = 0; j < lib.count; ++j) {
            const char* name = lib.records[j].name;
            // A marker is not callable and is not counted. '!' starts a trusted module and '@' an
            // untrusted one.
            if (name[0] == '!' || name[0] == '@') {
                module = name + 1;
                module_cap = kName32 - 1;
                trusted = name[0] == '!';
                continue;
            }
            const bool callable = name[0] == '_' || (name[0] >= 'a' && name[0] <= 'z') ||
                                  (name[0] >= 'A' && name[0] <= 'Z');
            // The post-decrement skips callable records until left reaches 0. For example, index
            // kCoreFunctionCount + 2 returns the third callable record.
            if (!callable || left-- > 0) continue;
            copy_name(out->name, name, kName32);
            copy_name(out->module, module, module_cap);
            out->trusted = trusted;
            return true;
        }
    }
    return false;
}

bool operator_by_index(int32_t index, OperatorListing* out) {
    // A record of any other kind also returns false, which ends the walk in list_operators at that
    // record.
    if (index < 0 || index >= kOperatorCount) return false;
    const OperatorRecord& r = kOperatorRecords[index];
    switch (r.kind) {
    case OPER_PREFIX:
        out->kind = OPERATOR_LISTED_PREFIX;
        break;
    case OPER_INFIX:
        out->kind = OPERATOR_LISTED_INFIX;
        break;
    case OPER_POSTFIX:
        out->kind = OPERATOR_LISTED_POSTFIX;
        break;
    case OPER_SPECIAL:
        out->kind = OPERATOR_LISTED_SPECIAL;
        break;
    default:
        return false;
    }
    copy_name(out->text, r.symbol, int(sizeof r.symbol));
    if (r.kind == OPER_SPECIAL)
        out->function[0] = 0;
    else
        copy_name(out->function, r.function, int(sizeof r.function));
    out->precedence = r.precedence;
    return true;
}

int info_listing(EngineContext* ctx, char mode, bool collect, int fd) {
    // Constructing the Listing interns the field names before any lister pushes texts.
    Listing out(ctx, fd, collect);
    // Line mode buffers fd for the whole listing and turns buffering off again before finish.
    if (!collect) io_set_buffering(ctx, fd, 1);
    switch (mode) {
    case 'v':
        list_variables(out, ctx);
        break;
    case 'l':
        list_libraries(out, ctx);
        break;
    case 'f':
    case 'm':
    case 'I':
        list_functions(out, ctx, mode);
        break;
    case 'g':
    case 'p':
        list_globals(out, ctx, mode == 'p');
        break;
    case 'u':
        list_used_libraries(out, ctx);
        break;
    case 'b':
        list_builtins(out, ctx);
        break;
    case 'e':
        list_errors(out, ctx);
        break;
    case 'o':
        list_operators(out);
        break;
    case 't':
        list_tasks(out, ctx);
        break;
    // Any other mode, 'n' included, lists the records.
    default:
        list_records(out, ctx);
        break;
    }
    if (!collect) io_set_buffering(ctx, fd, 0);
    // Modes g, p, u and n push bare texts, so their items stay a plain list; the other modes are
    // packed into a struct array.
    return out.finish(std::strchr("gpun", mode) != nullptr);
}
