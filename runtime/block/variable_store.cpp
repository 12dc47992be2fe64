// The variable store: records, levels, references and the cell allocator.
#include "runtime/block/variable_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

#include "runtime/block/app_status.h"

namespace {

// Header words.
enum : int { H_SIZE, H_DEPTH, H_RECORD_CAPACITY, H_RECORD_COUNT, H_CELL_COUNT, H_FIRST_CELL };
// Byte 24 is the first byte of header word 6. It is set to 1 by init, compaction and restore, and
// cleared by release. While it is 1, var_store_alloc fails instead of compacting, because nothing
// has been freed since the last compaction.
constexpr int kCompactedByte = 24;
// Record words.
enum : int { R_SIZE, R_ID, R_COUNT, R_LEVELS, R_CURRENT, R_PAIRS };

int32_t* words(uint8_t* store) {
    return reinterpret_cast<int32_t*>(store);
}
const int32_t* words(const uint8_t* store) {
    return reinterpret_cast<const int32_t*>(store);
}

// Records sit end to end from the end of the store header, each R_SIZE words long; together they
// may use at most H_RECORD_CAPACITY words.
int32_t* records(uint8_t* store) {
    return words(store) + kStoreHeaderBytes / 4;
}

// Block header {count, n} at cell index i of the cell area.
int32_t* block(uint8_t* store, int32_t i) {
    // Cells are 8-byte units starting at word 2*H_FIRST_CELL. A block is a header cell {reference
    // count, n} followed by n data cells, so it spans n+1 cells; a count of 0 marks it free.
    return words(store) + 2 * (int64_t(words(store)[H_FIRST_CELL]) + i);
}

void set_compacted(uint8_t* store, bool v) {
    store[kCompactedByte] = v ? 1 : 0;
}

// A linear walk that returns the first record with the id. *before receives the record's word
// offset from the start of the records; callers compare that offset plus R_SIZE with words_in_use
// to learn whether the record is the last one.
int32_t* find_record(uint8_t* store, int32_t id, int32_t* before = nullptr) {
    int32_t* r = records(store);
    int32_t used = 0;
    for (int32_t k = 0; k < words(store)[H_RECORD_COUNT]; ++k) {
        if (r[R_ID] == id) {
            if (before) *before = used;
            return r;
        }
        used += r[R_SIZE];
        r += r[R_SIZE];
    }
    return nullptr;
}
const int32_t* find_record(const uint8_t* store, int32_t id) {
    return find_record(const_cast<uint8_t*>(store), id);
}

// Nothing stores the end of the records: it is found by summing every R_SIZE. A new record, a new
// pair or new rows are all written there.
int32_t words_in_use(const uint8_t* store) {
    const int32_t* r = words(store) + kStoreHeaderBytes / 4;
    int32_t used = 0;
    for (int32_t k = 0; k < words(store)[H_RECORD_COUNT]; ++k) {
        used += r[R_SIZE];
        r += r[R_SIZE];
    }
    return used;
}

// True once var_store_reset has appended rows, since the size then exceeds the header plus the
// pairs. Before that, R_LEVELS is 0 and the record holds no references.
bool has_rows(const int32_t* r) {
    return r[R_SIZE] > 2 * r[R_COUNT] + R_PAIRS;
}

// Rows start after the pairs and are each R_COUNT+1 words. Example: with 3 variables, row 2 starts
// at 5 + 6 + 2*4 = 19 words into the record.
int32_t* row(int32_t* r, int32_t level) {
    return r + R_PAIRS + 2 * r[R_COUNT] + int64_t(level) * (r[R_COUNT] + 1);
}
const int32_t* row(const int32_t* r, int32_t level) {
    return row(const_cast<int32_t*>(r), level);
}

// The variables of one record by code, in open addressing, beside the
// block and never in it: a record of many variables is searched without a
// pass over them. It is built again for another record, a record that
// moved (the block moved, or a record before it went) or a store written
// anew; variables only append, so it takes up those added since.
struct VarIndex {
    // The id is checked along with the address because a removal moves later records down, so a
    // different record can come to sit at the same address.
    const int32_t* record = nullptr;
    int32_t id = 0;
    int32_t indexed = 0;
    int32_t last_code = 0;    // the code of the last variable indexed, a check of the record
    std::vector<int32_t> set; // position + 1, 0 empty
};

// There is one index per thread, covering one record at a time. Alternating searches between two
// large records rebuild it on every switch.
thread_local VarIndex g_var_index;

// Records of fewer variables are searched in a pass.
constexpr int32_t kIndexedVariables = 32;

// A multiplicative hash; the lookups keep only its low bits through the mask.
uint32_t code_hash(int32_t code) {
    return uint32_t(code) * 2654435761u;
}

// Called wherever records move or are overwritten as a whole (init, remove, restore), so a stale
// pointer can never match.
void forget_var_index() {
    g_var_index.record = nullptr;
}

const VarIndex& var_index_of(const int32_t* r) {
    VarIndex& x = g_var_index;
    const int32_t n = r[R_COUNT];
    // The index is reused only if it has the same address and id, the record has no fewer
    // variables than were indexed, and the last indexed code is still in its place.
    const bool same = x.record == r && x.id == r[R_ID] && x.indexed <= n &&
                      (x.indexed == 0 || r[R_PAIRS + 2 * (x.indexed - 1)] == x.last_code);
    // The table is at least 64 slots and doubles until it is at least 2n, so it stays at most half
    // full and linear probing always reaches an empty slot. Example: 100 variables need 256 slots.
    // Growing rebuilds the table, because slot positions depend on the mask.
    size_t room = 64;
    while (room < 2 * size_t(n))
        room *= 2;
    if (!same || room > x.set.size()) {
        x.record = r;
        x.id = r[R_ID];
        x.indexed = 0;
        x.set.assign(room, 0);
    }
    const size_t mask = x.set.size() - 1;
    // Indexes only the variables appended since the last call.
    for (; x.indexed < n; ++x.indexed) {
        const int32_t code = r[R_PAIRS + 2 * x.indexed];
        size_t at = code_hash(code) & mask;
        while (x.set[at] != 0)
            at = (at + 1) & mask;
        x.set[at] = x.indexed + 1;
        x.last_code = code;
    }
    return x;
}

// Position of the code among the record's variables, -1 when absent.
int32_t var_index(const int32_t* r, int32_t code) {
    // Below the threshold the pairs are scanned directly and the cached index is left untouched.
    if (r[R_COUNT] < kIndexedVariables) {
        for (int32_t k = 0; k < r[R_COUNT]; ++k)
            if (r[R_PAIRS + 2 * k] == code) return k;
        return -1;
    }
    const VarIndex& x = var_index_of(r);
    const size_t mask = x.set.size() - 1;
    // Each probe compares the stored code, because different codes can hash to the same slot.
    for (size_t at = code_hash(code) & mask; x.set[at] != 0; at = (at + 1) & mask)
        if (r[R_PAIRS + 2 * (x.set[at] - 1)] == code) return x.set[at] - 1;
    return -1;
}

void release(uint8_t* store, int32_t ref) {
    // A negative reference is a mark and owns no block. A count that reaches 0 frees the block for
    // alloc_once. Clearing the compacted flag lets var_store_alloc compact again.
    if (ref < 0) return;
    block(store, ref)[0] -= 1;
    set_compacted(store, false);
}

void retain(uint8_t* store, int32_t ref) {
    // A reference copied into another row counts once more, so the block lives until every row
    // holding it has released it.
    if (ref >= 0) block(store, ref)[0] += 1;
}

// Writes marks without releasing anything. This is only correct for rows whose references belong
// to no one: new rows, or the top row after discard_oldest has moved its references down.
void clear_row(int32_t* r, int32_t level) {
    int32_t* w = row(r, level);
    w[0] = 0;
    for (int32_t k = 1; k <= r[R_COUNT]; ++k)
        w[k] = kRefUndefined;
}

// Releases every reference in the row and leaves undefined marks; the row's leading word is left
// unchanged.
void release_row(uint8_t* store, int32_t* r, int32_t level) {
    int32_t* w = row(r, level);
    for (int32_t k = 1; k <= r[R_COUNT]; ++k) {
        release(store, w[k]);
        w[k] = kRefUndefined;
    }
}

// The oldest level goes: rows 1 to 15 move down one row.
void discard_oldest(uint8_t* store, int32_t* r) {
    // Row 0 is released first because its references disappear. The memmove then duplicates the
    // top row into the row below it, so the top row is cleared without a release. Requires
    // R_CURRENT of at least 1; both callers ensure this.
    release_row(store, r, 0);
    const int32_t width = r[R_COUNT] + 1;
    std::memmove(row(r, 0), row(r, 1), size_t(width) * (kStoreLevels - 1) * 4);
    clear_row(r, kStoreLevels - 1);
    r[R_LEVELS] -= 1;
    r[R_CURRENT] -= 1;
}

// The row `level` levels below the current one, or -1.
int32_t target_row(const int32_t* r, int32_t level) {
    // Level 0 is the current row. Example: with current 3, level 1 gives row 2 and level 4 gives
    // -1. A record that has never been reset has no levels and always gives -1.
    if (r[R_LEVELS] < 1 || level < 0 || level > r[R_CURRENT]) return -1;
    return r[R_CURRENT] - level;
}

// Finds the record, the row and the variable: 0, 10046 or 10010.
int locate(const uint8_t* store, int32_t id, int32_t level, int32_t code, const int32_t** rec,
           int32_t* at_row, int32_t* k) {
    const int32_t* r = find_record(store, id);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    *at_row = target_row(r, level);
    if (*at_row < 0) return ST_VK_NO_UNDO_SET;
    *k = var_index(r, code);
    if (*k < 0) return ST_VK_VAR_NOT_FOUND;
    *rec = r;
    return 0;
}

// First fit. Freed blocks are merged with the free blocks after them only here, because release
// just zeroes a count. A free block must have at least n+1 data cells: n for the value and one for
// the header of the free tail. Example: free n 10, request 4 gives a used block of 4 cells at i
// and a free block of 5 cells at i+5, 11 cells in all as before.
int32_t alloc_once(uint8_t* store, int32_t n) {
    const int32_t total = words(store)[H_CELL_COUNT];
    for (int32_t i = 0; i < total;) {
        int32_t* b = block(store, i);
        if (b[0] != 0) {
            i += b[1] + 1;
            continue;
        }
        // Merge the free blocks that follow.
        for (int32_t j = i + b[1] + 1; j < total;) {
            const int32_t* next = block(store, j);
            if (next[0] != 0) break;
            b[1] += next[1] + 1;
            j += next[1] + 1;
        }
        if (b[1] >= n + 1) {
            const int32_t rest = b[1] - n - 1;
            b[0] = 1;
            b[1] = n;
            int32_t* tail = block(store, i + n + 1);
            tail[0] = 0;
            tail[1] = rest;
            return i;
        }
        i += b[1] + 1;
    }
    return -1;
}

int32_t var_store_alloc(uint8_t* store, int32_t n) {
    // Compacts at most once per call. Compaction sets the flag, so a second failure returns -1. If
    // nothing has been released since the last compaction, it fails without compacting.
    for (;;) {
        const int32_t at = alloc_once(store, n);
        if (at >= 0) return at;
        if (store[kCompactedByte]) return -1;
        var_store_compact(store);
    }
}

// Example: 4096 bytes give capacity 126 words, 444 cells and a first cell of 68. The records get
// one word per 32 bytes, and the cells end exactly at size/8.
void compute_layout(int32_t size, int32_t* capacity, int32_t* cells, int32_t* first) {
    *capacity = (size - 36) / 32;
    *cells = (size - 4 * *capacity - 36) / 8;
    *first = size / 8 - *cells;
}

} // namespace

