// Option tables: the settings of builtins with many options (ODE solvers,
// quadrature, optimisers, tasks) as a static table of names, types and
// defaults, and the operations that build an options struct from the
// defaults, update one from name/value pairs, gather the options among a
// builtin's arguments and read single options with a fallback.
//
// An options struct is an ordinary struct whose fields are named by
// interned option names. Names are compared exactly, case included. These
// functions are API slots 111-116, so extension libraries share them: the
// descriptor's layout is the one in this header (its size comes from sizeof).
#pragma once

#include <cstdint>

#include "engine/engine.h"

enum OptionType : uint32_t {
    OPT_REAL = 0,    // real scalar defaults[0]
    OPT_VECTOR2 = 1, // real row of type + 1 elements: defaults[0..type]
    OPT_VECTOR3 = 2,
    OPT_VECTOR4 = 3,
    OPT_BOOL = 4,    // defaults[0] rounded; true when its low byte is not 0
    OPT_ANY = 5,     // [] (defaults[0] only serves callers as their own fallback)
    OPT_LIST = 6,    // an empty list
    OPT_STRING0 = 7, // 7 to 11: a string of type - 7 characters from defaults[k]
    OPT_STRING4 = 11,
    OPT_NULL = 12, // the null value
    OPT_END = 13,  // ends a table
};

struct OptionDescriptor {
    const char* name; // NUL-terminated
    uint32_t type;    // OptionType
    uint8_t hidden;   // accepted, but left out of a struct of the defaults
    uint32_t reserved;
    double defaults[4];
};

// The system's tables (option_tables.cpp), each ended by an OPT_END record.
extern const OptionDescriptor kOdeOptionTable[];
extern const OptionDescriptor kQuadOptionTable[];
extern const OptionDescriptor kOptimOptionTable[];
extern const OptionDescriptor kTaskOptionTable[];

// The index of the descriptor named exactly `name` (len < 0: terminated), or -1.
int find_option(const char* name, const OptionDescriptor* table, int len);

// n even: a struct of the visible defaults in table order, which the n
// values below it (name/value pairs), if any, then update; n odd: the
// options struct or [] at position n - 1 updated with the n - 1 values above
// it taken as name/value pairs. Either way one struct replaces the n values.
// A name is a named-argument marker (130 when the table lacks it) or a
// character array (109 when no option has that name). A 1-by-1 struct array
// counts as a struct, a larger one gives 105, any other value 47. Failures
// leave the stacks as they were.
int build_option_set(EngineContext* ctx, int n, const OptionDescriptor* table);

// Gathers the options among a builtin's *nargin arguments into one struct at
// the options argument's place and adjusts *nargin. position >= 0 names the
// options argument; -1 takes it after the named pairs on top; -2 also a
// struct right below them; -3 a struct or []; -4 first searches the
// arguments for a struct whose fields all name options. Named pairs whose
// names are options move into the struct; the others stay for the builtin.
// With `optional` and nothing found, the arguments stay as they are.
int options_parse_args(EngineContext* ctx, int* nargin, int position, bool optional,
                       const OptionDescriptor* table);

// Pushes the option's value from the options struct at position k (a field
// holding [] counts as absent), or its default; 39 when the table lacks the
// option, 46 when the value at k is neither [] nor a container.
int option_push_value(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table);

// Pops the top value as a real scalar (converted to double first); an empty
// value gives the fallback; 21 for more than one element.
int pop_option_double(EngineContext* ctx, double fallback, double* out);

// One option read as a double or as a truth value. The fallback applies to
// options whose default is [] (the table's default serves the others).
int get_option_double(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table,
                      double fallback, double* out);
int get_option_bool(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table,
                    bool fallback, bool* out);
