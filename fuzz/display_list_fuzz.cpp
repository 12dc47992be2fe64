// Fuzz target of the display-list walker and of the check of payloads over
// arbitrary doubles, as a list restored from a saved state may hold: the
// walk only moves forward, every record it hands out lies inside the used
// length, and it ends; the check of a record reads nothing past its own n
// (each record is checked again alone, in a buffer as long as its
// payload), and the list's first unfit record is the first that fails it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/record_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<double> list(size / 8);
    if (!list.empty()) std::memcpy(list.data(), data, list.size() * 8);
    const int32_t used = int32_t(list.size());
    ListReader reader(list.data(), used);
    ListRecord r;
    int32_t last = -1;
    int32_t unfit = -1;
    while (reader.next(&r)) {
        if (r.position <= last || r.n < 0 || int64_t(r.position) + 4 + r.n > used) std::abort();
        if (r.payload != list.data() + r.position + 4) std::abort();
        last = r.position;
        const std::vector<double> alone(r.payload, r.payload + r.n);
        ListRecord copy = r;
        copy.payload = alone.data();
        const bool fits = payload_fits(copy);
        if (fits != payload_fits(r)) std::abort();
        if (!fits && unfit < 0) unfit = r.position;
    }
    if (reader.corrupt() ? reader.corrupt_at() >= used : reader.position() != used) std::abort();
    if (unfit < 0 && reader.corrupt()) unfit = reader.corrupt_at();
    if (first_unfit_record(list.data(), used) != unfit) std::abort();
    return 0;
}