// The words in use are counted by walking the records, not read from a header field.
VariableStoreInfo var_store_info(const uint8_t* store) {
    const int32_t* w = words(store);
    return VariableStoreInfo{
        w[H_SIZE],       w[H_RECORD_CAPACITY], w[H_RECORD_COUNT],         w[H_CELL_COUNT],
        w[H_FIRST_CELL], words_in_use(store),  store[kCompactedByte] != 0};
}

int var_store_init(uint8_t* store, int32_t size) {
    if (size < kStoreMinBytes) return ST_VK_UNDO_BUFFER_SMALL;
    // The address now holds an empty store, so any index over the old records must not match.
    forget_var_index();
    std::memset(store, 0, kStoreHeaderBytes);
    int32_t* w = words(store);
    w[H_SIZE] = size;
    w[H_DEPTH] = kStoreLevels;
    compute_layout(size, &w[H_RECORD_CAPACITY], &w[H_CELL_COUNT], &w[H_FIRST_CELL]);
    w[H_RECORD_COUNT] = 0;
    // One free block covering every cell: a header cell plus cells-1 data cells. There is nothing
    // to compact.
    set_compacted(store, true);
    int32_t* b = block(store, 0);
    b[0] = 0;
    b[1] = w[H_CELL_COUNT] - 1;
    return 0;
}

