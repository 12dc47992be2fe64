// Any bytes as a restored subplot record (the first 1152) and data points
// (the doubles after it): the text readers stay inside their fields, and
// the layout, limits, mapping and transforms run over whatever limits,
// rectangles, metrics and flags the record holds without a trap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/model/scales.h"
#include "graphics/model/subplot_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(SubplotRecord)) return 0;
    // On the heap, so that a read past the record is caught.
    auto s = std::make_unique<SubplotRecord>();
    std::memcpy(s.get(), data, sizeof(SubplotRecord));
    const SubplotLabels labels = subplot_get_labels(s.get());
    int32_t total = 0;
    for (int k = 0; k < 3; ++k)
        total += labels.length[k];
    if (labels.used > 128 || total > labels.used) __builtin_trap();
    scale_options_summary(s.get());

    constexpr size_t kMaxPoints = 64;
    double x[kMaxPoints] = {}, y[kMaxPoints] = {}, z[kMaxPoints] = {};
    const size_t n = std::min((size - sizeof(SubplotRecord)) / (3 * sizeof(double)), kMaxPoints);
    const uint8_t* p = data + sizeof(SubplotRecord);
    for (size_t i = 0; i < n; ++i, p += 3 * sizeof(double)) {
        std::memcpy(&x[i], p, sizeof(double));
        std::memcpy(&y[i], p + sizeof(double), sizeof(double));
        std::memcpy(&z[i], p + 2 * sizeof(double), sizeof(double));
    }
    const int64_t count = int64_t(n);
    double X[kMaxPoints], Y[kMaxPoints], D[kMaxPoints];
    transform_points(s.get(), x, y, z, count, X, Y, D);
    transform_lengths(s.get(), count, x, y, X, Y);
    double a = 0, b = 0, c = 0;
    transform_line(s.get(), x[0], y[0], z[0], &a, &b, &c);
    drawing_to_data(s.get(), x[0], y[0], &a, &b);
    drawing_delta_to_data(s.get(), x[0], y[0], &a, &b);
    scale_visible_x(s.get(), &a, &b);
    scale_visible_y(s.get(), &a, &b);

    const double* o = s->outer_rect;
    scale_set_rect(s.get(), o[0], o[1], o[2], o[3]);
    scale_extend(s.get(), x, y, count > 0 ? z : nullptr, count);
    scale_include_zero(s.get(), true, true, true);
    scale_set_auto_limits(s.get(), x[0], x[1], y[0], y[1], z[0], z[1]);
    scale_set_limits(s.get(), x[2], x[3], y[2], y[3]);
    scale_set_flags(s.get(), s->scale_flags ^ 0x40, s->scale_kind);
    subplot_set_centered_labels(s.get(), s->centered_label_width == 0);
    subplot_set_options(s.get(), ~s->options, 0x1080000);
    scale_set_rect(s.get(), 0, 1000, 0, 1000);
    transform_points(s.get(), x, y, z, count, X, Y, D);
    return 0;
}
