// The table of variable names, and the predefined ones.
#include "runtime/block/variable_names.h"

#include <cstring>

#include "runtime/block/app_status.h"

const SpecialVariable kSpecialVariables[] = {
#define SPECIAL_VAR(name, code) {code, #name},
#include "runtime/block/predefined_vars.def"
#undef SPECIAL_VAR
    {-1, ""},
};
static_assert(sizeof kSpecialVariables / sizeof kSpecialVariables[0] == kSpecialVariableCount + 1);

namespace {

int32_t read_i32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write_i32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}

const uint8_t* slot(const uint8_t* table, int32_t k) {
    return table + kNameTableHeaderBytes + int64_t(k) * kNameSlotBytes;
}

// The length that counts: up to a NUL, or `length` bytes, at most 28.
size_t significant(const char* name, int length) {
    const size_t n = length < 1 ? std::strlen(name) : size_t(length);
    const void* nul = std::memchr(name, 0, n);
    const size_t upto = nul ? size_t(static_cast<const char*>(nul) - name) : n;
    return upto < size_t(kNameChars) ? upto : size_t(kNameChars);
}

bool slot_matches(const uint8_t* s, const char* name, size_t n) {
    const char* stored = reinterpret_cast<const char*>(s + 4);
    const size_t m = strnlen(stored, kNameChars);
    return m == n && std::memcmp(stored, name, n) == 0;
}

int32_t find_slot(const uint8_t* table, const char* name, size_t n) {
    const int32_t used = var_names_used(table);
    for (int32_t k = 0; k < used; ++k)
        if (slot_matches(slot(table, k), name, n)) return k;
    return -1;
}

void store(uint8_t* table, const char* name, size_t n, int32_t code) {
    const int32_t used = var_names_used(table);
    uint8_t* s = const_cast<uint8_t*>(slot(table, used));
    write_i32(s, code);
    std::memset(s + 4, 0, kNameChars);
    std::memcpy(s + 4, name, n);
    write_i32(table + 4, used + 1);
}

} // namespace

void var_names_init(uint8_t* table, int32_t capacity) {
    write_i32(table, capacity);
    write_i32(table + 4, 0);
}

int32_t var_names_capacity(const uint8_t* table) {
    return read_i32(table);
}

int32_t var_names_used(const uint8_t* table) {
    return read_i32(table + 4);
}

void var_names_set_capacity(uint8_t* table, int32_t capacity) {
    write_i32(table, capacity);
}

int add_var_name(uint8_t* table, const char* name, int32_t code) {
    if (code < -kVariableCodeLimit || code >= kVariableCodeLimit) return ST_VK_VAR_DUPLICATE;
    const size_t n = significant(name, -1);
    const int32_t used = var_names_used(table);
    for (int32_t k = 0; k < used; ++k) {
        const uint8_t* s = slot(table, k);
        if (read_i32(s) == code || slot_matches(s, name, n)) return ST_VK_VAR_DUPLICATE;
    }
    if (used >= var_names_capacity(table)) return ST_VK_NO_MORE_NAME_SLOT;
    store(table, name, n, code);
    return 0;
}

int add_var_name_auto(const char* name, uint8_t* table, int length, int32_t* code) {
    const size_t n = significant(name, length);
    const int32_t found = find_slot(table, name, n);
    if (found >= 0) {
        *code = read_i32(slot(table, found));
        return ST_VK_VAR_DUPLICATE;
    }
    const int32_t used = var_names_used(table);
    if (used >= var_names_capacity(table)) return ST_VK_NO_MORE_NAME_SLOT;
    int32_t next = 0;
    for (int32_t k = 0; k < used; ++k) {
        const int32_t c = read_i32(slot(table, k));
        if (c >= next) next = c + 1;
    }
    // The largest code is below 2^30, so the next one is at most 2^30, which
    // no name may take.
    if (next >= kVariableCodeLimit) return ST_VK_NO_MORE_NAME_SLOT;
    store(table, name, n, next);
    *code = next;
    return 0;
}

int find_var_name(const char* name, const uint8_t* table, int length, int32_t* code) {
    const int32_t k = find_slot(table, name, significant(name, length));
    if (k < 0) return ST_VK_VAR_NOT_FOUND;
    *code = read_i32(slot(table, k));
    return 0;
}

int var_name_of_code(char* name, const uint8_t* table, int32_t code) {
    const int32_t used = var_names_used(table);
    for (int32_t k = 0; k < used; ++k) {
        const uint8_t* s = slot(table, k);
        if (read_i32(s) != code) continue;
        const size_t n = strnlen(reinterpret_cast<const char*>(s + 4), kNameChars);
        std::memcpy(name, s + 4, n);
        name[n] = 0;
        return 0;
    }
    return ST_VK_VAR_NOT_FOUND;
}