// Only growth is done: an equal size changes nothing and a smaller one fails. The records keep
// their place at the start, and the cells slide to the new end of the region.
int var_store_resize(int32_t new_size, uint8_t* store) {
    int32_t* w = words(store);
    if (new_size == w[H_SIZE]) return 0;
    if (new_size < w[H_SIZE]) return ST_VK_UNDO_BUFFER_SMALL;
    const int32_t old_cells = w[H_CELL_COUNT];
    const int32_t old_first = w[H_FIRST_CELL];
    int32_t capacity;
    int32_t cells;
    int32_t first;
    compute_layout(new_size, &capacity, &cells, &first);
    if (cells < old_cells) {
        // A step too small to give the records a word without taking a cell:
        // the records keep their room, so no cell is lost.
        capacity = w[H_RECORD_CAPACITY];
        cells = (new_size - 4 * capacity - 36) / 8;
        first = new_size / 8 - cells;
    }
    // memmove, since the old and new cell ranges may overlap. References are cell indexes counted
    // from the first cell, so moving the whole area keeps them valid.
    std::memmove(store + 8 * int64_t(first), store + 8 * int64_t(old_first), size_t(old_cells) * 8);
    w[H_SIZE] = new_size;
    w[H_RECORD_CAPACITY] = capacity;
    w[H_CELL_COUNT] = cells;
    w[H_FIRST_CELL] = first;
    // The cells gained become one free block after the old ones. A free block just before it is
    // merged only later, by alloc_once.
    if (cells > old_cells) {
        int32_t* b = block(store, old_cells);
        b[0] = 0;
        b[1] = cells - old_cells - 1;
    }
    return 0;
}

