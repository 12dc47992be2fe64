// The opcode, core-function and operator tables, generated from their .def
// lists, the lookups over them, and the start-up self-check that the tables
// agree: a core function with a fixed stack effect must take and give what
// its opcode pops and pushes, its variable counts travelling in the operand
// words.
#include <cstring>
#include <iterator>

#include "engine/code/opcodes.h"

namespace {

// Spellings used by the .def lists.
constexpr int32_t FX_0 = 0, FX_1 = 1, FX_2 = 2, FX_3 = 3, FX_N = 15, FX_M = 15;
// Packs the popped count into the high nibble and the pushed count into the low one, so FX(2, 1)
// is (2 << 4) | 1 = 0x21; N and M both spell 15.
#define FX(popped, pushed) ((FX_##popped << 4) | FX_##pushed)
#define FX_NONE kEffectNone
constexpr int32_t PURITY_PURE = kOpcodePure, PURITY_IMPURE = 0;
constexpr bool DATA_DATA = true, DATA_NODATA = false;
// The call argument is dropped: every listed body becomes just RUNNER_BODY.
#define BODY(call) RUNNER_BODY
#define NOBODY RUNNER_NONE
#define INTERP RUNNER_INTERP

#define EXACT(n) CountSpec(n)
// A range sets kCountVariable and keeps hi shifted up by seven bits above lo, so RANGE(1, 3) is
// kCountVariable | 3 << 7 | 1.
#define RANGE(lo, hi) (kCountVariable | CountSpec(hi) << 7 | CountSpec(lo))
#define ATLEAST(lo) (kCountUnboundedMask | CountSpec(lo))
#define NAMED kCountNamed

// Opcode numbers in the order the .def list gives them, kept only for the two static checks below.
constexpr int kListedNumbers[] = {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run) number,
#include "engine/code/opcodes.def"
#undef OPCODE
};

// Requiring each listed number to equal its position lets kOpcodeDescriptors, kMnemonics, kRunners
// and kBuildsDataOnly be indexed directly by opcode.
constexpr bool listed_in_order() {
    for (int i = 0; i < int(std::size(kListedNumbers)); ++i)
        if (kListedNumbers[i] != i) return false;
    return true;
}
static_assert(std::size(kListedNumbers) == kOpcodeCount, "opcodes.def lists every fixed opcode");
static_assert(listed_in_order(), "opcodes.def lists the opcodes in order");

template <size_t N>
constexpr CoreFunctionRecord core_record(const char (&name)[N], int32_t opcode, CountSpec in,
                                         CountSpec out) {
    // N counts the literal's terminator, so a name may fill the field exactly and is then stored
    // without one, which is why names are measured with strnlen.
    static_assert(N - 1 <= sizeof(CoreFunctionRecord::name), "core function name too long");
    CoreFunctionRecord r{uint32_t(opcode), in, out, {}};
    for (size_t i = 0; i + 1 < N; ++i)
        r.name[i] = name[i];
    return r;
}

template <size_t S, size_t F>
constexpr OperatorRecord operator_record(int32_t kind, int32_t precedence, const char (&symbol)[S],
                                         const char (&function)[F]) {
    // Unlike a function name, the symbol must leave room for its terminator; operator_is_sound
    // checks that its last byte is zero.
    static_assert(S <= sizeof(OperatorRecord::symbol), "operator symbol needs its terminator");
    static_assert(F - 1 <= sizeof(OperatorRecord::function), "operator function name too long");
    OperatorRecord r{kind, precedence, {}, {}};
    for (size_t i = 0; i + 1 < S; ++i)
        r.symbol[i] = symbol[i];
    for (size_t i = 0; i + 1 < F; ++i)
        r.function[i] = function[i];
    return r;
}

const char* const kMnemonics[] = {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run) mnemonic,
#include "engine/code/opcodes.def"
#undef OPCODE
};

