// Variable names of the runtime: every name with its global code, in region
// 3 of the instance block. A table is {i32 slot capacity, i32 slots used}
// and 32-byte slots {i32 code, 28 bytes of name, NUL-terminated when
// shorter}; only the first 28 characters of a name count. Codes lie in
// [-2^30, 2^30); the values outside stand for literal numbers in handler
// input lists. Saved byte for byte (little-endian, no pointer).
#pragma once

#include <cstdint>

constexpr int kNameTableHeaderBytes = 8;
constexpr int kNameSlotBytes = 32;
constexpr int kNameChars = 28;
constexpr int32_t kVariableCodeLimit = int32_t(1) << 30;

// The predefined variables, in registration order.
struct SpecialVariable {
    int32_t code;
    char name[12];
};
extern const SpecialVariable kSpecialVariables[];
constexpr int kSpecialVariableCount = 51;

// An empty table of `capacity` slots.
void var_names_init(uint8_t* table, int32_t capacity);
int32_t var_names_capacity(const uint8_t* table);
int32_t var_names_used(const uint8_t* table);
void var_names_set_capacity(uint8_t* table, int32_t capacity);
// The table's bytes were written other than through these functions (a
// restore): the index over its names is built again at the next search.
void var_names_forget(const uint8_t* table);

// Adds a name with a code: 10003 when full, 10011 when the code is outside
// [-2^30, 2^30) or the code or the name is present already.
int add_var_name(uint8_t* table, const char* name, int32_t code);
// Adds `length` bytes of name (length < 1: up to a NUL) with the code after
// the largest present (at least 0); a present name gives 10011 with its
// code; 10003 when full.
int add_var_name_auto(const char* name, uint8_t* table, int length, int32_t* code);
// 0 with the code, or 10010.
int find_var_name(const char* name, const uint8_t* table, int length, int32_t* code);
// 0 with the name (29 bytes, terminated), or 10010.
int var_name_of_code(char* name, const uint8_t* table, int32_t code);