// The region bytes a record of n variables needs with all its rows. The factor 32 matches
// compute_layout, which gives the records one word per 32 bytes.
int64_t var_store_bytes_for(int64_t n) {
    return 32 * (R_PAIRS + 2 * n + int64_t(kStoreLevels) * (n + 1));
}

int var_store_add_record(uint8_t* store, int32_t id) {
    int32_t* w = words(store);
    const int32_t used = words_in_use(store);
    // Keeps 128 words to spare. The new record goes at the end with no pairs and no rows; it has
    // no levels until var_store_reset.
    if (int64_t(used) + 128 > w[H_RECORD_CAPACITY]) return ST_VK_TOO_MANY_VARS;
    int32_t* r = records(store) + used;
    r[R_SIZE] = R_PAIRS;
    r[R_ID] = id;
    r[R_COUNT] = 0;
    r[R_LEVELS] = 0;
    r[R_CURRENT] = 0;
    w[H_RECORD_COUNT] += 1;
    return 0;
}

int var_store_remove_record(int32_t id, uint8_t* store) {
    int32_t before = 0;
    int32_t* r = find_record(store, id, &before);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    // References are released first so their blocks lose the counts of the removed record. Then
    // every later record moves down by its size, which is why the index is forgotten.
    if (has_rows(r))
        for (int32_t level = 0; level < kStoreLevels; ++level)
            release_row(store, r, level);
    forget_var_index();
    const int32_t size = r[R_SIZE];
    const int32_t after = words_in_use(store) - before - size;
    std::memmove(r, r + size, size_t(after) * 4);
    words(store)[H_RECORD_COUNT] -= 1;
    return 0;
}

int var_store_add_var(int32_t id, uint8_t* store, int32_t code, int32_t flags) {
    int32_t before = 0;
    int32_t* r = find_record(store, id, &before);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    if (var_index(r, code) >= 0) return ST_VK_VAR_DUPLICATE;
    // The pair is written where the next record or the rows would be.
    if (has_rows(r) || before + r[R_SIZE] != words_in_use(store)) return ST_VK_NO_UNDO_SET;
    // The check reserves the rows that var_store_reset will later add for count+1 variables, plus
    // 128 words. Only the kVarNoHistory bit of the flags is kept.
    const int64_t need = int64_t(before) + r[R_SIZE] + int64_t(r[R_COUNT] + 1) * kStoreLevels + 128;
    if (need > words(store)[H_RECORD_CAPACITY]) return ST_VK_TOO_MANY_VARS;
    r[R_PAIRS + 2 * r[R_COUNT]] = code;
    r[R_PAIRS + 2 * r[R_COUNT] + 1] = flags & kVarNoHistory;
    r[R_COUNT] += 1;
    r[R_SIZE] += 2;
    return 0;
}

bool var_store_has_var(const uint8_t* store, int32_t code, int32_t id) {
    const int32_t* r = find_record(store, id);
    return r != nullptr && var_index(r, code) >= 0;
}

int32_t var_store_position(const uint8_t* store, int32_t id, int32_t code) {
    const int32_t* r = find_record(store, id);
    return r != nullptr ? var_index(r, code) : -1;
}

int var_store_var_at(int32_t k, int32_t id, const uint8_t* store, bool unflagged_only,
                     int32_t* code) {
    const int32_t* r = find_record(store, id);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    // Either the k-th variable in order, or the k-th among those without kVarNoHistory. Example:
    // with flags none, kVarNoHistory, none, k = 1 in the second mode gives the third variable.
    if (!unflagged_only) {
        if (k < 0 || k >= r[R_COUNT]) return ST_VK_VAR_NOT_FOUND;
        *code = r[R_PAIRS + 2 * k];
        return 0;
    }
    for (int32_t j = 0; j < r[R_COUNT]; ++j) {
        if (unflagged_only && (r[R_PAIRS + 2 * j + 1] & kVarNoHistory)) continue;
        if (k-- == 0) {
            *code = r[R_PAIRS + 2 * j];
            return 0;
        }
    }
    return ST_VK_VAR_NOT_FOUND;
}

