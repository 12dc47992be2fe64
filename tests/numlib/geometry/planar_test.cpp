// The planar triangulation on grids, cocircular and repeated points: small
// sets give exactly the triangles that a brute-force search finds under the
// documented tie-break (each point lifted by an infinitesimal growing with
// its rank: the starting triangle's three points, then the others by
// number; the lowest-numbered of repeated points is the vertex), whatever
// order the points are inserted in; larger ones have an empty circumcircle
// for every triangle, checked with the exact predicate.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "numlib/geometry/geometry.h"
#include "numlib/geometry/predicates.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Tri = std::array<int32_t, 3>;

// delaunayn of the points (rows x, y): T's rows, 0-based, sorted.
std::vector<Tri> triangulate(const std::vector<double>& xy) {
    const int n = int(xy.size() / 2);
    TestEngine e(size_t(1) << 26);
    EXPECT_EQ(e.status(), 0);
    EngineContext* ctx = e.ctx();
    double* re = nullptr;
    EXPECT_EQ(push_matrix(ctx, n, 2, &re, nullptr), 0);
    std::copy(xy.begin(), xy.end(), re);
    EXPECT_EQ(builtin_delaunayn(ctx, 1, 1, 0), 0);
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *t, *im;
    EXPECT_EQ(arg_get_ndarray(ctx, 0, &nd, dims, &count, &t, &im), 0);
    std::vector<Tri> out;
    if (count == 0) return out;
    EXPECT_EQ(dims[1], 3);
    for (int64_t r = 0; r < dims[0]; ++r) {
        Tri row = {int32_t(t[3 * r]) - 1, int32_t(t[3 * r + 1]) - 1, int32_t(t[3 * r + 2]) - 1};
        std::sort(row.begin(), row.end());
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

const double* pt(const std::vector<double>& xy, int32_t i) {
    return xy.data() + 2 * i;
}

bool same(const std::vector<double>& xy, int32_t i, int32_t j) {
    return xy[2 * i] == xy[2 * j] && xy[2 * i + 1] == xy[2 * j + 1];
}

// The points that must be vertices: the first of every repeated one.
std::vector<int32_t> distinct(const std::vector<double>& xy) {
    std::vector<int32_t> out;
    const int32_t n = int32_t(xy.size() / 2);
    for (int32_t i = 0; i < n; ++i) {
        bool repeat = false;
        for (int32_t j = 0; j < i && !repeat; ++j)
            repeat = same(xy, i, j);
        if (!repeat) out.push_back(i);
    }
    return out;
}

// Every triangle whose circumcircle holds no point once each point is
// lifted by its rank's infinitesimal. Points 0 and 1 differ in x and 0, 1,
// 2 make a triangle: the starting triangle is then 0 and 1, the lower in x
// first unless that turns clockwise, and 2.
std::vector<Tri> brute_force(const std::vector<double>& xy) {
    int32_t a = xy[0] < xy[2] ? 0 : 1, b = 1 - a;
    if (geom::orient2d(pt(xy, a), pt(xy, b), pt(xy, 2)) < 0) std::swap(a, b);
    auto rank = [&](int32_t v) { return v == a ? -3 : v == b ? -2 : v == 2 ? -1 : v; };
    const std::vector<int32_t> v = distinct(xy);
    std::vector<Tri> out;
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k) {
                Tri t = {v[i], v[j], v[k]};
                const int o = geom::orient2d(pt(xy, t[0]), pt(xy, t[1]), pt(xy, t[2]));
                if (o == 0) continue;
                Tri ccw = t;
                if (o < 0) std::swap(ccw[1], ccw[2]);
                bool empty = true;
                for (size_t q = 0; q < n && empty; ++q) {
                    const int32_t d = v[q];
                    if (d == t[0] || d == t[1] || d == t[2]) continue;
                    const double* c[3] = {pt(xy, ccw[0]), pt(xy, ccw[1]), pt(xy, ccw[2])};
                    int s = geom::incircle(c[0], c[1], c[2], pt(xy, d));
                    if (s == 0) {
                        int top = -1;
                        for (int m = 0; m < 3; ++m)
                            if (rank(ccw[m]) > rank(d) &&
                                (top < 0 || rank(ccw[m]) > rank(ccw[top])))
                                top = m;
                        if (top >= 0) {
                            c[top] = pt(xy, d);
                            s = geom::orient2d(c[0], c[1], c[2]);
                        }
                    }
                    empty = s <= 0;
                }
                if (empty) out.push_back(t);
            }
    std::sort(out.begin(), out.end());
    return out;
}

void add(std::vector<double>* xy, double x, double y) {
    xy->push_back(x);
    xy->push_back(y);
}

// Rows 3 and after in a fixed random order.
void shuffle_tail(std::vector<double>* xy, unsigned seed) {
    std::vector<std::pair<double, double>> p;
    for (size_t i = 6; i < xy->size(); i += 2)
        p.emplace_back((*xy)[i], (*xy)[i + 1]);
    std::shuffle(p.begin(), p.end(), std::mt19937(seed));
    xy->resize(6);
    for (const auto& [x, y] : p)
        add(xy, x, y);
}

std::vector<double> grid_with_repeats() {
    std::vector<double> xy = {0.5, 0.25, 6.5, 0.75, 3.25, 6.5};
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            add(&xy, i, j);
    for (int r = 0; r < 6; ++r)
        add(&xy, (r * 5) % 7, (r * 3) % 7);
    add(&xy, -0.0, 0.0);
    shuffle_tail(&xy, 11);
    return xy;
}

// The twelve lattice points at distance 5 from the origin, the eight at
// distance sqrt(50), the centre, and some of them again.
std::vector<double> lattice_circles() {
    std::vector<double> xy = {-5, 0, 5, 0, 0, 5};
    for (auto [x, y] : {std::pair{0, -5}, {3, 4},   {4, 3},   {-3, 4}, {-4, 3}, {3, -4}, {4, -3},
                        {-3, -4},         {-4, -3}, {1, 7},   {7, 1},  {-1, 7}, {-7, 1}, {1, -7},
                        {7, -1},          {-1, -7}, {-7, -1}, {5, 5},  {-5, 5}, {5, -5}, {-5, -5},
                        {0, 0},           {3, 4},   {0, 0},   {-5, 0}})
        add(&xy, x, y);
    shuffle_tail(&xy, 5);
    return xy;
}

// Integer points drawn from a 6-by-6 square: repeats and cocircular sets.
std::vector<double> small_integers() {
    std::vector<double> xy = {0, 0, 5, 1, 2, 5};
    std::mt19937 gen(3);
    for (int i = 0; i < 60; ++i)
        add(&xy, double(gen() % 6), double(gen() % 6));
    return xy;
}

// A grid of steps 0.1 and 0.3, whose squares are cocircular only up to
// rounding, and its hull's midpoints.
std::vector<double> decimal_grid() {
    std::vector<double> xy = {0, 0, 0.5, 0, 0, 1.5};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            add(&xy, 0.1 * i, 0.3 * j);
    add(&xy, 0.25, 0);
    shuffle_tail(&xy, 7);
    return xy;
}

struct SetCase {
    const char* name;
    std::vector<double> (*make)();
};

const SetCase kSets[] = {
    {"grid_with_repeats", grid_with_repeats},
    {"lattice_circles", lattice_circles},
    {"small_integers", small_integers},
    {"decimal_grid", decimal_grid},
};

class PlanarTieBreak : public ::testing::TestWithParam<SetCase> {};

TEST_P(PlanarTieBreak, GivesTheLiftedPointsTriangulation) {
    const std::vector<double> xy = GetParam().make();
    const std::vector<Tri> expected = brute_force(xy);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(triangulate(xy), expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, PlanarTieBreak, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

// A 40-by-40 grid in a random order with every tenth point again, and 3000
// points in the unit square: no triangle is flat, its circumcircle (by the
// exact predicate) holds no point (checked against every point for the
// grid, across every edge for the scattered set, which is enough for a
// triangulation), each edge borders at most two triangles, every distinct
// point is a vertex and the counts are Euler's.
TEST(Planar, LargerSetsAreDelaunay) {
    std::vector<double> grid = {0, 0, 39, 0, 0, 39};
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            add(&grid, i, j);
    for (int k = 0; k < 1600; k += 10)
        add(&grid, k / 40, k % 40);
    shuffle_tail(&grid, 17);
    std::vector<double> scattered;
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 3000; ++i)
        add(&scattered, unit(gen), unit(gen));
    // h: points on the hull's boundary (the grid's edge; found for the
    // scattered set from the edges that border one triangle).
    for (const bool is_grid : {true, false}) {
        const std::vector<double>& xy = is_grid ? grid : scattered;
        const std::vector<Tri> t = triangulate(xy);
        std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> opposite;
        std::vector<int32_t> seen;
        for (const Tri& s : t) {
            const int o = geom::orient2d(pt(xy, s[0]), pt(xy, s[1]), pt(xy, s[2]));
            ASSERT_NE(o, 0);
            for (int k = 0; k < 3; ++k) {
                const int32_t u = s[(k + 1) % 3], v = s[(k + 2) % 3];
                opposite[{std::min(u, v), std::max(u, v)}].push_back(s[k]);
                seen.push_back(s[k]);
            }
            if (!is_grid) continue;
            const Tri ccw = o > 0 ? s : Tri{s[0], s[2], s[1]};
            for (int32_t d = 0; d < int32_t(xy.size() / 2); ++d)
                ASSERT_LE(geom::incircle(pt(xy, ccw[0]), pt(xy, ccw[1]), pt(xy, ccw[2]), pt(xy, d)),
                          0)
                    << s[0] << " " << s[1] << " " << s[2] << " holds " << d;
        }
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, distinct(xy));
        int64_t hull_edges = 0;
        for (const auto& [edge, opp] : opposite) {
            ASSERT_LE(opp.size(), 2u);
            if (opp.size() == 1) {
                ++hull_edges;
                continue;
            }
            const Tri s = {edge.first, edge.second, opp[0]};
            const Tri ccw = geom::orient2d(pt(xy, s[0]), pt(xy, s[1]), pt(xy, s[2])) > 0
                                ? s
                                : Tri{s[0], s[2], s[1]};
            EXPECT_LE(
                geom::incircle(pt(xy, ccw[0]), pt(xy, ccw[1]), pt(xy, ccw[2]), pt(xy, opp[1])), 0);
        }
        // The hull's boundary is a cycle of as many edges as points.
        EXPECT_EQ(int64_t(t.size()), 2 * int64_t(seen.size()) - hull_edges - 2);
        if (is_grid) {
            EXPECT_EQ(t.size(), 2u * 39 * 39);
        }
    }
}

} // namespace