constexpr OpcodeRunner kRunners[] = {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run) run,
#include "engine/code/opcodes.def"
#undef OPCODE
};

constexpr bool kBuildsDataOnly[] = {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run) DATA_##data,
#include "engine/code/opcodes.def"
#undef OPCODE
};

int core_name_length(const CoreFunctionRecord& r) {
    return int(strnlen(r.name, sizeof r.name));
}

bool core_name_is(const CoreFunctionRecord& r, const char* name, int len) {
    return core_name_length(r) == len && std::memcmp(r.name, name, size_t(len)) == 0;
}

// Stops at count or at the first record with an empty name, whichever comes first, and gives the
// index of the first match or -1.
int find_in(const CoreFunctionRecord* functions, int count, const char* name, int len) {
    for (int i = 0; i < count && functions[i].name[0] != 0; ++i)
        if (core_name_is(functions[i], name, len)) return i;
    return -1;
}

bool descriptor_is_sound(const OpcodeDescriptor& d, int position) {
    if (d.opcode != position) return false;
    if (d.kind < OPK_NONE || d.kind > OPK_BYTES32) return false;
    // An opcode without operands must have count 0, and any other kind must have a nonzero count.
    if (d.kind == OPK_NONE ? d.count > 0 : d.count == 0) return false;
    if (d.effect == kEffectNone) return true;
    // The effect must fit in one byte: one nibble popped and one pushed.
    if (d.effect < 0 || d.effect > 0xff) return false;
    // A count taken from the operands needs an operand word to hold it.
    const int from_operands =
        ((d.effect >> 4) == kEffectFromOperand) + ((d.effect & 15) == kEffectFromOperand);
    // Both counts taken from operands need an OPK_WORDS opcode with at least two words, since
    // instruction_arg_counts reads the input count from code[1] and the output count from the next
    // word.
    return from_operands == 0 || (d.kind == OPK_WORDS && d.count >= from_operands);
}

bool spec_is_sound(CountSpec s) {
    // Specs above 16 bits are rejected; a negative maximum skips the comparison with the minimum.
    if (s > 0xffff) return false;
    const int hi = countspec_max(s);
    return hi < 0 || countspec_min(s) <= hi;
}

// An exact count must equal its nibble; a variable one must come from an operand.
bool spec_matches_nibble(CountSpec s, int nibble) {
    if (countspec_is_variable(s)) return nibble == kEffectFromOperand;
    return int(s) == nibble;
}

bool function_is_sound(const CoreFunctionRecord& r, const CoreTables& t) {
    // The unsigned comparison also keeps the index into t.opcodes in range.
    if (r.opcode >= uint32_t(t.opcode_count)) return false;
    if (!spec_is_sound(r.in) || !spec_is_sound(r.out)) return false;
    const OpcodeDescriptor& d = t.opcodes[r.opcode];
    // Opcodes with no fixed effect accept any counts.
    if (d.effect == kEffectNone) return true;
    if (!spec_matches_nibble(r.in, d.effect >> 4)) return false;
    if (!spec_matches_nibble(r.out, d.effect & 15)) return false;
    const int variable = countspec_is_variable(r.in) + countspec_is_variable(r.out);
    // Each variable count needs its own operand word, so an opcode with one variable side must
    // have count 1, and one with two must have count 2.
    return variable == 0 || variable == d.count;
}

// The compiler calls an operator's function through the core table when no
// user function or builtin replaces it, so every such function must be there.
bool operator_is_sound(const OperatorRecord& r, const CoreTables& t) {
    // The symbol must be non-empty and terminated within its field.
    if (r.symbol[0] == 0 || r.symbol[sizeof r.symbol - 1] != 0) return false;
    switch (r.kind) {
    case OPER_SPECIAL:
        return true;
    case OPER_INFIX:
    case OPER_PREFIX:
    case OPER_POSTFIX: {
        const int len = int(strnlen(r.function, sizeof r.function));
        // The name is measured with strnlen because it may fill its field without a terminator.
        return find_in(t.functions, t.function_count, r.function, len) >= 0;
    }
    default:
        return false;
    }
}

} // namespace

