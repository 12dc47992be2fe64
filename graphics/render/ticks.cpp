// The tick-step rule and the logarithmic tables. (stand-in bodies until built)
#include "graphics/render/ticks.h"

const double kLogTableDecade[2] = {1, -10};
const double kLogTableWhole[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -10};

bool choose_ticks(double lo, double hi, double, double, double, bool, TickChoice* out) {
    *out = TickChoice{lo, lo, hi - lo, hi - lo, hi - lo, lo};
    return false;
}

bool choose_log_ticks(double lo, double, double, double, LogTicks* out) {
    *out = LogTicks{lo, kLogTableDecade, kLogTableDecade, kLogTableDecade};
    return false;
}
