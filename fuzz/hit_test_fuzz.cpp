// Any bytes as a saved application (a `.vkd` stream) with two mouse points
// at its end, restored into a runtime, then hit-tested on every subplot of
// every instance at both points, with the press clear and set; what a
// press picked is then dragged to the other point. Each test first runs on
// the instance's list and the scratch the heap lends, with the rest of the
// heap poisoned, so that any read or write outside them traps; then
// through the runtime, which acts on a press. An instance left editing a
// text field (by a press, or as restored) then takes editing keys, which
// may change only text-field texts inside the list, and a Tab.
//
// Layout: a form byte (0: the stream as it is; otherwise the uncompressed
// form of fuzz/vkd_raw.h), the stream, then a flag byte (1: Shift) and two
// points, each two little-endian int16 in quarters of a drawing unit.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/vkd_raw.h"
#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/render/input/drag_track.h"
#include "graphics/render/input/hit_testing.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_render.h"
#include "runtime/figure/input/hit_event.h"
#include "runtime/figure/input/text_field_edit.h"
#include "runtime/runtime.h"
#include "tests/runtime/quiet_hooks.h"

namespace {

constexpr size_t kTail = 9;

int polls = 0;

bool cancel_after_a_while(void*) {
    return ++polls > 64;
}

double quarter_units(const uint8_t* p) {
    int16_t v = 0;
    std::memcpy(&v, p, 2);
    return v / 4.0;
}

// The hit test on the list and scratch alone, and with a press the drag
// of what it picked to (drag_x, drag_y): everything else of the heap's
// slots is poisoned while they run.
void guarded_hit_test(InstanceBlockHeader* block, InstanceRecord* r, int32_t k, bool modifier,
                      bool press, double x, double y, double drag_x, double drag_y) {
    FigureListScratch ls;
    if (!figure_list_and_scratch(block, r->id, &ls)) return;
    uint8_t* heap = block_region(block, 1);
    const int32_t capacity = graphics_heap_capacity(heap);
    double* first = graphics_heap_slots(heap, 0);
    double* end = first + capacity;
    const auto inside = [&](const double* p, int32_t n) {
        return n == 0 || (p >= first && n > 0 && p + n <= end);
    };
    if (!inside(ls.list, ls.length) || !inside(ls.scratch, ls.scratch_length)) std::abort();
    auto s = std::make_unique<SubplotRecord>(r->subplots[k]); // reads past it trap
    ASAN_POISON_MEMORY_REGION(first, size_t(capacity) * 8);
    ASAN_UNPOISON_MEMORY_REGION(ls.list, size_t(ls.length) * 8);
    if (ls.scratch != nullptr)
        ASAN_UNPOISON_MEMORY_REGION(ls.scratch, size_t(ls.scratch_length) * 8);
    HitInput in{ls.list, ls.length, ls.scratch, ls.scratch_length, s.get(), k, modifier, press,
                x,       y,         20};
    HitEvent e;
    HitPress done;
    hit_test_display_list(in, &e, &done);
    if (press) {
        DragFields f;
        track_drag(ls.list, ls.length, k, s.get(), modifier, &e, drag_x, drag_y, &f);
    }
    ASAN_UNPOISON_MEMORY_REGION(first, size_t(capacity) * 8);
    if (s->alt_current != 0) std::abort();
    if (done.edit_record >= ls.length) std::abort();
}

// The records' framing, and the payload of every record but a text field's
// text, are the same in both lists.
bool same_but_texts(const double* a, const double* b, int32_t used) {
    ListReader ra(a, used), rb(b, used);
    ListRecord x, y;
    for (;;) {
        const bool more = ra.next(&x);
        if (more != rb.next(&y)) return false;
        if (!more) return ra.corrupt() == rb.corrupt();
        const int32_t fixed = dl::TextField::fixed;
        const int32_t keep = x.opcode == kOpTextField && x.n > fixed ? fixed : x.n;
        if (std::memcmp(a + x.position, b + y.position, size_t(kRecordHeader + keep) * 8) != 0)
            return false;
    }
}

void edit_keys(AppRuntime& app, int32_t id) {
    const uint16_t keys[] = {'1', 0xF702, 8, 0xF703, 'e', '-', 'f', 8, 8, 0xF702, '7'};
    for (uint16_t key : keys) {
        // These keys run no handler, so the block stays where it is.
        InstanceBlockHeader* block = app.block();
        const InstanceRecord* r = find_instance_record(block, id);
        uint8_t* heap = block_region(block, 1);
        int32_t at = 0, used = 0;
        if (r == nullptr || r->edit_subplot < 0 || !graphics_heap_find_list(heap, id, &at, &used))
            return;
        const double* slots = graphics_heap_slots(heap, 0);
        const std::vector<double> before(slots, slots + graphics_heap_capacity(heap));
        edit_text_field_key(&block, id, key);
        if (block != app.block()) std::abort();
        for (size_t k = 0; k < before.size(); ++k)
            if ((int64_t(k) < at || int64_t(k) >= int64_t(at) + used) &&
                std::memcmp(&before[k], slots + k, 8) != 0)
                std::abort();
        if (!same_but_texts(before.data() + at, slots + at, used)) std::abort();
    }
    bool taken = false;
    if (app.select_instance(id) == 0) app.key(9, &taken);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kTail + 2) return 0;
    const uint8_t* tail = data + size - kTail;
    const bool modifier = (tail[0] & 1) != 0;
    const double points[2][2] = {{quarter_units(tail + 1), quarter_units(tail + 3)},
                                 {quarter_units(tail + 5), quarter_units(tail + 7)}};

    const int fd = memfd_create("hit_test_fuzz", 0);
    if (fd < 0) return 0;
    const std::string stream =
        data[0] == 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - kTail - 1)
                     : encode_raw(data + 1, size - kTail - 1);
    if (write(fd, stream.data(), stream.size()) != ssize_t(stream.size())) {
        close(fd);
        return 0;
    }
    AppRuntime::Options options;
    // The seeds' size; a restore grows it to what the stream asks for.
    options.bytes = 65536;
    options.max_bytes = int64_t(4) << 20;
    options.no_init = true;
    options.write = write_nothing;
    options.buffering = buffer_nothing;
    options.control = control_nothing;
    AppRuntime app(options);
    if (app.status() != 0) std::abort();
    // Restored handlers run: a cancel request ends one that would not stop.
    app.block()->callbacks.cancel_test = cancel_after_a_while;
    polls = 0;
    const int st = app.restore("/proc/self/fd/" + std::to_string(fd), false);
    close(fd);
    if (st != 0) return 0;

    InstanceBlockHeader* block = app.block();
    for (int32_t i = 0; i < block->instance_count; ++i) {
        InstanceRecord* r = instance_record_at(block, i);
        if (r == nullptr) break;
        const int32_t id = r->id;
        for (int32_t k = 0; k < subplot_grid_count(r); ++k)
            for (int n = 0; n < 2; ++n)
                for (bool press : {false, true}) {
                    const double* p = points[n];
                    const double* q = points[1 - n];
                    guarded_hit_test(block, instance_record_at(block, i), k, modifier, press, p[0],
                                     p[1], q[0], q[1]);
                    CurrentEvent event{};
                    figure_hit_test(block, id, k, modifier, press, p[0], p[1], 20, &event);
                    if (event.event_subplot != k) std::abort();
                    figure_subplot_at(block, id, p[0], p[1], press);
                }
        edit_keys(app, id);
        block = app.block();
    }
    return 0;
}
