// cart2pol, pol2cart, cart2sph and sph2cart: one handler; new arrays of the
// common size, the first output on top, each computed only when requested.
#include <cmath>

#include "numlib/degtrig/degtrig.h"
#include "numlib/numtheory/elementwise.h"

namespace {

// Three coordinates in, three out; absent inputs read as 0.
void convert(char f, const double in[3], int nout, double out[3]) {
    const double u = in[0], v = in[1], w = in[2];
    switch (f) {
    // cart2pol: u, v and w are x, y and z; the angle comes from atan2, and w passes through
    // unchanged.
    case 'p':
        out[0] = std::atan2(v, u);
        if (nout > 1) out[1] = std::sqrt(u * u + v * v);
        out[2] = w;
        break;
    case 'P':
        out[0] = v * std::cos(u);
        if (nout > 1) out[1] = v * std::sin(u);
        out[2] = w;
        break;
    case 's': {
        out[0] = std::atan2(v, u);
        if (nout > 1) {
            const double el = std::atan(w / std::sqrt(u * u + v * v));
            // At the origin w / 0 is 0 / 0, so atan gives NaN; that NaN elevation becomes 0.
            out[1] = std::isnan(el) ? 0 : el;
        }
        if (nout > 2) out[2] = std::sqrt(u * u + v * v + w * w);
        break;
    }
    // sph2cart: u is the azimuth, v the elevation and w the radius.
    default:
        out[0] = w * std::cos(v) * std::cos(u);
        if (nout > 1) out[1] = w * std::cos(v) * std::sin(u);
        if (nout > 2) out[2] = w * std::sin(v);
        break;
    }
}

} // namespace

int builtin_coordinates(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    Operands o;
    if (int st = read_operands(ctx, nargin, &o)) return st;
    // nargout 0 still yields one output, and more than 3 are capped at 3.
    const int nout = nargout < 1 ? 1 : nargout > 3 ? 3 : nargout;
    double* out[3] = {nullptr, nullptr, nullptr};
    if (int st = push_result_arrays(ctx, nout, o, out)) return st;
    const char f = char(selector);
    for (int64_t k = 0; k < o.count; ++k) {
        double in[3] = {0, 0, 0}, r[3] = {0, 0, 0};
        for (int i = 0; i < nargin; ++i)
            in[i] = o.at(nargin - 1 - i, k);
        convert(f, in, nout, r);
        for (int i = 0; i < nout; ++i)
            out[i][k] = r[i];
    }
    // The nout results stay on top in place of the nargin inputs.
    stack_drop_below(ctx, nout, nargin);
    return 0;
}
