// Writes starting inputs for the hit test's fuzz target into the folder
// given: the applications of tests/app/pick saved after the commands of
// their scripts (laid out and drawn), each with points on an element, on
// a legend and outside every subplot, as streams and in the uncompressed
// form. A third is the points with a text field added, being edited.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "fuzz/vkd_raw.h"
#include "graphics/model/heap.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/input/text_field_edit.h"
#include "runtime/runtime.h"
#include "tests/runtime/quiet_hooks.h"

namespace {

// The flag byte and two points in quarters of a drawing unit.
std::string tail(uint8_t flags, double x0, double y0, double x1, double y1) {
    std::string out(1, char(flags));
    for (double v : {x0, y0, x1, y1}) {
        const int16_t q = int16_t(v * 4);
        out.append(reinterpret_cast<const char*>(&q), 2);
    }
    return out;
}

// Appends a decimal text field "12.5" over (20 .. 120, 20 .. 40) to the
// list of the block's last instance and starts editing it.
bool add_text_field(InstanceBlockHeader* block) {
    InstanceRecord* r = instance_record_at(block, block->instance_count - 1);
    uint8_t* heap = block_region(block, 1);
    int32_t at = 0, used = 0, capacity = 0;
    if (!graphics_heap_find_list(heap, r->id, &at, &used)) return false;
    std::vector<double> list(graphics_heap_slots(heap, at), graphics_heap_slots(heap, at) + used);
    const int32_t position = used;
    char text[24] = "x\0"
                    "12.5";
    std::vector<double> field = {72, 3, 1, 12, 20, 120, 20, 40, 0, 12.5, 1, 10, 19};
    field.resize(field.size() + 3);
    std::memcpy(&field[13], text, sizeof text);
    list.insert(list.end(), field.begin(), field.end());
    graphics_heap_free_list(heap, r->id);
    if (graphics_heap_open_list(heap, r->id, &at, &used, &capacity) != 0 ||
        capacity < int32_t(list.size()))
        return false;
    std::memcpy(graphics_heap_slots(heap, at), list.data(), list.size() * 8);
    graphics_heap_close_list(heap, at, r->id, int32_t(list.size()));
    start_text_field_edit(r, 0, list.data(), position);
    return true;
}

bool saved(const std::string& name, std::string* stream, std::string* raw,
           bool text_field = false) {
    // Small, so that a restore needs little room.
    AppRuntime::Options options;
    options.bytes = 65536;
    options.write = write_nothing;
    options.buffering = buffer_nothing;
    options.control = control_nothing;
    AppRuntime app(options);
    const std::string base = std::string(OZM_SOURCE_DIR) + "/tests/app/pick/" + name;
    if (app.status() != 0 || app.load_vk(base + ".vk") != 0) return false;
    std::ifstream script(base + ".script");
    for (std::string line; std::getline(script, line);)
        if (!line.empty() && line[0] != '#' && line.compare(0, 5, "pick ") != 0 &&
            app.run_command(line) != 0)
            return false;
    if (text_field && !add_text_field(app.block())) return false;
    const VkdParts parts = vkd_of(app.block());
    *stream = std::string(1, '\0') + encode_vkd(parts);
    *raw = std::string(1, '\1') + raw_vkd_of(parts);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hit_test_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string points, points_raw, subplots, subplots_raw;
    if (!saved("points", &points, &points_raw) || !saved("subplots", &subplots, &subplots_raw))
        return 1;
    std::string field, field_raw;
    if (!saved("points", &field, &field_raw, true)) return 1;
    bool ok = write_seed_file(folder + "/points", points + tail(0, 174.4, 137.51, 50, 125));
    ok = write_seed_file(folder + "/points_raw", points_raw + tail(1, 207, 172.5, 10, 10)) && ok;
    ok = write_seed_file(folder + "/subplots", subplots + tail(0, 45, 165, 363, 48)) && ok;
    ok = write_seed_file(folder + "/subplots_raw", subplots_raw + tail(1, 381, 40, 200, 100)) && ok;
    ok = write_seed_file(folder + "/text_field", field + tail(0, 70, 30, 10, 10)) && ok;
    ok = write_seed_file(folder + "/text_field_raw", field_raw + tail(0, 300, 200, 70, 30)) && ok;
    return ok ? 0 : 1;
}