const OpcodeDescriptor kOpcodeDescriptors[] = {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run)                       \
    {number, OPK_##kind, count, effect, PURITY_##purity},
#include "engine/code/opcodes.def"
#undef OPCODE
};

// The closing record has an empty name, which stops find_in; check_core_tables_of checks that it
// is there.
const CoreFunctionRecord kCoreFunctions[] = {
#define CORE(name, id, in, out) core_record(name, OP_##id, in, out),
#include "engine/code/coretable.def"
#undef CORE
    {kCoreTerminator, 0, 0, {}},
};
static_assert(std::size(kCoreFunctions) == kCoreFunctionCount + 1, "core functions and terminator");

// The OPER_END record closes the list and is checked by check_core_tables_of.
const OperatorRecord kOperatorRecords[] = {
#define OPERATOR(kind, precedence, symbol, function)                                               \
    operator_record(OPER_##kind, precedence, symbol, function),
#include "engine/code/operators.def"
#undef OPERATOR
    {OPER_END, 0, {}, {}},
};
static_assert(std::size(kOperatorRecords) == kOperatorCount + 1, "operators and terminator");

// Out-of-range opcodes, including builtin call opcodes, give nullptr rather than reading past the
// table.
const char* opcode_mnemonic(int opcode) {
    if (opcode < 0 || opcode >= kOpcodeCount) return nullptr;
    return kMnemonics[opcode];
}

OpcodeRunner opcode_runner(int opcode) {
    if (opcode < 0 || opcode >= kOpcodeCount) return RUNNER_NONE;
    return kRunners[opcode];
}

// Out-of-range opcodes count as not data-only.
bool opcode_builds_data_only(int opcode) {
    return opcode >= 0 && opcode < kOpcodeCount && kBuildsDataOnly[opcode];
}

int core_function_find(const char* name, int len) {
    // A negative len means name is NUL-terminated and is measured here.
    if (len < 0) len = int(std::strlen(name));
    return find_in(kCoreFunctions, kCoreFunctionCount, name, len);
}

// Linear search that gives the first core function bound to the opcode, or -1.
int core_function_by_opcode(int opcode) {
    for (int i = 0; i < kCoreFunctionCount; ++i)
        if (kCoreFunctions[i].opcode == uint32_t(opcode)) return i;
    return -1;
}

// Returns ST_INIT_FAILED at the first unsound record. Descriptors are checked before functions and
// functions before operators, because function_is_sound reads descriptors and operator_is_sound
// looks names up in the function table.
int check_core_tables_of(const CoreTables& t) {
    for (int i = 0; i < t.opcode_count; ++i)
        if (!descriptor_is_sound(t.opcodes[i], i)) return ST_INIT_FAILED;

    for (int i = 0; i < t.function_count; ++i)
        if (t.functions[i].name[0] == 0 || !function_is_sound(t.functions[i], t)) {
            return ST_INIT_FAILED;
        }
    // Reads one record past function_count, so the table passed in must hold its terminator.
    const CoreFunctionRecord& end = t.functions[t.function_count];
    if (end.name[0] != 0 || end.opcode != kCoreTerminator) return ST_INIT_FAILED;

    for (int i = 0; i < t.operator_count; ++i)
        if (!operator_is_sound(t.operators[i], t)) return ST_INIT_FAILED;
    if (t.operators[t.operator_count].kind != OPER_END) return ST_INIT_FAILED;
    return ST_OK;
}

int check_core_tables() {
    // Wraps the compiled-in tables so the same checks can run on them here and on any other
    // CoreTables passed to check_core_tables_of.
    const CoreTables real = {kOpcodeDescriptors, kOpcodeCount,     kCoreFunctions,
                             kCoreFunctionCount, kOperatorRecords, kOperatorCount};
    return check_core_tables_of(real);
}