int var_store_reset(int32_t id, uint8_t* store) {
    int32_t before = 0;
    int32_t* r = find_record(store, id, &before);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    // The first reset appends every row, which needs the record to be last; its capacity check
    // counts only the rows. Later resets release every row instead. Both end with one level, with
    // row 0 current.
    if (!has_rows(r)) {
        if (before + r[R_SIZE] != words_in_use(store)) return ST_VK_NO_UNDO_SET;
        const int64_t rows = int64_t(r[R_COUNT] + 1) * kStoreLevels;
        if (words_in_use(store) + rows > words(store)[H_RECORD_CAPACITY])
            return ST_VK_TOO_MANY_VARS;
        r[R_SIZE] += int32_t(rows);
        for (int32_t level = 0; level < kStoreLevels; ++level)
            clear_row(r, level);
    } else {
        for (int32_t level = 0; level < kStoreLevels; ++level)
            release_row(store, r, level);
    }
    r[R_LEVELS] = 1;
    r[R_CURRENT] = 0;
    return 0;
}

int begin_undo_step(uint8_t* store, int32_t id) {
    int32_t* r = find_record(store, id);
    if (r == nullptr || r[R_LEVELS] < 1) return ST_VK_NO_UNDO_SET;
    // Rows above the current one (the redo levels) are released first. If the record is full, the
    // oldest level goes so that row current+1 exists. Example: levels 3, current 1 releases row 2,
    // copies row 1 to row 2, and ends with levels 3, current 2.
    for (int32_t level = r[R_CURRENT] + 1; level < r[R_LEVELS]; ++level)
        release_row(store, r, level);
    r[R_LEVELS] = r[R_CURRENT] + 1;
    if (r[R_LEVELS] == kStoreLevels) discard_oldest(store, r);
    const int32_t width = r[R_COUNT] + 1;
    const int32_t* from = row(r, r[R_CURRENT]);
    int32_t* to = row(r, r[R_CURRENT] + 1);
    std::memcpy(to, from, size_t(width) * 4);
    // The copied row shares each block with the current row, so every reference gains a count. The
    // leading word is copied too.
    for (int32_t k = 1; k < width; ++k)
        retain(store, to[k]);
    r[R_CURRENT] += 1;
    r[R_LEVELS] += 1;
    return 0;
}

int drop_undo_step(uint8_t* store, int32_t id) {
    int32_t* r = find_record(store, id);
    // Removes the newest level whether or not it is the current one, and pulls current down if
    // needed. Example: levels 3, current 2 becomes levels 2, current 1.
    if (r == nullptr || r[R_LEVELS] < 2) return ST_VK_NO_UNDO_SET;
    release_row(store, r, r[R_LEVELS] - 1);
    r[R_LEVELS] -= 1;
    if (r[R_CURRENT] >= r[R_LEVELS]) r[R_CURRENT] = r[R_LEVELS] - 1;
    return 0;
}

int var_store_undo(uint8_t* store, int32_t id) {
    int32_t* r = find_record(store, id);
    if (r == nullptr || r[R_LEVELS] < 1) return ST_VK_NO_UNDO_SET;
    // Undo and redo only move R_CURRENT; the rows above it stay for redo until begin_undo_step
    // releases them.
    if (r[R_CURRENT] == 0) return ST_VK_CANNOT_UNDO;
    r[R_CURRENT] -= 1;
    return 0;
}

int var_store_redo(uint8_t* store, int32_t id) {
    int32_t* r = find_record(store, id);
    if (r == nullptr || r[R_LEVELS] < 1) return ST_VK_NO_UNDO_SET;
    if (r[R_CURRENT] == r[R_LEVELS] - 1) return ST_VK_CANNOT_REDO;
    r[R_CURRENT] += 1;
    return 0;
}

bool var_store_levels(const uint8_t* store, int32_t id, int32_t* levels, int32_t* current) {
    const int32_t* r = find_record(store, id);
    if (r == nullptr) return false;
    *levels = r[R_LEVELS];
    *current = r[R_CURRENT];
    return true;
}

int var_store_reference(const uint8_t* store, int32_t id, int32_t level, int32_t code,
                        int32_t* ref) {
    const int32_t* r;
    int32_t at;
    int32_t k;
    if (int st = locate(store, id, level, code, &r, &at, &k)) return st;
    *ref = row(r, at)[k + 1];
    return 0;
}

int32_t var_store_block_count(const uint8_t* store, int32_t ref) {
    // Nothing checks ref; it must be the index of a block.
    return block(const_cast<uint8_t*>(store), ref)[0];
}

