/*
 * Every response plot is refused with ST_NOT_SUPPORTED; the response options read as zero and
 * false, written only through the pointers that are not null, and always succeed.
 */
#include "graphics/commands/response_plots.h"

// Stand-ins until the response worker lands.
int response_plot_worker(EngineContext*, int, int, SubplotRecord*, const PlotStyle*,
                         const ResponsePlotSpec&, const ListView&) {
    return ST_NOT_SUPPORTED;
}

int ctl_response_opts(EngineContext*, bool, int, double* delay, double* offset, bool* neg_freq,
                      bool* t_only, double* range) {
    if (delay) *delay = 0;
    if (offset) *offset = 0;
    if (neg_freq) *neg_freq = false;
    if (t_only) *t_only = false;
    if (range) range[0] = range[1] = 0;
    return 0;
}
