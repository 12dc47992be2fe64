// A recording double behind the scale operations: every call with the
// index of its subplot (and of the other one of a copy), its arguments and
// the store's current level of the instance when it came.
#pragma once

#include <vector>

#include "graphics/render/scale_seams.h"
#include "graphics/render/subplot_record.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_store.h"

struct ScaleRecorder {
    struct Call {
        ScaleCall call;
        int subplot;
        int other; // -1 none
        std::vector<double> args;
        int32_t level;
    };

    InstanceBlockHeader** block;
    int32_t id;
    std::vector<Call> calls;

    ScaleRecorder(InstanceBlockHeader** block_ref, int32_t instance)
        : block(block_ref), id(instance) {
        set_scale_observer(observe, this);
    }
    ~ScaleRecorder() { set_scale_observer(nullptr, nullptr); }
    ScaleRecorder(const ScaleRecorder&) = delete;
    ScaleRecorder& operator=(const ScaleRecorder&) = delete;

    int index_of(const SubplotRecord* s) const {
        const InstanceRecord* r = find_instance_record(id, *block);
        return s == nullptr || r == nullptr ? -1 : int(s - r->subplots);
    }

    static void observe(void* context, ScaleCall call, SubplotRecord* s, SubplotRecord* other,
                        const double* args, int n) {
        auto* self = static_cast<ScaleRecorder*>(context);
        int32_t levels = 0, current = -1;
        var_store_levels(block_region(*self->block, 4), self->id, &levels, &current);
        self->calls.push_back({call, self->index_of(s), self->index_of(other),
                               std::vector<double>(args, args + n), current});
    }

    // The calls of one kind, in order.
    std::vector<Call> of(ScaleCall kind) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.call == kind) out.push_back(c);
        return out;
    }
};

// A grid of freshly reset, unsynchronised subplots with the given selection
// and no instance flags.
inline void reset_grid(InstanceRecord* r, int32_t rows, int32_t columns, uint32_t selection) {
    r->grid_rows = rows;
    r->grid_columns = columns;
    r->selection = int32_t(selection);
    for (int k = 0; k < rows * columns; ++k) {
        SubplotRecord& s = r->subplots[k];
        subplot_reset(&s);
        s.sync_group = 0;
        s.sync_mode = 1;
        s.handler_pos[0] = -2;
    }
    r->flags = 0;
}
