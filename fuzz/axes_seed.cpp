// Writes starting inputs for the axes painters' fuzz target into the folder
// given: subplots laid out as a figure with linear, logarithmic, decibel,
// alternate and polar axes, and 3-D boxes seen from the default camera and
// from a perspective eye inside them, each followed by an axis byte, four
// tick positions and a two-line label text.
#include <cstdio>
#include <string>

#include "fuzz/seed_file.h"
#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "graphics/model/subplot_record.h"

namespace {

SubplotRecord laid_out(uint32_t flags, double x0, double x1, double y0, double y1) {
    SubplotRecord s{};
    subplot_reset(&s);
    scale_set_rect(&s, 0, 640, 0, 480);
    subplot_set_text_metrics(&s, 9.6, 19.2, 9.6, 19.2, 19.2);
    subplot_set_margins(&s, 4, 1, 1.5, 1.5, 0, 0);
    subplot_set_labels(&s, "time", -1, "gain", -1, "phase", -1);
    subplot_set_title(&s, "response", -1);
    s.scale_flags = flags;
    scale_set_limits(&s, x0, x1, y0, y1);
    return s;
}

// A 3-D box with every tick, grid and label bit; perspective puts the
// eye inside it.
SubplotRecord box_3d(bool eye_inside) {
    SubplotRecord s = laid_out(0, 0, 3, 0, 3);
    s.is_3d = 1;
    s.options |= 0x39ce;
    scale_set_fixed_limits(&s, 0, 3, 0, 3, -1, 1);
    if (eye_inside) {
        s.orthographic = 0;
        s.camera_flags &= ~(kCameraTargetAuto | kCameraPositionAuto);
        const double eye[3] = {2.5, 1.5, 0}, target[3] = {6, 1.5, 0};
        for (int k = 0; k < 3; ++k) {
            s.camera_position[k] = eye[k];
            s.camera_target[k] = target[k];
        }
    }
    compute_subplot_scale(&s);
    return s;
}

std::string with_ticks(const SubplotRecord& s, char axis) {
    const double positions[4] = {1, 2, 0.5, 1.5};
    return std::string(reinterpret_cast<const char*>(&s), sizeof s) + axis +
           std::string(reinterpret_cast<const char*>(positions), sizeof positions) + "one\ntwo";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: axes_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    SubplotRecord alternate = laid_out(0, 0, 3, 0, 3);
    alternate.alt_selected = 1;
    scale_set_limits(&alternate, 0, 3, 10, 1000);
    alternate.alt_axis_shown = 1;
    alternate.scale_flags |= 0x80;
    SubplotRecord polar = laid_out(0, -2, 3, -1, 1);
    polar.polar = 1;
    struct Seed {
        const char* name;
        SubplotRecord s;
        char axis;
    } seeds[] = {
        {"linear", laid_out(0, 0, 3, 0, 3), 0},
        {"log_x", laid_out(0x1, 0.5, 500, 0, 3), 0},
        {"decibel", laid_out(0x10, 0, 3, 0.01, 10), 1},
        {"alternate", alternate, 1},
        {"polar", polar, 0},
        {"box_3d", box_3d(false), 0},
        {"box_3d_eye_inside", box_3d(true), 0},
    };
    bool ok = true;
    for (const Seed& k : seeds)
        ok = write_seed_file(folder + "/" + k.name, with_ticks(k.s, k.axis)) && ok;
    return ok ? 0 : 1;
}