int var_store_get(int32_t id, const uint8_t* store, int32_t level, int32_t code, int32_t* cells,
                  const uint8_t** data) {
    int32_t ref;
    if (int st = var_store_reference(store, id, level, code, &ref)) return st;
    // A mark gives status 0 with no data, so undefined and empty values look alike here;
    // var_store_is_defined tells them apart. data points one cell past the block header, and cells
    // counts 8-byte cells.
    if (ref < 0) {
        *cells = 0;
        *data = nullptr;
        return 0;
    }
    const int32_t* b = block(const_cast<uint8_t*>(store), ref);
    *cells = b[1];
    *data = reinterpret_cast<const uint8_t*>(b + 2);
    return 0;
}

int var_store_set(uint8_t* store, int32_t id, int32_t level, int32_t code, int32_t cells,
                  uint8_t** data) {
    *data = nullptr;
    int32_t* r = find_record(store, id);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    // A negative level means the current row.
    int32_t at = target_row(r, level < 0 ? 0 : level);
    if (at < 0) return ST_VK_NO_UNDO_SET;
    const int32_t k = var_index(r, code);
    if (k < 0) return ST_VK_VAR_NOT_FOUND;
    // The old value is released before allocating, so its cells can be reused and compaction has
    // no reference to rewrite for it. If allocation fails, the variable stays undefined.
    release(store, row(r, at)[k + 1]);
    row(r, at)[k + 1] = kRefUndefined;
    if (cells < 1) {
        row(r, at)[k + 1] = kRefEmpty;
        return 0;
    }
    // For a kVarNoHistory variable, the record's older rows are discarded for every variable until
    // the target is row 0. Each discard shifts the rows down by one, so decrementing at keeps it
    // on the same row.
    if (r[R_PAIRS + 2 * k + 1] & kVarNoHistory)
        for (; at > 0; --at)
            discard_oldest(store, r);
    int32_t ref;
    // When cells run short, levels are first discarded while more than one lies below the target.
    // Then redo levels above current are dropped one at a time. When neither is left, the call
    // fails. Each release clears the compacted flag, so the next attempt may compact.
    while ((ref = var_store_alloc(store, cells)) < 0) {
        if (at > 1) {
            discard_oldest(store, r);
            --at;
        } else if (r[R_LEVELS] > r[R_CURRENT] + 1) {
            release_row(store, r, r[R_LEVELS] - 1);
            r[R_LEVELS] -= 1;
        } else {
            return ST_VK_VAR_TOO_LARGE;
        }
    }
    row(r, at)[k + 1] = ref;
    *data = reinterpret_cast<uint8_t*>(block(store, ref) + 2);
    return 0;
}

int var_store_replace(uint8_t* store, int32_t id, int32_t level, int32_t code, int32_t cells,
                      uint8_t** data) {
    *data = nullptr;
    int32_t* r = find_record(store, id);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    int32_t at = target_row(r, level < 0 ? 0 : level);
    if (at < 0) return ST_VK_NO_UNDO_SET;
    const int32_t k = var_index(r, code);
    if (k < 0) return ST_VK_VAR_NOT_FOUND;
    // The allocation may compact the cells, which rewrites the references:
    // the old one is read after it.
    const int32_t ref = cells < 1 ? kRefEmpty : var_store_alloc(store, cells);
    // On failure, the old value is kept untouched.
    if (cells >= 1 && ref < 0) return ST_VK_VAR_TOO_LARGE;
    release(store, row(r, at)[k + 1]);
    row(r, at)[k + 1] = ref;
    // Here the history is discarded after the new value is stored.
    if (r[R_PAIRS + 2 * k + 1] & kVarNoHistory)
        for (; at > 0; --at)
            discard_oldest(store, r);
    if (ref >= 0) *data = reinterpret_cast<uint8_t*>(block(store, ref) + 2);
    return 0;
}

int var_store_invalidate(uint8_t* store, int32_t id, int32_t level, int32_t code) {
    const int32_t* r;
    int32_t at;
    int32_t k;
    if (int st = locate(store, id, level, code, &r, &at, &k)) return st;
    int32_t* w = row(const_cast<int32_t*>(r), at);
    release(store, w[k + 1]);
    // The block is released; the mark records that the value was invalidated.
    w[k + 1] = kRefInvalid;
    return 0;
}

bool var_store_is_defined(const uint8_t* store, int32_t id, int32_t level, int32_t code) {
    int32_t ref;
    // True for the empty mark and for any block index; false for the undefined and invalid marks.
    return var_store_reference(store, id, level, code, &ref) == 0 && ref >= kRefEmpty;
}

bool var_store_is_invalidated(const uint8_t* store, int32_t id, int32_t level, int32_t code) {
    int32_t ref;
    // True for every mark below kRefUndefined.
    return var_store_reference(store, id, level, code, &ref) == 0 && ref < kRefUndefined;
}

