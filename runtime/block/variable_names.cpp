// The table of variable names, and the predefined ones.
#include "runtime/block/variable_names.h"

#include <cstring>
#include <vector>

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

// The index: the table's slots by name and by code, in open addressing,
// for the table it was built over. It lives beside the block, never in
// it: a moved block or another table builds it again from the slots, so
// the saved table stays as it is. Slots only ever append, so the index
// takes up those added since it last looked.
struct NameIndex {
    const uint8_t* table = nullptr;
    int32_t indexed = 0;
    int32_t last_code = 0; // the code of the last slot indexed, a check of the table
    int32_t largest = -1;  // the largest code indexed
    std::vector<int32_t> by_name, by_code; // slot + 1, 0 empty
};

thread_local NameIndex g_index;

uint32_t name_hash(const char* name, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t k = 0; k < n; ++k)
        h = (h ^ uint8_t(name[k])) * 16777619u;
    return h;
}

uint32_t code_hash(int32_t code) {
    return uint32_t(code) * 2654435761u;
}

size_t stored_length(const uint8_t* s) {
    return strnlen(reinterpret_cast<const char*>(s + 4), kNameChars);
}

void index_put(std::vector<int32_t>& set, uint32_t h, int32_t k) {
    const size_t mask = set.size() - 1;
    size_t at = h & mask;
    while (set[at] != 0)
        at = (at + 1) & mask;
    set[at] = k + 1;
}

void index_slot(NameIndex& x, const uint8_t* table, int32_t k) {
    const uint8_t* s = slot(table, k);
    const int32_t code = read_i32(s);
    index_put(x.by_name, name_hash(reinterpret_cast<const char*>(s + 4), stored_length(s)), k);
    index_put(x.by_code, code_hash(code), k);
    if (code > x.largest) x.largest = code;
    x.last_code = code;
}

// The index of the table, brought up to its slots in use.
NameIndex& index_of(const uint8_t* table) {
    NameIndex& x = g_index;
    const int32_t used = var_names_used(table);
    const bool same = x.table == table && x.indexed <= used &&
                      (x.indexed == 0 || read_i32(slot(table, x.indexed - 1)) == x.last_code);
    // Half full at most: the sets double before they fill.
    size_t room = 16;
    while (room < 2 * size_t(used > 0 ? used : 1))
        room *= 2;
    if (!same || room > x.by_name.size()) {
        x.table = table;
        x.indexed = 0;
        x.largest = -1;
        x.by_name.assign(room, 0);
        x.by_code.assign(room, 0);
    }
    for (; x.indexed < used; ++x.indexed)
        index_slot(x, table, x.indexed);
    return x;
}

bool slot_matches(const uint8_t* s, const char* name, size_t n) {
    const char* stored = reinterpret_cast<const char*>(s + 4);
    const size_t m = strnlen(stored, kNameChars);
    return m == n && std::memcmp(stored, name, n) == 0;
}

int32_t find_slot(const uint8_t* table, const char* name, size_t n) {
    const NameIndex& x = index_of(table);
    const size_t mask = x.by_name.size() - 1;
    for (size_t at = name_hash(name, n) & mask; x.by_name[at] != 0; at = (at + 1) & mask)
        if (slot_matches(slot(table, x.by_name[at] - 1), name, n)) return x.by_name[at] - 1;
    return -1;
}

int32_t find_code(const uint8_t* table, int32_t code) {
    const NameIndex& x = index_of(table);
    const size_t mask = x.by_code.size() - 1;
    for (size_t at = code_hash(code) & mask; x.by_code[at] != 0; at = (at + 1) & mask)
        if (read_i32(slot(table, x.by_code[at] - 1)) == code) return x.by_code[at] - 1;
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
    var_names_forget(table);
}

void var_names_forget(const uint8_t* table) {
    if (g_index.table == table) g_index.table = nullptr;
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
    if (find_code(table, code) >= 0 || find_slot(table, name, n) >= 0) return ST_VK_VAR_DUPLICATE;
    if (var_names_used(table) >= var_names_capacity(table)) return ST_VK_NO_MORE_NAME_SLOT;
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
    const int32_t largest = index_of(table).largest;
    const int32_t next = largest >= 0 ? largest + 1 : 0;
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
    const int32_t k = find_code(table, code);
    if (k < 0) return ST_VK_VAR_NOT_FOUND;
    const uint8_t* s = slot(table, k);
    const size_t n = stored_length(s);
    std::memcpy(name, s + 4, n);
    name[n] = 0;
    return 0;
}
