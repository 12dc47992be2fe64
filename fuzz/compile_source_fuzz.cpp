// Fuzz target of the tokenizer and the expression compiler on arbitrary
// source text: each statement is gathered into normal form and compiled as
// the statement compiler will, with locals a b c d x y n s v h k, the user
// functions f and g, and a table of builtins of every signature standing in
// for a library (their handlers never run); the code is checked, never run.
//
// Input: three control bytes, then the source. First byte: bit 0 optimisation
// level 4 (else 1); bit 1 unknown names are forward references; bit 2 a
// statement (no value asked for); bit 3 a top-level range stays a range;
// bit 4 assignments split (the left part compiled as a target); bit 5 16-bit
// strings; bit 6 small buffers; bit 7 two values asked for. Second byte:
// bits 0-1 the word at which the code starts in its unit; bit 2 assertions
// discarded; bit 3 the verbatim form "%{" ... "%}"; bit 4 verbatim text
// shown at once; bit 5 UTF-8 source (bytes above 127 in strings decoded);
// bit 6 each statement read in command syntax (`disp a 'b c'`) instead.
// Third byte: with small buffers, the size of the gathered text's buffer (in
// bytes) and of the code unit (in words), and twice that of the entry stack
// (in int32 words).
//
// Every buffer is allocated at exactly its size, so that AddressSanitizer
// sees a word written or read past it. Compiled code must be whole
// instructions up to the reported end, with double operands aligned and
// jumps landing on instructions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/code/opcodes.h"
#include "engine/compiler/expr.h"
#include "engine/compiler/lexer.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"
#include "engine/core/utf8.h"
#include "fuzz/fuzz_engine.h"
#include "system/libraries.h"