int var_store_clear_invalid(int32_t id, uint8_t* store, int32_t level) {
    int32_t* r = find_record(store, id);
    if (r == nullptr) return ST_VK_NO_UNDO_SET;
    const int32_t at = target_row(r, level);
    if (at < 0) return ST_VK_NO_UNDO_SET;
    int32_t* w = row(r, at);
    // Marks own no block, so nothing is released.
    for (int32_t k = 1; k <= r[R_COUNT]; ++k)
        if (w[k] == kRefInvalid) w[k] = kRefUndefined;
    return 0;
}

namespace {

// A used block that compaction moves: from its index to its new one.
struct BlockMove {
    // Cell indexes of the block's header before and after compaction.
    int32_t from, to;
};

// Every reference to a moved block follows it: the moves are in order of
// `from`, so each reference is looked up by bisection.
void rewrite_references(uint8_t* store, const BlockMove* moves, int32_t n) {
    int32_t* r = records(store);
    for (int32_t j = 0; j < words(store)[H_RECORD_COUNT]; ++j) {
        if (has_rows(r))
            for (int32_t level = 0; level < kStoreLevels; ++level) {
                int32_t* w = row(r, level);
                for (int32_t k = 1; k <= r[R_COUNT]; ++k) {
                    // Marks are skipped. A reference with no entry in the moves keeps its value,
                    // because its block stays where it is.
                    if (w[k] < 0) continue;
                    const BlockMove* m = std::lower_bound(
                        moves, moves + n, w[k],
                        [](const BlockMove& a, int32_t ref) { return a.from < ref; });
                    if (m != moves + n && m->from == w[k]) w[k] = m->to;
                }
            }
        r += r[R_SIZE];
    }
}

// The same, one block at a time, when no list of moves could be made.
void rewrite_references_of(uint8_t* store, int32_t from, int32_t to) {
    const BlockMove move{from, to};
    rewrite_references(store, &move, 1);
}

} // namespace

void var_store_compact(uint8_t* store) {
    const int32_t total = words(store)[H_CELL_COUNT];
    // The moves first, then every reference rewritten in one pass over the
    // rows: rewriting per block would cost the rows once per block.
    int32_t moved = 0;
    // The first pass only counts the blocks that will move, so the list can be sized.
    for (int32_t read = 0, write = 0; read < total;) {
        const int32_t* b = block(store, read);
        if (b[0] != 0) {
            if (read != write) ++moved;
            write += b[1] + 1;
        }
        read += b[1] + 1;
    }
    // Zeroed, so that no compiler takes an unused slot for a read of garbage.
    auto* moves = static_cast<BlockMove*>(std::calloc(size_t(moved + 1), sizeof(BlockMove)));
    // moved+1 keeps the size above zero. If the allocation fails, the third pass rewrites
    // references one block at a time.
    const bool listed = moves != nullptr;
    if (listed) {
        int32_t n = 0;
        for (int32_t read = 0, write = 0; read < total;) {
            const int32_t* b = block(store, read);
            if (b[0] != 0) {
                if (read != write) moves[n++] = BlockMove{read, write};
                write += b[1] + 1;
            }
            read += b[1] + 1;
        }
        // Rewriting before the blocks move is correct because the moves were computed from the
        // current layout.
        rewrite_references(store, moves, n);
        std::free(moves);
    }
    int32_t write = 0;
    // Used blocks are packed toward cell 0 in order and free blocks are dropped; the remainder
    // becomes one free block.
    for (int32_t read = 0; read < total;) {
        int32_t* b = block(store, read);
        const int32_t span = b[1] + 1;
        if (b[0] != 0) {
            if (read != write) {
                // Blocks move down in order, so a reference rewritten here
                // never equals the index of a block still to move.
                if (!listed) rewrite_references_of(store, read, write);
                std::memmove(block(store, write), b, size_t(span) * 8);
            }
            write += span;
        }
        read += span;
    }
    // When the used blocks fill every cell, no free block is written.
    if (write < total) {
        int32_t* b = block(store, write);
        b[0] = 0;
        b[1] = total - write - 1;
    }
    set_compacted(store, true);
}

namespace {

// The saved records: each with its rows, 1 to 16 levels, the current one
// below them, inside the words read.
bool saved_records_ok(const uint8_t* store, int64_t record_words, int32_t* used) {
    const int32_t count = words(store)[H_RECORD_COUNT];
    // The record count comes from the saved bytes.
    if (count < 0) return false;
    const int32_t* r = words(store) + kStoreHeaderBytes / 4;
    int64_t at = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (at + R_PAIRS > record_words) return false;
        const int64_t n = r[R_COUNT];
        // n is bounded before the size is computed, which keeps the product in range.
        if (n < 0 || n > record_words) return false;
        const int64_t size = R_PAIRS + 2 * n + int64_t(kStoreLevels) * (n + 1);
        // Each size must equal the full size with rows, so every saved record must have been
        // reset.
        if (r[R_SIZE] != size || at + size > record_words) return false;
        if (r[R_LEVELS] < 1 || r[R_LEVELS] > kStoreLevels) return false;
        if (r[R_CURRENT] < 0 || r[R_CURRENT] >= r[R_LEVELS]) return false;
        at += size;
        r += size;
    }
    *used = int32_t(at);
    return true;
}

