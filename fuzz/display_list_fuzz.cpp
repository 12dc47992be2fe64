// Fuzz target of the display-list walker over arbitrary doubles, as a list
// restored from a saved state may hold: the walk only moves forward, every
// record it hands out lies inside the used length, and it ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/model/display_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<double> list(size / 8);
    if (!list.empty()) std::memcpy(list.data(), data, list.size() * 8);
    const int32_t used = int32_t(list.size());
    ListReader reader(list.data(), used);
    ListRecord r;
    int32_t last = -1;
    while (reader.next(&r)) {
        if (r.position <= last || r.n < 0 || int64_t(r.position) + 4 + r.n > used) std::abort();
        if (r.payload != list.data() + r.position + 4) std::abort();
        last = r.position;
    }
    if (reader.corrupt() ? reader.corrupt_at() >= used : reader.position() != used) std::abort();
    return 0;
}
