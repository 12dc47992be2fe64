// The check that make handlers do not depend on each other in a circle: a
// dependency table of the instance's variables in scratch at the top of
// the engine's free data stack, closed transitively (Warshall), so that a
// variable that depends on itself lies on a circle.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/vk/handler_decl.h"

namespace {

// Only the outputs of make records can lie on a circle: the table has a
// row and a column for each of them, in the order of the store, so that a
// file of many variables and few make handlers checks quickly.
struct MakeOutputs {
    std::vector<int32_t> positions; // in the store, ascending
    int32_t node(const uint8_t* store, int32_t id, int32_t code) const {
        const int32_t at = var_store_position(store, id, code);
        const auto it = std::lower_bound(positions.begin(), positions.end(), at);
        return at >= 0 && it != positions.end() && *it == at ? int32_t(it - positions.begin()) : -1;
    }
};

bool is_make_with_inputs(InstanceBlockHeader* block, int32_t p) {
    return record_words(block)[p + 1] >= 4 && record_words(block)[p + 2] > 0;
}

void collect_outputs(InstanceBlockHeader* block, int32_t id, MakeOutputs* out) {
    const uint8_t* store = block_region(block, 4);
    int32_t p = -1;
    while (find_record(block, id, &p, kMakeKind) == 0) {
        if (!is_make_with_inputs(block, p)) continue;
        const int32_t* w = record_words(block) + p + 2;
        for (int32_t o = 0; o < w[1]; ++o) {
            const int32_t at = var_store_position(store, id, w[2 + o]);
            if (at >= 0) out->positions.push_back(at);
        }
    }
    std::sort(out->positions.begin(), out->positions.end());
    out->positions.erase(std::unique(out->positions.begin(), out->positions.end()),
                         out->positions.end());
}

// Marks what each output of the make record at p depends on.
void mark_record(InstanceBlockHeader* block, int32_t id, int32_t p, const MakeOutputs& nodes,
                 uint8_t* d, int32_t m) {
    const int32_t* w = record_words(block) + p + 2;
    const int32_t n_in = w[0], n_out = w[1];
    const uint8_t* store = block_region(block, 4);
    for (int32_t i = 0; i < n_in; ++i) {
        const int32_t b = nodes.node(store, id, w[2 + n_out + i]);
        if (b < 0) continue;
        for (int32_t o = 0; o < n_out; ++o) {
            const int32_t a = nodes.node(store, id, w[2 + o]);
            if (a >= 0) d[int64_t(a) * m + b] = 1;
        }
    }
}

void close_transitively(uint8_t* d, int32_t m) {
    for (int32_t k = 0; k < m; ++k)
        for (int32_t a = 0; a < m; ++a) {
            if (!d[int64_t(a) * m + k]) continue;
            uint8_t* row = d + int64_t(a) * m;
            const uint8_t* via = d + int64_t(k) * m;
            for (int32_t c = 0; c < m; ++c)
                row[c] |= via[c];
        }
}

} // namespace

int check_make_cycles(InstanceBlockHeader* block, int32_t id) {
    EngineContext* ctx = block_engine(block);
    const uint8_t* store = block_region(block, 4);
    MakeOutputs nodes;
    collect_outputs(block, id, &nodes);
    const auto m = int32_t(nodes.positions.size());
    if (m == 0) return 0;
    const int64_t bytes = int64_t(m) * m;
    void* scratch = nullptr;
    if (bytes > INT32_MAX || data_reserve_top(ctx, int32_t((bytes + 7) / 8), &scratch) != 0)
        return ST_DATA_OVERFLOW;
    auto* d = static_cast<uint8_t*>(scratch);
    std::memset(d, 0, size_t(bytes));
    int32_t p = -1;
    while (find_record(block, id, &p, kMakeKind) == 0)
        if (is_make_with_inputs(block, p)) mark_record(block, id, p, nodes, d, m);
    close_transitively(d, m);

    bool any = false;
    for (int32_t a = 0; a < m; ++a) {
        if (!d[int64_t(a) * m + a]) continue;
        if (!any) {
            io_write(ctx, 2, "Circular make dependence for the following variable(s):", -1);
            io_write_newline(ctx, 2);
            any = true;
        }
        int32_t code = 0;
        char name[kNameChars + 1] = "?";
        var_store_var_at(nodes.positions[size_t(a)], id, store, false, &code);
        if (var_name_of_code(name, block_region(block, 3), code) != 0) std::strcpy(name, "?");
        io_write(ctx, 2, name, -1);
        io_write_newline(ctx, 2);
    }
    return any ? ST_VK_CIRCULAR_MAKE : 0;
}
