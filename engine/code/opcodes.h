// Code words and the constant tables that describe them: a descriptor per
// fixed opcode, the core functions that the compiler turns into opcodes, and
// the operators. The tables are generated from opcodes.def, coretable.def and
// operators.def, so numbers, names and counts cannot drift apart.
//
// An instruction is an opcode word and its operand words. Opcodes 0-359 are
// described by the descriptor of the same number; 360 + k calls builtin record
// k of the registry and is always {360 + k, nargin, nargout}.
#pragma once

#include <cstdint>

#include "engine/base/status.h"
#include "engine/code/code_operands.h"

enum OperandKind : int32_t {
    OPK_NONE = 0,
    OPK_WORDS = 1,   // count 16-bit words
    OPK_PAIRS = 2,   // count pairs of words
    OPK_INT32 = 3,   // count int32, two words each
    OPK_INT64 = 4,   // count int64, four words each
    OPK_DOUBLE = 5,  // count doubles, four words each
    OPK_BYTES = 6,   // a length word n, then n bytes two to a word
    OPK_CHARS16 = 7, // a length word n, then n 16-bit characters
    OPK_BYTES32 = 8, // a 32-bit length n as two words, then n bytes two to a word
};

enum Opcode : int32_t {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run) OP_##id = number,
#include "engine/code/opcodes.def"
#undef OPCODE
};

constexpr int kOpcodeCount = 360;
constexpr int kBuiltinOpcodeBase = 360;

// Stack effect: popped count in the high nibble, pushed in the low one.
constexpr int32_t kEffectNone = -2;        // no fixed effect
constexpr int32_t kEffectFromOperand = 15; // a nibble taken from an operand word
constexpr int32_t kOpcodePure = 1;         // flag: nothing happens besides the result

struct OpcodeDescriptor {
    int32_t opcode; // equal to the record's position
    int32_t kind;   // OperandKind
    int32_t count;  // 0 exactly when the kind is 0
    int32_t effect;
    int32_t flags;
};

// A count word: bit 15 clear, an exact count; bit 15 set, a minimum in bits
// 0-6 and a maximum in bits 7-13 (all ones: no limit); bits 14 and 15 of an
// input count word together: named arguments accepted.
using CountSpec = uint32_t;
constexpr CountSpec kCountVariable = 0x8000;
constexpr CountSpec kCountNamedBits = 0xc000;
constexpr CountSpec kCountUnboundedMask = 0xbf80;
constexpr CountSpec kCountNamed = 0xff80; // any number, named arguments accepted

inline bool countspec_is_variable(CountSpec s) {
    return (s & kCountVariable) != 0;
}
inline bool countspec_accepts_named(CountSpec s) {
    return (s & kCountNamedBits) == kCountNamedBits;
}
inline int countspec_min(CountSpec s) {
    return countspec_is_variable(s) ? int(s & 0x7f) : int(s & 0xffff);
}
// The largest count allowed; -1 when there is no limit.
inline int countspec_max(CountSpec s) {
    if (!countspec_is_variable(s)) return int(s & 0xffff);
    if ((s & kCountUnboundedMask) == kCountUnboundedMask) return -1;
    return int((s >> 7) & 0x7f);
}
inline bool countspec_accepts(CountSpec s, int n) {
    const int hi = countspec_max(s);
    return n >= countspec_min(s) && (hi < 0 || n <= hi);
}

struct CoreFunctionRecord {
    uint32_t opcode;
    CountSpec in;
    CountSpec out;
    char name[12]; // NUL-padded; a name of 12 characters has no terminator
};
constexpr int kCoreFunctionCount = 281;
constexpr uint32_t kCoreTerminator = 65535; // opcode of the record after the last

enum OperatorKind : int32_t {
    OPER_END = -1,
    OPER_INFIX = 0,
    OPER_PREFIX = 1,
    OPER_POSTFIX = 3,
    OPER_SPECIAL = 5, // compiled to jumps
};

struct OperatorRecord {
    int32_t kind; // OperatorKind
    int32_t precedence;
    char symbol[4];
    char function[12];
};
constexpr int kOperatorCount = 31;

// The tables; the core-function and operator tables end with a terminator
// record after their counted records.
extern const OpcodeDescriptor kOpcodeDescriptors[kOpcodeCount];
extern const CoreFunctionRecord kCoreFunctions[kCoreFunctionCount + 1];
extern const OperatorRecord kOperatorRecords[kOperatorCount + 1];

// The mnemonic of a fixed opcode ("-pushreal", "getvar"); null for others.
const char* opcode_mnemonic(int opcode);

// Who runs a fixed opcode, from the last column of its row.
enum OpcodeRunner : int32_t {
    RUNNER_BODY = 0,   // a body, called through run_data_opcode
    RUNNER_NONE = 1,   // no body yet: the instruction answers 1000
    RUNNER_INTERP = 2, // the interpreter itself
};
// The runner of a fixed opcode; RUNNER_NONE for others.
OpcodeRunner opcode_runner(int opcode);

// Whether a fixed opcode may appear in code that only builds data (the
// check of outside text, engine/compiler/cmdline_dataonly.cpp); false for
// others.
bool opcode_builds_data_only(int opcode);

// Index of the first core function named by len bytes of name (len < 0: up
// to its terminator); -1 when none.
int core_function_find(const char* name, int len);
// Index of the first core function with that opcode; -1 when none.
int core_function_by_opcode(int opcode);

// Length in words of the instruction at code. Compiled code is trusted here;
// code from outside goes through instruction_length_within.
int64_t instruction_length(const CodeWord* code);
// The same for the opcodes in the table, read inline: the interpreter asks
// for it on every instruction it runs.
inline int64_t instruction_length_fast(const CodeWord* code) {
    const int op = code[0];
    if (op >= 0 && op < kOpcodeCount) {
        const OpcodeDescriptor& d = kOpcodeDescriptors[op];
        if (d.kind == OPK_NONE) return 1;
        if (d.kind == OPK_WORDS) return int64_t(d.count) + 1;
    }
    return instruction_length(code);
}
// The same for an instruction that must lie within the avail words at code,
// length words included; 0 when it does not.
int64_t instruction_length_within(const CodeWord* code, int64_t avail);

// True when the count words at code are whole instructions that are all pure
// (an expression statement made of them may be dropped). A builtin call, a
// word that is no opcode or an instruction cut short by the end gives false.
bool code_is_valid(const CodeWord* code, int64_t count);

// Input and output counts of the call instruction at code; either out may be
// null. 108 when the opcode has no fixed stack effect.
int instruction_arg_counts(const CodeWord* code, int* nargin, int* nargout);

// The tables that check_core_tables_of compares: each counted table is
// followed by its terminator record.
struct CoreTables {
    const OpcodeDescriptor* opcodes;
    int opcode_count;
    const CoreFunctionRecord* functions;
    int function_count;
    const OperatorRecord* operators;
    int operator_count;
};

// 0 when the tables agree with each other, else 600.
int check_core_tables_of(const CoreTables& t);
// The self-check of the real tables, run by engine_init.
int check_core_tables();