namespace {

constexpr const char* kLocals[] = {"a", "b", "c", "d", "x", "y", "n", "s", "v", "h", "k"};
constexpr int kMaxStatements = 64;

int b_nothing(EngineContext*, int, int, uintptr_t) {
    return 0;
}

// Claims every name that starts with "gen".
int h_generic(EngineContext*, const char* name, int len, int, int, int, int, uintptr_t) {
    return len >= 3 && std::memcmp(name, "gen", 3) == 0 ? 0 : 1;
}

const void* const kFn = handler_address(&b_nothing);

// Input and output limits of every kind, a method, a builtin hiding a core
// function, the generic-function hook and a verbatim call after "!".
const BuiltinRecord kLibrary[] = {
    {kFn, 0, 0, "bone", 1, 2, 0, 1},
    {kFn, 0, 0, "bany", 0, 64, 1, 64},
    {kFn, 0, 0, "bnamed", 0, 65, 1, 1},
    {kFn, 0, 0, "bzero", 0, 0, 0, 0},
    {kFn, 0, 2, "bmeth", 1, 1, 1, 1},
    {kFn, 0, 0, "sin", 1, 1, 1, 1},
    {handler_address(&h_generic), 0, 0, "+genericFun", 0, 64, 0, 64},
    {kFn, 0, 0, "?\0!", 1, 1, 0, 0},
    {},
};

struct Settings {
    int flags = 0;
    int requested = 1;
    bool split = false;
    bool small = false;
    int size = 0; // of the small buffers
    int64_t at = 0;
};

bool is_jump(int op) {
    return op == OP_JUMP || op == OP_JUMPIFTRUE || op == OP_JUMPIFFALSE || op == OP_DONOTJUMP ||
           op == OP_JUMPIFDIFF || op == OP_JUMPOR || op == OP_JUMPAND;
}

// Walks code[start, end): every instruction whole, every double operand on a
// multiple of four words of the unit, every jump onto an instruction or the
// end, and the target instruction (if any) one of them.
void check_code(const CodeWord* code, int64_t start, int64_t end, int64_t target) {
    std::vector<bool> boundary(size_t(end + 1), false);
    std::vector<int64_t> jumps;
    for (int64_t p = start; p < end;) {
        boundary[size_t(p)] = true;
        const int64_t len = instruction_length_within(code + p, end - p);
        if (len <= 0) std::abort();
        const int op = code[p];
        if (op >= 0 && op < kOpcodeCount && kOpcodeDescriptors[op].kind == OPK_DOUBLE &&
            (p + 1) % 4 != 0)
            std::abort();
        if (is_jump(op)) jumps.push_back(p + len + code[p + 1]);
        p += len;
    }
    boundary[size_t(end)] = true;
    for (int64_t t : jumps)
        if (t < start || t > end || !boundary[size_t(t)]) std::abort();
    if (target >= 0 && (target < start || target >= end || !boundary[size_t(target)])) std::abort();
}

// Compiles text[0, n) (a copy of exactly n bytes) into a unit of its own.
void compile(EngineContext* ctx, const std::vector<char>& names, const char* source, int n,
             int flags, int requested, const Settings& s) {
    std::vector<char> text(source, source + n);
    const int64_t room = s.small ? std::max<int64_t>(s.size, s.at) : 4096;
    const int32_t entry_cap = s.small ? s.size / 2 : 700;
    std::vector<CodeWord> unit(size_t(room), CodeWord(0x7777));
    std::vector<int32_t> entries(static_cast<size_t>(entry_cap));

    ExprJob job;
    job.ctx = ctx;
    job.text = text.data();
    job.end = n;
    job.code = unit.data();
    job.code_cap = room;
    job.code_pos = s.at;
    job.entries = entries.data();
    job.entry_cap = entry_cap;
    job.requested = requested;
    job.names = names.data();
    job.name_count = int32_t(names.size() / kName32);
    job.flags = flags;
    const int st = compile_expression(&job);
    if (job.pos < 0 || job.pos > n || job.code_pos > room) std::abort();
    if (st == 0) check_code(unit.data(), s.at, job.code_pos, job.target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 16384) return 0;
    const uint8_t c0 = data[0], c1 = data[1];
    Settings s;
    s.flags = (c0 & 2 ? EXPR_FORWARD_REFS : 0) | (c0 & 4 ? EXPR_STATEMENT : 0) |
              (c0 & 8 ? EXPR_LOOP_RANGE : 0);
    s.requested = c0 & 4 ? 0 : c0 & 128 ? 2 : 1;
    s.split = c0 & 16;
    s.small = c0 & 64;
    s.size = data[2];
    s.at = c1 & 3;

    static FuzzEngine engine(1 << 18, [](EngineContext* ctx) {
        // The host's start-up: the system's own tables, then one library.
        const BuiltinRecord* const library[] = {kLibrary};
        if (register_system_libraries(ctx, library, 1) != 0) std::abort();
        ctx->lang_extensions = 1;
        for (const char* f : {"f", "g"}) {
            int32_t index = -1;
            if (declare_function(ctx, f, 1, nullptr, 0, 0, {}, 0, &index) != 0) std::abort();
            funtab_entry(ctx, index)->code = kFunDeclared;
        }
    });
    EngineContext* ctx = engine.restore();
    ctx->optimization = c0 & 1 ? 4 : 1;
    ctx->wide_strings = c0 & 32 ? 1 : 0;
    ctx->discard_assert = c1 & 4 ? 1 : 0;
    if (c1 & 8) {
        std::memcpy(ctx->verbatim_open, "%{", 3);
        std::memcpy(ctx->verbatim_close, "%}", 3);
    }
    ctx->verbatim_flag = c1 & 16 ? 1 : 0;
    ctx->charset_decode_fn = c1 & 32 ? utf8_decode_chars : nullptr;
    const bool command = c1 & 64;
    std::vector<char> names(std::size(kLocals) * kName32);
    for (size_t k = 0; k < std::size(kLocals); ++k)
        name32_store(names.data() + k * kName32, kLocals[k], -1);

    const std::vector<char> source(data + 3, data + size);
    const int length = int(source.size());
    const int capacity = s.small ? s.size : length + 64;
    int pos = 0;
    int32_t lines = 0;
    for (int k = 0; k < kMaxStatements && pos < length; ++k) {
        const int from = pos;
        std::vector<char> out(static_cast<size_t>(capacity));
        int out_length = 0, targets = 0, left = 0;
        const int st = command ? lex_command_to_call(ctx, source.data(), length, &pos, out.data(),
                                                     capacity, &out_length, &lines)
                               : lex_gather_statement(ctx, source.data(), length, &pos, out.data(),
                                                      capacity, &out_length,
                                                      s.split ? &targets : nullptr, &left, &lines);
        if (pos < from || pos > length || lines < 0) std::abort();
        if (st != 0) break;
        if (targets > 0) {
            const int right = (left + 3) & ~3;
            if (left <= 0 || right + out_length > capacity) std::abort();
            compile(ctx, names, out.data(), left, s.flags | EXPR_TARGET, 1, s);
            compile(ctx, names, out.data() + right, out_length, s.flags & ~EXPR_STATEMENT, targets,
                    s);
        } else {
            if (out_length < 0 || out_length > capacity) std::abort();
            compile(ctx, names, out.data(), out_length, s.flags, s.requested, s);
        }
        if (pos < length && (source[size_t(pos)] == ',' || source[size_t(pos)] == ';')) ++pos;
        if (pos == from) break;
    }
    return 0;
}
