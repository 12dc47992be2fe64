// Writes starting inputs for the subplot record's fuzz target into the
// folder given: a reset record, one laid out inside margins with fixed
// limits, labels and a logarithmic x, and a 3-D one, each followed by a few
// points (x, y, z as doubles).
#include <cstdio>
#include <string>

#include "fuzz/seed_file.h"
#include "graphics/model/scales.h"
#include "graphics/model/subplot_record.h"

namespace {

std::string with_points(const SubplotRecord& s) {
    const double points[4][3] = {{1, 2, 3}, {-1, 0.5, 0}, {10, 100, -2}, {0, 0, 0}};
    return std::string(reinterpret_cast<const char*>(&s), sizeof s) +
           std::string(reinterpret_cast<const char*>(points), sizeof points);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: subplot_record_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    SubplotRecord reset{};
    subplot_reset(&reset);

    SubplotRecord laid_out = reset;
    subplot_set_margins(&laid_out, 5, 2, 1.5, 2, 0, 0);
    subplot_set_labels(&laid_out, "time", -1, "volts", -1, "", 0);
    subplot_set_title(&laid_out, "response", -1);
    scale_set_flags(&laid_out, 0x1, 0x13);
    scale_set_limits(&laid_out, 1, 1000, -1, 1);

    SubplotRecord three_d = reset;
    three_d.is_3d = 1;
    three_d.orthographic = 0;
    for (int k = 0; k < 3; ++k)
        three_d.inv_aspect[k] = 1;
    three_d.view_row0[0] = three_d.view_row1[1] = three_d.view_row2[2] = 1;
    three_d.view_row2[3] = -5;

    bool ok = write_seed_file(folder + "/reset", with_points(reset));
    ok = write_seed_file(folder + "/laid_out", with_points(laid_out)) && ok;
    ok = write_seed_file(folder + "/three_d", with_points(three_d)) && ok;
    return ok ? 0 : 1;
}
