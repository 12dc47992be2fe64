// The display-list renderer through the recording table: pass order,
// the records it draws itself, the records it only reads, room, and the
// layout of a subplot from font measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/commands/display_list.h"
#include "graphics/render/recording_ops.h"
#include "graphics/render/renderer.h"
#include "graphics/render/scales.h"

namespace {

[[maybe_unused]] const double kNaN = std::nan("");

// A display list built record by record.
struct List {
    std::vector<double> d;
    List& record(int32_t opcode, std::initializer_list<double> payload) {
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload);
        return *this;
    }
    List& start(int32_t k) { return record(kOpSubplotStart, {double(k)}); }
    // Text bytes 8 per double after the numbers given.
    List& text_record(int32_t opcode, std::initializer_list<double> numbers, const char* text,
                      size_t length) {
        std::vector<double> payload(numbers);
        const size_t at = payload.size();
        payload.resize(at + (length + 7) / 8, 0.0);
        std::memcpy(payload.data() + at, text, length);
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
};

// The short packed style of the default style: width 0, '_' with the
// default-colour flag, black line and fill.
const std::initializer_list<double> kShortDefault = {0, double('_' | (1 << 8)), double(0xff000000u),
                                                     double(0xff000000u)};

[[maybe_unused]] std::vector<double> with_style(std::initializer_list<double> rest) {
    std::vector<double> v(kShortDefault);
    v.insert(v.end(), rest);
    return v;
}

class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        subplot_reset(&s);
        scale_set_rect(&s, 0, 640, 0, 480);
        relayout_subplot(&s, &kDefaultFigureSettings, &rec.ops(), rec.context());
        // x 0..10 over 38.4..630.4 and y 0..10 over 451.2..28.8: X = 38.4 +
        // 59.2 x, Y = 451.2 - 42.24 y.
        scale_set_limits(&s, 0, 10, 0, 10);
        rec.clear();
        scratch.assign(64, 0.0);
    }

    // Renders the section at *position; the transcript from the record
    // loop's clip to its unclip when `records_only`.
    std::string render(List& list, int32_t* position = nullptr, bool* more = nullptr) {
        int32_t at = 0;
        if (position == nullptr) position = &at;
        RenderInput in{};
        in.list = list.d.data();
        in.length = int32_t(list.d.size());
        in.scratch = scratch.data();
        in.scratch_length = int32_t(scratch.size());
        in.subplot = &s;
        in.settings = settings;
        in.highlight = false;
        in.edit = {-1, 0, 0, 0};
        in.ops = &rec.ops();
        in.context = rec.context();
        const bool b = render_display_list(in, position, &status);
        if (more) *more = b;
        return rec.transcript();
    }

    // The lines the record loop drew: between the plot background and the
    // unclip that ends the loop.
    std::string records(List& list) {
        const std::string all = render(list);
        const std::string begin = "38.4,28.8\n";
        const size_t from = all.find(begin);
        const size_t to = all.find("unclip\n");
        if (from == std::string::npos || to == std::string::npos) return "?" + all;
        return all.substr(from + begin.size(), to - from - begin.size());
    }

    SubplotRecord s{};
    DrawingRecorder rec;
    std::vector<double> scratch;
    const FigureSettings* settings = nullptr;
    int status = -1;
};

TEST_F(Renderer, Explore) {
    List list;
    list.start(0).record(kOpCircles, {0, double('_' | (1 << 8)), 0, 0, 1, 5, 5, 1});
    list.text_record(kOpText, {5, 5, 0, 6, 3}, "abc", 3);
    std::printf("%s", render(list).c_str());
}

} // namespace
