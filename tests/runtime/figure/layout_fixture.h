// A compiled instance of three figures (the third 3-D) for the tests of
// the layout variables and of select mode, with a description of
// everything the layout variables carry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "runtime/block/record_kinds.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/figure/layout_word.h"
#include "runtime/graphics_library.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/undo_steps.h"
#include "tests/runtime/handler_fixture.h"

inline const char* const kLayoutApp = "figure \"A\"\n"
                                      "draw plot([1 2 3])\n"
                                      "figure \"B\"\n"
                                      "draw plot([3 2 1])\n"
                                      "figure \"C\"\n"
                                      "draw plot3([0 1], [0 1], [0 1])\n";

struct Layout : Handlers {
    int32_t entries[3] = {};

    void load(size_t bytes = 4 << 20) {
        begin(bytes, kGraphicsLibraryTable);
        ASSERT_EQ(compile(kLayoutApp), 0) << errors;
        int32_t header = -1, p = -1;
        ASSERT_EQ(find_instance_header(block, id, &header), 0);
        for (int32_t& e : entries) {
            ASSERT_EQ(find_record(block, id, &p, kFigureKind), 0);
            e = p - header;
        }
        ASSERT_EQ(run_init_handlers(&block, id), 0) << errors;
        run_resize_handler(&block, id, 0, 640, 0, 480);
    }

    InstanceRecord* rec() { return find_instance_record(block, id); }
    SubplotRecord& sub(int32_t k) { return rec()->subplots[k]; }

    // A grid whose subplot k shows entries[shows[k]].
    void grid(int32_t rows, int32_t columns, std::vector<int> shows) {
        ASSERT_EQ(set_subplot_grid(block, id, rows, columns), 0);
        for (int32_t k = 0; k < int32_t(shows.size()); ++k)
            ASSERT_EQ(
                set_subplot_figure(block, id, k / columns, k % columns, entries[shows[k]], true),
                0);
    }

    // Draws and so stores the layout, then opens a new level, as a change
    // made by the user would; the level before keeps the layout stored.
    void step() {
        ASSERT_EQ(run_draw_handlers(&block, id), 0) << errors;
        ASSERT_EQ(begin_undo_step(block_region(block, 4), id), 0);
    }

    // The options and scale flags as they show: log y wins over dB y.
    static uint32_t shown_word(const SubplotRecord& s) {
        const uint32_t w = subplot_layout_word(s, false);
        return w & kPropLogY ? w & ~kPropDbY : w;
    }

    // Everything the variables carry, one line a subplot.
    std::string describe() {
        const InstanceRecord* r = rec();
        std::string out = std::to_string(r->grid_rows) + "x" + std::to_string(r->grid_columns) +
                          (r->free_layout ? " free" : "") + " sel " + std::to_string(r->selection) +
                          "\n";
        for (int32_t k = 0; k < subplot_grid_count(r); ++k) {
            const SubplotRecord& s = r->subplots[k];
            char line[400];
            double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            if (s.limit_state[0] == kLimitFixed) scale_visible_x(&s, &x0, &x1);
            if (s.limit_state[1] == kLimitFixed) scale_visible_y(&s, &y0, &y1);
            std::snprintf(line, sizeof line,
                          "%d: e %d word %x lim %g %g %g %g ov %d %g %g %g %g sync %d %d "
                          "cam %d %x %g %g %g",
                          k, s.figure_entry_pos, shown_word(s), x0, x1, y0, y1, s.overview_on,
                          s.overview_x[0], s.overview_x[1], s.overview_y[0], s.overview_y[1],
                          s.sync_mode, s.sync_group, s.is_3d, s.camera_flags, s.camera_position[0],
                          s.camera_position[1], s.camera_position[2]);
            out += line;
            if (r->free_layout)
                out += " rect " + std::to_string(s.outer_rect[0]) + " " +
                       std::to_string(s.outer_rect[1]) + " " + std::to_string(s.outer_rect[2]) +
                       " " + std::to_string(s.outer_rect[3]);
            out += "\n";
        }
        return out;
    }

    // Stores a matrix as the variable at the current level, as a handler's
    // output would.
    void put(const char* name, int32_t rows, int32_t columns, std::vector<double> values) {
        EngineContext* ctx = block_engine(block);
        double* re = nullptr;
        ASSERT_EQ(push_matrix(ctx, rows, columns, &re, nullptr), 0);
        std::fill(re, re + int64_t(rows) * columns, 0.0);
        std::copy(values.begin(), values.end(), re);
        ASSERT_EQ(store_handler_output(block, id, 0, code(name), 0), 0);
        pop_top(ctx);
    }

    void put_text(const char* name, const char* text) {
        EngineContext* ctx = block_engine(block);
        uint16_t* units = nullptr;
        const int32_t n = int32_t(std::strlen(text));
        ASSERT_EQ(push_string(ctx, n, &units), 0);
        for (int32_t k = 0; k < n; ++k)
            units[k] = uint16_t(text[k]);
        ASSERT_EQ(store_handler_output(block, id, 0, code(name), 0), 0);
        pop_top(ctx);
    }
};
