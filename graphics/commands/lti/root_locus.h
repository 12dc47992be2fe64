// The root locus: the paths of the roots of den + k num as k runs from 0 to
// infinity, traced in the normalised gain x in [0, 1] of
// (1 - x) P + (x / |Q0|) Q (P the polynomial of higher degree) with an
// adaptive step, each step's roots matched to the branches they continue.
// Everything is computed in the free part of the display list; the
// branches become one record of opcode 9 behind the system's record.
#pragma once

#include <cstdint>

#include "graphics/commands/lti/response_plots.h"

// The response sampler of rlocus: room for 4a + 11 doubles (a the larger
// degree) or 10001; the branches as one opcode-9 record, or with an output
// a list of one complex row per branch.
int rlocus_sampler(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                   bool discrete, double ts, int options_position, const double* freq,
                   int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                   SubplotRecord* subplot);

// The window a locus is traced in, already widened.
struct LocusWindow {
    double x_min, x_max, y_min, y_max;
};

// Traces the locus into out (room doubles): each branch [c][c real parts]
// [c imaginary parts], then -1. Returns the doubles written, the -1
// included: 1 (only -1) when both polynomials are constants or the room is
// too small for the branches. budget bounds the points appended after the
// start points (less 6a + 1), resolution the distance between the points of
// complex branches.
int64_t root_locus_sort(const double* den, int32_t den_degree, const double* num,
                        int32_t num_degree, int64_t budget, double resolution,
                        const LocusWindow& window, int64_t room, double* out);

// (1 - x) p + (x / |q0|) q into out (a + 1 coefficients); q of degree
// b <= a lines up with p's constant term. A zero q adds nothing.
void rlocus_char_poly(const double* p, int32_t a, const double* q, int32_t b, double x,
                      double* out);

// The points matched: the a branches' last points (bre, bim) and the nr <=
// a roots (rre, rim). assign[i] is the root of branch i, or -1 (a branch
// left without one when there are fewer roots). Both return the sum of the
// distances |dre| + |dim| of the pairs.
//
// Greedy: the closest free pair whose imaginary parts have no opposite
// signs, the first found on ties (branches, then roots, in index order);
// pairs of any signs when none is left. root_used holds nr doubles.
double rlocus_greedy_match(const double* bre, const double* bim, int32_t a, const double* rre,
                           const double* rim, int32_t nr, double* assign, double* root_used);

// The least total, searched depth first from the greedy assignment for at
// most 10000 steps, pruning partial sums that reach the best so far; a
// branch whose conjugate took a complex root takes that root's conjugate
// when it is free. With NaN among the roots the assignment is the
// identity. work holds rlocus_match_scratch(a) doubles.
double rlocus_best_match(const double* bre, const double* bim, int32_t a, const double* rre,
                         const double* rim, int32_t nr, double* assign, double* work);
inline int64_t rlocus_match_scratch(int64_t a) {
    return 4 * a + 2;
}