// The cells: tiled by blocks, each used block holding one whole value that
// the engine may push, its count the number of references to it; every
// reference a mark or the start of a block.
bool saved_cells_ok(EngineContext* ctx, uint8_t* store, int32_t cells) {
    // refs holds -1 where no block starts and 0 at each block start, then counts the references to
    // that block.
    std::vector<int32_t> refs(size_t(cells), -1); // -1: no block starts here
    for (int64_t i = 0; i < cells;) {
        const int32_t* b = block(store, int32_t(i));
        if (b[0] < 0 || b[1] < 0 || i + 1 + b[1] > cells) return false;
        // Used blocks must pass check_value_record; with no context, any used block fails.
        if (b[0] > 0 && (ctx == nullptr || check_value_record(ctx, b + 2, b[1]) != 0)) return false;
        refs[size_t(i)] = 0;
        i += 1 + int64_t(b[1]);
    }
    int32_t* r = records(store);
    for (int32_t j = 0; j < words(store)[H_RECORD_COUNT]; ++j) {
        for (int32_t level = 0; level < kStoreLevels; ++level) {
            const int32_t* w = row(r, level);
            for (int32_t k = 1; k <= r[R_COUNT]; ++k) {
                // Every row is counted, including rows above R_LEVELS. Each reference that is not
                // a mark must land on a block start.
                if (w[k] >= kRefInvalid && w[k] <= kRefEmpty) continue;
                if (w[k] < 0 || w[k] >= cells || refs[size_t(w[k])] < 0) return false;
                refs[size_t(w[k])] += 1;
            }
        }
        r += r[R_SIZE];
    }
    for (int64_t i = 0; i < cells;) {
        const int32_t* b = block(store, int32_t(i));
        // Each count must equal the references found, so a reference to a free block or a wrong
        // count rejects the store.
        if (b[0] != refs[size_t(i)]) return false;
        i += 1 + int64_t(b[1]);
    }
    return true;
}

} // namespace

int var_store_restore(ChunkReader read, uint8_t* store, int32_t region_size, int32_t bytes,
                      int32_t cells, std::FILE* file, EngineContext* ctx) {
    if (bytes < kStoreHeaderBytes || cells < 0 || region_size < kStoreMinBytes)
        return ST_INIT_FAILED;
    const int64_t room = region_size / 8;
    // room is the region in cells. The saved bytes, rounded up to a cell, plus the saved cells
    // must fit in it.
    if (room < (int64_t(bytes) + 7) / 8 + cells) return ST_VK_VAR_TOO_LARGE;
    forget_var_index();
    // The header and the records are read as one chunk; the header's layout words are then
    // recomputed.
    if (!read(store, bytes, file)) return ST_INIT_FAILED;
    int32_t used = 0;
    if (!saved_records_ok(store, (bytes - kStoreHeaderBytes) / 4, &used)) return ST_INIT_FAILED;
    // The records keep at least their words and the saved cells all of
    // theirs; the region's own layout decides the rest.
    int64_t capacity = (int64_t(region_size) - 36) / 32;
    capacity = std::min<int64_t>(capacity, (8 * (room - cells) - kStoreHeaderBytes) / 4);
    capacity = std::max<int64_t>(capacity, used);
    // The cells start at the first 8-byte boundary after the records.
    const int64_t first = (kStoreHeaderBytes + 4 * capacity + 7) / 8;
    int32_t* w = words(store);
    w[H_SIZE] = region_size;
    w[H_DEPTH] = kStoreLevels;
    w[H_RECORD_CAPACITY] = int32_t(capacity);
    w[H_CELL_COUNT] = int32_t(room - first);
    w[H_FIRST_CELL] = int32_t(first);
    set_compacted(store, true);
    // The cells are read starting at first. References count from first, so they hold across the
    // changed layout.
    if (!read(store + 8 * first, 8 * int64_t(cells), file)) return ST_INIT_FAILED;
    if (!saved_cells_ok(ctx, store, cells)) return ST_INIT_FAILED;
    if (room - first > cells) {
        // Cells beyond the saved ones become one free block.
        int32_t* b = block(store, cells);
        b[0] = 0;
        b[1] = int32_t(room - first - cells - 1);
    }
    return 0;
}
