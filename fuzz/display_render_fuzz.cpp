// Any bytes as a restored subplot record, figure settings and display list,
// drawn section by section through the recording table (or one with every
// slot empty): the renderer reads and writes only inside the list and the
// scratch it is lent (the doubles after both are poisoned canaries), every
// call that goes on moves forward, and scratch of the size the list asks
// for is always enough, but for images, control widgets and the extended
// root locus: a row of pixels depends on the subplot, so they may still ask
// for more (10001). A 3-D subplot
// works in half the scratch and keeps its scene in the other half.
//
// Layout: the subplot record (1152 bytes), the settings (624), the scratch
// length (2 bytes, little-endian), a flag byte (1 highlight, 2 no settings,
// 4 the empty table), then the list's doubles.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/renderer.h"

namespace {

constexpr size_t kHead = sizeof(SubplotRecord) + sizeof(FigureSettings) + 3;
constexpr int32_t kCanaries = 8;
constexpr uint64_t kCanaryBits = 0x7ff4dead0000beefu; // a signalling NaN

// Doubles followed by poisoned canaries, so that a read past `used` traps
// and a write past it is seen after the call.
struct Guarded {
    explicit Guarded(int32_t used) : used(used), d(size_t(used) + kCanaries) {
        for (int32_t k = 0; k < kCanaries; ++k)
            std::memcpy(&d[size_t(used + k)], &kCanaryBits, 8);
        ASAN_POISON_MEMORY_REGION(d.data() + used, kCanaries * sizeof(double));
    }
    ~Guarded() { ASAN_UNPOISON_MEMORY_REGION(d.data() + used, kCanaries * sizeof(double)); }
    void check() {
        ASAN_UNPOISON_MEMORY_REGION(d.data() + used, kCanaries * sizeof(double));
        for (int32_t k = 0; k < kCanaries; ++k)
            if (std::memcmp(&d[size_t(used + k)], &kCanaryBits, 8) != 0) __builtin_trap();
        ASAN_POISON_MEMORY_REGION(d.data() + used, kCanaries * sizeof(double));
    }
    int32_t used;
    std::vector<double> d;
};

// Every section from the list's start, as a figure is painted; the worst
// status of the calls.
int render_all(const uint8_t* data, const FigureSettings* settings, Guarded& list, Guarded& scratch,
               bool highlight, const DrawingOps* ops, void* context) {
    auto s = std::make_unique<SubplotRecord>(); // on the heap: reads past it trap
    std::memcpy(s.get(), data, sizeof(SubplotRecord));
    RenderInput in{};
    in.list = list.d.data();
    in.length = list.used;
    in.scratch = scratch.d.data();
    in.scratch_length = scratch.used;
    in.subplot = s.get();
    in.settings = settings;
    in.highlight = highlight;
    in.edit = {-1, 0, 0, 0};
    in.ops = ops;
    in.context = context;
    int32_t position = 0;
    int worst = 0;
    for (int32_t calls = 0; calls <= list.used; ++calls) {
        const int32_t before = position;
        int status = -1;
        const bool more = render_display_list(in, &position, &status);
        if (status != 0 && status != 10001) __builtin_trap();
        worst = std::max(worst, status);
        list.check();
        scratch.check();
        if (!more) return worst;
        if (position <= before || position >= list.used) __builtin_trap();
    }
    __builtin_trap(); // a section per call: never more calls than doubles
}

// The most that a section of a 3-D subplot asks for: its start and every
// subplot record open one.
int64_t scene_need(const Guarded& list, bool math_text) {
    int64_t need = scene_scratch_need(list.d.data(), list.used, 0, math_text);
    ListReader reader(list.d.data(), list.used);
    ListRecord r;
    while (reader.next(&r))
        if (r.opcode == kOpSubplotStart)
            need =
                std::max(need, scene_scratch_need(list.d.data(), list.used, r.position, math_text));
    return need;
}

// Records whose scratch depends on the view as well: images, control
// widgets, and the extended root locus, whose row is as wide as the plot.
bool has_image(const Guarded& list) {
    ListReader reader(list.d.data(), list.used);
    ListRecord r;
    while (reader.next(&r))
        if (r.opcode == kOpImage || r.opcode == kOpImageRgb || r.opcode == kOpErlocus ||
            (r.opcode >= kOpSlider && r.opcode <= kOpTextField))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHead) return 0;
    auto settings = std::make_unique<FigureSettings>();
    std::memcpy(settings.get(), data + sizeof(SubplotRecord), sizeof(FigureSettings));
    const uint8_t* tail = data + sizeof(SubplotRecord) + sizeof(FigureSettings);
    const int32_t scratch_length = tail[0] | (tail[1] & 0x0f) << 8;
    const uint8_t flags = tail[2];
    const FigureSettings* fs = (flags & 2) ? nullptr : settings.get();

    Guarded list(int32_t((size - kHead) / 8));
    if (list.used > 0) std::memcpy(list.d.data(), data + kHead, size_t(list.used) * 8);
    const int64_t need = display_list_scratch_need(list.d.data(), list.used);
    // Records need a few doubles a point, images their colour table.
    if (need < 0 || need > 4 * int64_t(list.used) + 3 * 65536 / 8) __builtin_trap();
    uint32_t options = 0;
    std::memcpy(&options, data + offsetof(SubplotRecord, options), sizeof options);
    const int64_t math_need =
        options & kOptionMathText ? math_option_scratch_need(list.d.data(), list.used) : 0;
    const bool is_3d = data[offsetof(SubplotRecord, is_3d)] != 0;
    const int64_t scene = is_3d ? scene_need(list, (options & kOptionMathText) != 0) : 0;
    // At most two primitives a double, each a 96-byte slot; both halves.
    if (scene < 0 || scene > 2 * std::max(need + math_need, 6 + 24 * int64_t(list.used)))
        __builtin_trap();

    DrawingRecorder recorder;
    const DrawingOps* ops = &recorder.ops();
    if (flags & 4) {
        DrawingOps empty = kNullDrawingOps;
        Guarded scratch(scratch_length);
        render_all(data, fs, list, scratch, flags & 1, &empty, nullptr);
        return 0;
    }
    {
        Guarded scratch(scratch_length);
        render_all(data, fs, list, scratch, flags & 1, ops, recorder.context());
    }
    // Lent what the list asks for, no record runs short.
    Guarded enough{int32_t(std::max({need, math_need, scene}))};
    const int status = render_all(data, fs, list, enough, flags & 1, ops, recorder.context());
    if (status != 0 && !(status == kPlotOverflow && has_image(list))) __builtin_trap();
    return 0;
}
