// Reductions: every function along every dimension of a 2-by-3-by-4 array
// against a reference loop over subscripts; the empty, NaN, class and
// complex tables; cumulative directions; min and max in both forms; find,
// nnz, transpose, cov and trace.
#include <algorithm>
#include <cmath>

#include "engine/corefun/reduce.h"
#include "tests/engine/value_readers.h"

namespace {

// A quiet NaN held as long double so it can sit in the long double expected-value vectors used by
// every table below.
const long double kNaN = NAN;

// ---------------------------------------------------------------------------
// The reference: an array of extents {2, 3, 4} stored row by row within a
// page (the column index fastest), walked by subscripts.

const int32_t kDims[3] = {2, 3, 4};

// Because 37 and 24 share no factor, l * 37 % 24 visits each of 0..23 once, and the quarter steps
// from l % 5 break up regular spacing. For example, l = 1 gives 13 - 11.5 + 0.25 = 1.75 and l = 0
// gives -11.5, so lines hold values of both signs.
std::vector<long double> cube_values() {
    std::vector<long double> x(24);
    for (int l = 0; l < 24; ++l)
        x[l] = (l * 37 % 24) - 11.5L + (l % 5) * 0.25L; // distinct, of both signs
    return x;
}

// Maps subscripts (row, column, page) to a storage offset with the column fastest: (page * rows +
// row) * columns + column. For extents {2, 3, 4} and subscripts {1, 2, 3}, the offset is (3 * 2 +
// 1) * 3 + 2 = 23, the last element. Passing the reduced extents instead of kDims gives the offset
// within a result.
int64_t position(const int (&sub)[3], const int32_t* dims) {
    return (int64_t(sub[2]) * dims[0] + sub[0]) * dims[1] + sub[1];
}

// Calls f(line, result position) for each line along dimension d (0-based,
// 3 standing for a dimension beyond the array's).
template <class F> void reference_lines(const std::vector<long double>& x, int d, F f) {
    // r holds the result extents: the reduced dimension collapses to 1, so the nested loops below
    // visit each result element once. With d = 3 nothing collapses, so there are 24 lines of one
    // element each.
    int32_t r[3] = {kDims[0], kDims[1], kDims[2]};
    if (d < 3) r[d] = 1;
    // n is the line length. Along d = 1 it is 3, giving 2 * 4 = 8 lines.
    int n = d < 3 ? kDims[d] : 1;
    for (int p = 0; p < r[2]; ++p)
        for (int i = 0; i < r[0]; ++i)
            for (int j = 0; j < r[1]; ++j) {
                int sub[3] = {i, j, p};
                std::vector<long double> line;
                for (int m = 0; m < n; ++m) {
                    // The subscripts are copied per element so that only the reduced subscript
                    // varies along the line, while the others stay at the line's place.
                    int s[3] = {i, j, p};
                    if (d < 3) s[d] = m;
                    line.push_back(x[position(s, kDims)]);
                }
                // The result offset uses r rather than kDims, so results land in the packed layout
                // of the reduced array. For example, along d = 1, line (i, p) goes to p * 2 + i.
                f(line, position(sub, r));
            }
}

// The normalised dimensions of a result along d.
std::vector<int32_t> reduced_dims(int d) {
    // The third extent is dropped when it is 1, matching the two-dimensional shape the engine
    // reports. Along d = 2 the result is {2, 3}; along d = 0 it is {1, 3, 4}; along d = 3 it keeps
    // {2, 3, 4}.
    std::vector<int32_t> r(kDims, kDims + 3);
    if (d < 3) r[d] = 1;
    if (r[2] == 1) r.pop_back();
    return r;
}

// Plain arithmetic mean. An empty vector divides by zero.
long double ref_mean(const std::vector<long double>& v) {
    long double s = 0;
    for (long double x : v)
        s += x;
    return s / v.size();
}

// k-th central moment divided by n, not n - 1. The 'v', 't', 'e' and 'k' cases build on this.
long double ref_moment(const std::vector<long double>& v, int k) {
    long double mu = ref_mean(v), s = 0;
    for (long double x : v)
        s += std::pow(x - mu, k);
    return s / v.size();
}

// Selectors follow the codes passed to core_reduce: 's' sum, 'p' product, 'm' mean, 'd' median,
// 'v' and 't' variance and its root scaled by n / (n - 1), 'M' third central moment, 'e' m3 /
// m2^1.5, and otherwise m4 / m2^2. v is taken by value so the median's sort leaves the caller's
// line alone.
long double ref_stat(int sel, std::vector<long double> v) {
    long double n = v.size();
    switch (sel) {
    case 's': {
        long double s = 0;
        for (long double x : v)
            s += x;
        return s;
    }
    case 'p': {
        long double s = 1;
        for (long double x : v)
            s *= x;
        return s;
    }
    case 'm':
        return ref_mean(v);
    case 'd':
        std::sort(v.begin(), v.end());
        // Odd lengths take the middle element; even lengths average the two middle ones. For
        // example, {4, 1, 3, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    case 'v':
        // With one element this is 0 * 1 / 0, so the reference is NaN. This happens on every line
        // along dimension 4, and it is what the engine is then expected to match.
        return ref_moment(v, 2) * n / (n - 1);
    case 't':
        return std::sqrt(ref_moment(v, 2) * n / (n - 1));
    case 'M':
        return ref_moment(v, 3);
    case 'e':
        return ref_moment(v, 3) / std::pow(ref_moment(v, 2), 1.5L);
    default: // 'k'
        return ref_moment(v, 4) / (ref_moment(v, 2) * ref_moment(v, 2));
    }
}

// Fixture that resets the engine per call, pushes arguments and checks results by stack position
// through ctx, which comes from CorefunTest.
class ReduceTest : public CorefunTest {
protected:
    // Fills the free data stack with junk, so that a result element left
    // unwritten shows.
    void dirty_free_stack() {
        // data_free_space reports the size and start of the unused data region. The whole region
        // is overwritten so that results left partly unwritten differ from any expected value.
        int64_t bytes;
        void* start;
        data_free_space(ctx, &bytes, &start);
        std::memset(start, 0xff, size_t(bytes));
    }

    // Runs body on the values pushed; the result (position 0) and, for two
    // outputs, the second result (position 1) are left on the stack.
    int run(std::function<int(EngineContext*)> body, const std::vector<Push>& args) {
        // The reset comes first, so base records desc_top on an empty stack. Tests then compare
        // desc_top with base to count what remains.
        engine_reset(ctx);
        base = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        // Dirtying happens after the pushes and before body, so only storage that body claims for
        // results starts out as junk.
        dirty_free_stack();
        return body(ctx);
    }

    // Checks the value at a position: class, dimensions and (real) values.
    void check(int pos, Cls c, const std::vector<int32_t>& dims,
               const std::vector<long double>& want, double tol = 0) {
        Cls got;
        ASSERT_TRUE(class_of(ctx, pos, &got));
        EXPECT_EQ(got, c) << cls_name(got);
        EXPECT_EQ(dims_of(ctx, pos), dims);
        // read_values is called again for the message only when the comparison fails. tol is
        // passed through to near_values.
        EXPECT_TRUE(near_values(read_values(ctx, pos), want, tol))
            << values_text(read_values(ctx, pos)) << " wanted " << values_text(want);
    }

    // desc_top just after reset. Across these tests each value left on the stack adds 3, so base +
    // 3 means one result remains and base + 6 means two.
    int32_t base = 0;
};

// Each builder captures its arguments by value and returns a callable for run. n is the count of
// arguments pushed, and sel or kind picks the function within the shared entry point.
auto stat(int sel, int n) {
    return [=](EngineContext* c) { return core_reduce(c, n, sel); };
}
auto any_all(int sel, int n) {
    return [=](EngineContext* c) { return core_any_all(c, n, sel); };
}
auto cumulative(int kind, int n) {
    return [=](EngineContext* c) { return core_cumulative(c, n, kind); };
}
auto min_max(int sel, int nargin, int nargout) {
    return [=](EngineContext* c) { return core_min_max(c, nargin, nargout, sel); };
}
auto find(int nargin, int nargout) {
    return [=](EngineContext* c) { return core_find(c, nargin, nargout); };
}
// [i, j, v] = find(x) with v brought to the top.
auto find_values() {
    // Asks for the three outputs of find and keeps only the third, v, so the class table can read
    // it at position 0. If find fails, the stack is left untouched and the status passes through.
    return [](EngineContext* c) {
        int st = core_find(c, 1, 3);
        if (st == 0) stack_drop_below(c, 0, 2);
        return st;
    };
}

// The default argument builds the standard cube. Tests pass their own 24 values for the sparse
// variant.
Push cube(std::vector<long double> x = cube_values()) {
    return dbl(std::move(x), {2, 3, 4});
}

// A 0-by-0 double, used both as an empty data argument and as the [] placeholder in the
// three-argument min and max form.
Push empty() {
    return dbl({}, {0, 0});
}

} // namespace

// ---------------------------------------------------------------------------
// Every dimension of a 2-by-3-by-4 array.

TEST_F(ReduceTest, StatisticsAlongEveryDimensionMatchTheReference) {
    // The reference data is built once and shared by all 9 selectors and 4 dimensions, giving 36
    // engine calls.
    const std::vector<long double> x = cube_values();
    for (int sel : {'s', 'p', 'm', 'd', 'v', 't', 'M', 'e', 'k'}) {
        for (int d = 0; d < 4; ++d) {
            SCOPED_TRACE(std::string(1, char(sel)) + " along " + std::to_string(d + 1));
            // Result size: 24 / 2 = 12 along 1, 8 along 2, 6 along 3, and 24 along 4, where every
            // line has one element.
            std::vector<long double> want(d < 3 ? 24 / kDims[d] : 24);
            reference_lines(x, d, [&](const std::vector<long double>& line, int64_t at) {
                want[at] = ref_stat(sel, line);
            });
            std::vector<Push> args = {cube()};
            // The moment order 3 is pushed explicitly to match ref_moment(v, 3) in the reference.
            // The weight 0 pushed for var and std selects the n - 1 normalisation the reference
            // uses.
            if (sel == 'M') args.push_back(dbl({3}));
            if (sel == 'v' || sel == 't') args.push_back(dbl({0}));
            // The dimension is 1-based in the engine, while d is 0-based here.
            args.push_back(dbl({(long double)(d + 1)}));
            ASSERT_EQ(run(stat(sel, int(args.size())), args), 0);
            EXPECT_EQ(ctx->desc_top, base + 3);
            // The 1e-12 tolerance absorbs differences in summation order between the engine and
            // the reference loop.
            check(0, Cls::Double, reduced_dims(d), want, 1e-12);
        }
    }
}

TEST_F(ReduceTest, DefaultDimensionIsTheFirstAboveOne) {
    // 1-by-3-by-4: the default is dimension 2.
    std::vector<long double> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The data is 1-by-3-by-4, so the first extent above one is 3. Each page's three values are
    // summed: 1 + 2 + 3 = 6, 4 + 5 + 6 = 15, and so on. The result stays {1, 1, 4} because its
    // third extent is not 1.
    ASSERT_EQ(run(stat('s', 1), {dbl(x, {1, 3, 4})}), 0);
    check(0, Cls::Double, {1, 1, 4}, {6, 15, 24, 33});
    // 1-by-1-by-4: dimension 3.
    ASSERT_EQ(run(stat('s', 1), {dbl({1, 2, 3, 4}, {1, 1, 4})}), 0);
    // Only the third extent exceeds one, so the sum runs along it: 1 + 2 + 3 + 4 = 10. The
    // trailing 1 is then dropped, leaving {1, 1}.
    check(0, Cls::Double, {1, 1}, {10});
    // A scalar: dimension 1.
    ASSERT_EQ(run(stat('m', 1), {dbl({7})}), 0);
    check(0, Cls::Double, {1, 1}, {7});
}

TEST_F(ReduceTest, AnyAllMinMaxAndCumulativeAlongEveryDimension) {
    std::vector<long double> x = cube_values();
    // The nonzeros sit at offsets 1, 7, 8, 13, 20 and 23. Their scatter leaves some lines with
    // none and some full, so any and all differ along some dimensions.
    std::vector<long double> sparse(24, 0);
    for (int l : {1, 7, 8, 13, 20, 23})
        sparse[l] = l;
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE("along " + std::to_string(d + 1));
        Push dim = dbl({(long double)(d + 1)});
        size_t lines = d < 3 ? 24 / kDims[d] : 24;
        std::vector<long double> any(lines), all(lines), mx(lines), mxi(lines), mn(lines),
            mni(lines);
        reference_lines(sparse, d, [&](const std::vector<long double>& line, int64_t at) {
            any[at] = std::any_of(line.begin(), line.end(), [](long double v) { return v != 0; });
            all[at] = std::all_of(line.begin(), line.end(), [](long double v) { return v != 0; });
        });
        reference_lines(x, d, [&](const std::vector<long double>& line, int64_t at) {
            // max_element and min_element return the first of equal values, and the index is made
            // 1-based to match the engine's second output.
            auto hi = std::max_element(line.begin(), line.end());
            auto lo = std::min_element(line.begin(), line.end());
            mx[at] = *hi;
            mxi[at] = hi - line.begin() + 1;
            mn[at] = *lo;
            mni[at] = lo - line.begin() + 1;
        });
        ASSERT_EQ(run(any_all(0, 2), {cube(sparse), dim}), 0);
        check(0, Cls::Logical, reduced_dims(d), any);
        ASSERT_EQ(run(any_all(1, 2), {cube(sparse), dim}), 0);
        check(0, Cls::Logical, reduced_dims(d), all);
        // The max form with [] as the second argument and a dimension third, asked for two
        // outputs: the values at position 0 and the indices at position 1.
        ASSERT_EQ(run(min_max(1, 3, 2), {cube(), empty(), dim}), 0);
        EXPECT_EQ(ctx->desc_top, base + 6);
        check(0, Cls::Double, reduced_dims(d), mx);
        check(1, Cls::Double, reduced_dims(d), mxi);
        // The same form asked for one output must leave exactly one value, which is checked
        // through desc_top.
        ASSERT_EQ(run(min_max(0, 3, 1), {cube(), empty(), dim}), 0);
        EXPECT_EQ(ctx->desc_top, base + 3);
        check(0, Cls::Double, reduced_dims(d), mn);

        // Cumulative sums, forward and reverse, in place of each line.
        for (bool reverse : {false, true}) {
            std::vector<long double> want(24);
            for (int l = 0; l < 24; ++l) {
                // This inverts position for the full cube: j = l % 3, i = l / 3 % 2, page = l / 6.
                // For example, l = 23 gives {1, 2, 3}.
                int sub[3] = {l / 3 % 2, l % 3, l / 6};
                int n = d < 3 ? kDims[d] : 1;
                long double s = 0;
                int at = d < 3 ? sub[d] : 0;
                // Forward sums run from the line start to the element itself; reverse sums run
                // from the element to the line end. Along dimension 4, n is 1, so each element is
                // its own sum.
                int from = reverse ? at : 0;
                int to = reverse ? n - 1 : at;
                for (int m = from; m <= to; ++m) {
                    int t[3] = {sub[0], sub[1], sub[2]};
                    if (d < 3) t[d] = m;
                    s += x[position(t, kDims)];
                }
                want[l] = s;
            }
            // The option string is passed in both directions: "reverse" or an empty text for the
            // forward run. The shape is unchanged because cumulative results replace each line.
            ASSERT_EQ(run(cumulative(0, 3), {cube(), dim, text(reverse ? "reverse" : "")}), 0);
            EXPECT_EQ(ctx->desc_top, base + 3);
            check(0, Cls::Double, {2, 3, 4}, want, 1e-12);
        }
    }
}

// ---------------------------------------------------------------------------
// Empty, NaN and class tables.

TEST_F(ReduceTest, EmptyArguments) {
    struct Case {
        const char* what;
        std::function<int(EngineContext*)> body;
        std::vector<Push> args;
        Cls c;
        std::vector<int32_t> dims;
        std::vector<long double> want;
    };
    // Without a dimension, the empty reductions give a 1-by-1 result: 0 for sum, 1 for prod and
    // NaN for the statistics. With an explicit dimension the result stays 0 by 0, while all([], 2)
    // still gives a 1-by-1 true.
    const Case cases[] = {
        {"sum([])", stat('s', 1), {empty()}, Cls::Double, {1, 1}, {0}},
        {"prod([])", stat('p', 1), {empty()}, Cls::Double, {1, 1}, {1}},
        {"mean([])", stat('m', 1), {empty()}, Cls::Double, {1, 1}, {kNaN}},
        {"median([])", stat('d', 1), {empty()}, Cls::Double, {1, 1}, {kNaN}},
        {"var([])", stat('v', 1), {empty()}, Cls::Double, {1, 1}, {kNaN}},
        {"kurtosis([])", stat('k', 1), {empty()}, Cls::Double, {1, 1}, {kNaN}},
        {"sum([], 1)", stat('s', 2), {empty(), dbl({1})}, Cls::Double, {0, 0}, {}},
        {"var([], 0, 2)", stat('v', 3), {empty(), dbl({0}), dbl({2})}, Cls::Double, {0, 0}, {}},
        {"any([])", any_all(0, 1), {empty()}, Cls::Logical, {1, 1}, {0}},
        {"all([])", any_all(1, 1), {empty()}, Cls::Logical, {1, 1}, {1}},
        {"all([], 2)", any_all(1, 2), {empty(), dbl({2})}, Cls::Logical, {1, 1}, {1}},
        {"max([])", min_max(1, 1, 1), {empty()}, Cls::Double, {0, 0}, {}},
        {"cumsum([])", cumulative(0, 1), {empty()}, Cls::Double, {0, 0}, {}},
        {"find([])", find(1, 1), {empty()}, Cls::Double, {0, 0}, {}},
        {"nnz([])", core_nnz, {empty()}, Cls::Double, {1, 1}, {0}},
        {"cov([])",
         [](EngineContext* c) { return core_cov(c, 1); },
         {empty()},
         Cls::Double,
         {0, 0},
         {}},
        {"trace([])", core_trace, {empty()}, Cls::Double, {1, 1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.body, c.args), 0);
        // One result must remain even for empty input, whatever its shape.
        EXPECT_EQ(ctx->desc_top, base + 3);
        check(0, c.c, c.dims, c.want);
    }
}

TEST_F(ReduceTest, MinMaxAlongAnEmptyExtentReadsNothing) {
    // A 3-by-0 double array, as images and extensions may hold one.
    for (int sel : {0, 1}) {
        // The 3-by-0 array is built with push_array rather than dbl. Along dimension 2 its lines
        // have no elements, yet both the values and the indices are expected as 0 by 0, for min
        // and for max.
        ASSERT_EQ(run(min_max(sel, 3, 2),
                      {[](EngineContext* c) {
                           return push_array(c, BLOCK_NUMERIC_ARRAY, ELEM_DOUBLE, {3, 0}, 8);
                       },
                       empty(), dbl({2})}),
                  0);
        EXPECT_EQ(ctx->desc_top, base + 6);
        check(0, Cls::Double, {0, 0}, {});
        check(1, Cls::Double, {0, 0}, {});
    }
}

TEST_F(ReduceTest, NaNRules) {
    struct Case {
        const char* what;
        std::function<int(EngineContext*)> body;
        std::vector<Push> args;
        std::vector<long double> want, index; // index: the second output
    };
    // These rows pin the NaN rules. min and max skip NaN unless all values are NaN, which gives
    // NaN with index 1. Ties take the first index, as in [2 5 5] giving 2. In the two-argument
    // form a number beats NaN, and NaN stays only where both are NaN. cummax and cummin keep NaN
    // until the first number and then carry the running extreme. sum and median propagate NaN,
    // while any, nnz and find count NaN as nonzero.
    const Case cases[] = {
        {"max([1 NaN 3])", min_max(1, 1, 2), {dbl({1, kNaN, 3})}, {3}, {3}},
        {"max([NaN NaN])", min_max(1, 1, 2), {dbl({kNaN, kNaN})}, {kNaN}, {1}},
        {"min([NaN 2 1])", min_max(0, 1, 2), {dbl({kNaN, 2, 1})}, {1}, {3}},
        {"[m, i] = max([2 5 5])", min_max(1, 1, 2), {dbl({2, 5, 5})}, {5}, {2}},
        {"max(3, [1 5 NaN])", min_max(1, 2, 1), {dbl({3}), dbl({1, 5, kNaN})}, {3, 5, 3}, {}},
        {"min(NaN, [1 NaN])", min_max(0, 2, 1), {dbl({kNaN}), dbl({1, kNaN})}, {1, kNaN}, {}},
        {"cummax([NaN 1 NaN 3 2])",
         cumulative(2, 1),
         {dbl({kNaN, 1, kNaN, 3, 2})},
         {kNaN, 1, 1, 3, 3},
         {}},
        {"cummin([NaN 3 NaN 1 2])",
         cumulative(3, 1),
         {dbl({kNaN, 3, kNaN, 1, 2})},
         {kNaN, 3, 3, 1, 1},
         {}},
        {"cummax reverse", cumulative(2, 2), {dbl({2, kNaN, 1}), text("r")}, {2, 1, 1}, {}},
        {"median([3 NaN 1])", stat('d', 1), {dbl({3, kNaN, 1})}, {kNaN}, {}},
        {"sum([1 NaN])", stat('s', 1), {dbl({1, kNaN})}, {kNaN}, {}},
        {"any([0 NaN])", any_all(0, 1), {dbl({0, kNaN})}, {1}, {}},
        {"nnz([0 NaN])", core_nnz, {dbl({0, kNaN})}, {1}, {}},
        {"find([0 NaN])", find(1, 1), {dbl({0, kNaN})}, {2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.body, c.args), 0);
        EXPECT_TRUE(near_values(read_values(ctx, 0), c.want)) << values_text(read_values(ctx, 0));
        // Only rows with a second output compare it, and they compare exactly, since indices are
        // whole numbers.
        if (!c.index.empty()) {
            EXPECT_EQ(read_values(ctx, 1), c.index);
        }
    }
}

TEST_F(ReduceTest, ClassesOfResults) {
    struct Case {
        const char* what;
        std::function<int(EngineContext*)> body;
        std::vector<Push> args;
        int st;
        Cls c;
        std::vector<long double> want;
    };
    // The rows expecting ST_WRONG_ARG_TYPE check only the status. For the others the class
    // matters: max keeps char as Uint16 and logical as Uint8. Integer classes keep their own
    // class, and a double paired with an integer gives Double. Single beats int16, and char with
    // logical stays Uint16.
    const Case cases[] = {
        {"sum(int8) is retried on doubles",
         stat('s', 1),
         {values(Cls::Int8, {1, 2})},
         ST_WRONG_ARG_TYPE,
         Cls::Double,
         {}},
        {"mean(single)",
         stat('m', 1),
         {values(Cls::Single, {1, 2})},
         ST_WRONG_ARG_TYPE,
         Cls::Double,
         {}},
        {"sum of a cell", stat('s', 1), {list({dbl({1})})}, ST_WRONG_ARG_TYPE, Cls::Double, {}},
        {"cumsum(int8)",
         cumulative(0, 1),
         {values(Cls::Int8, {1})},
         ST_WRONG_ARG_TYPE,
         Cls::Double,
         {}},
        {"any(single)",
         any_all(0, 1),
         {values(Cls::Single, {0, 1})},
         ST_WRONG_ARG_TYPE,
         Cls::Logical,
         {}},
        {"any(int8)", any_all(0, 1), {values(Cls::Int8, {0, -1})}, 0, Cls::Logical, {1}},
        {"all(char)", any_all(1, 1), {text("ab")}, 0, Cls::Logical, {1}},
        {"all(uint64)", any_all(1, 1), {values(Cls::Uint64, {0x1p63L, 0})}, 0, Cls::Logical, {0}},
        {"nnz(single([0 1]))", core_nnz, {values(Cls::Single, {0, 1})}, 0, Cls::Double, {1}},
        {"nnz(int16)", core_nnz, {values(Cls::Int16, {-1, 0, 256})}, 0, Cls::Double, {2}},
        {"max('abc')", min_max(1, 1, 1), {text("abc")}, 0, Cls::Uint16, {99}},
        {"max([true false])", min_max(1, 1, 1), {values(Cls::Logical, {1, 0})}, 0, Cls::Uint8, {1}},
        {"min(int8)", min_max(0, 1, 1), {values(Cls::Int8, {3, -128, 127})}, 0, Cls::Int8, {-128}},
        {"max(uint64)",
         min_max(1, 1, 1),
         {values(Cls::Uint64, {1, 18446744073709551615.0L})},
         0,
         Cls::Uint64,
         {18446744073709551615.0L}},
        {"max(single)", min_max(1, 1, 1), {values(Cls::Single, {2, 7})}, 0, Cls::Single, {7}},
        {"min(int8(-1), uint8(1)) reads 255",
         min_max(0, 2, 1),
         {values(Cls::Int8, {-1}), values(Cls::Uint8, {1})},
         0,
         Cls::Uint8,
         {1}},
        {"max(int8(100), 3)",
         min_max(1, 2, 1),
         {values(Cls::Int8, {100}), dbl({3})},
         0,
         Cls::Double,
         {100}},
        {"max(single(2), int16(3))",
         min_max(1, 2, 1),
         {values(Cls::Single, {2}), values(Cls::Int16, {3})},
         0,
         Cls::Single,
         {3}},
        {"max('a', true)",
         min_max(1, 2, 1),
         {text("a"), values(Cls::Logical, {1})},
         0,
         Cls::Uint16,
         {97}},
        {"max of a cell", min_max(1, 1, 1), {list({dbl({1})})}, ST_WRONG_ARG_TYPE, Cls::Double, {}},
        {"find(char) values",
         find_values(),
         {values(Cls::Char, {'a', 0, 'b'})},
         0,
         Cls::Char,
         {'a', 'b'}},
        {"find(logical) values",
         find_values(),
         {values(Cls::Logical, {0, 1})},
         0,
         Cls::Logical,
         {1}},
        {"find(int8) values", find_values(), {values(Cls::Int8, {0, -4})}, 0, Cls::Int8, {-4}},
        {"find(single) indices", find(1, 1), {values(Cls::Single, {0, 2})}, 0, Cls::Double, {2}},
        {"find of a cell", find(1, 1), {list({dbl({1})})}, ST_WRONG_ARG_TYPE, Cls::Double, {}},
        {"trace(int8)", core_trace, {values(Cls::Int8, {1})}, ST_WRONG_ARG_TYPE, Cls::Double, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.body, c.args), c.st);
        // A nonzero expected status ends the row after the status check, so the class and values
        // of failed calls are never read.
        if (c.st) continue;
        Cls got;
        ASSERT_TRUE(class_of(ctx, 0, &got));
        EXPECT_EQ(got, c.c) << cls_name(got);
        EXPECT_EQ(read_values(ctx, 0), c.want);
    }
}

// ---------------------------------------------------------------------------
// Complex data.

TEST_F(ReduceTest, ComplexRules) {
    struct Case {
        const char* what;
        std::function<int(EngineContext*)> body;
        std::vector<Push> args;
        std::vector<long double> re;
        // The imaginary parts come back through read_imag. An empty im means the result must carry
        // no imaginary part at all, not zeros.
        std::vector<double> im; // empty: a real result
    };
    // Complex min and max compare moduli. In max([3, -4i]), |-4i| = 4 beats 3. [3+4i, 5] ties at
    // modulus 5 and takes the first. Yet both orders of max(3+4i, -5) give -5, so the two-argument
    // tie is not settled by position.
    const Case cases[] = {
        {"max([3, -4i])", min_max(1, 1, 1), {cplx({3, 0}, {0, -4})}, {0}, {-4}},
        {"max of equal moduli: the first", min_max(1, 1, 1), {cplx({3, 5}, {4, 0})}, {3}, {4}},
        {"max(3+4i, -5)", min_max(1, 2, 1), {cplx({3}, {4}), dbl({-5})}, {-5}, {0}},
        {"max(-5, 3+4i)", min_max(1, 2, 1), {dbl({-5}), cplx({3}, {4})}, {-5}, {0}},
        {"min(3+4i, 6)", min_max(0, 2, 1), {cplx({3}, {4}), dbl({6})}, {3}, {4}},
        {"max(1+1i, [2 NaN])", min_max(1, 2, 1), {cplx({1}, {1}), dbl({2, kNaN})}, {2, 1}, {0, 1}},
        {"min skips NaN parts", min_max(0, 1, 1), {cplx({1, 0.5}, {NAN, 0})}, {0.5}, {0}},
        {"sum", stat('s', 1), {cplx({1, 2}, {3, -5})}, {3}, {-2}},
        {"prod", stat('p', 1), {cplx({1, 1}, {1, -1})}, {2}, {0}},
        {"mean", stat('m', 1), {cplx({1, 2}, {3, -5})}, {1.5}, {-1}},
        {"median: imaginary parts zero", stat('d', 1), {cplx({3, 1, 2}, {9, 9, 9})}, {2}, {0}},
        {"var is real", stat('v', 1), {cplx({0, 0}, {1, -1})}, {2}, {}},
        {"std is real", stat('t', 2), {cplx({0, 0}, {1, -1}), dbl({1})}, {1}, {}},
        {"moment 2", stat('M', 2), {cplx({0, 0}, {1, -1}), dbl({2})}, {-1}, {0}},
        {"moment 0", stat('M', 2), {cplx({0, 0}, {1, -1}), dbl({0})}, {1}, {0}},
        {"kurtosis", stat('k', 1), {cplx({0, 0}, {1, -1})}, {1}, {0}},
        {"skewness", stat('e', 1), {cplx({0, 0}, {1, -1})}, {0}, {0}},
        {"cumsum", cumulative(0, 1), {cplx({1, 2}, {1, 1})}, {1, 3}, {1, 2}},
        {"cumprod", cumulative(1, 1), {cplx({0, 0, 2}, {1, 1, 0})}, {0, -1, -2}, {1, 0, 0}},
        {"cummax", cumulative(2, 1), {cplx({1, 0, -1}, {0, 2, 0})}, {1, 0, 0}, {0, 2, 2}},
        {"cummin ties take the predecessor",
         cumulative(3, 1),
         {cplx({1, 0}, {0, 1})},
         {1, 1},
         {0, 0}},
        {"find values", find_values(), {cplx({0, 0, 2}, {0, 1, 0})}, {0, 2}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.body, c.args), 0);
        EXPECT_TRUE(near_values(read_values(ctx, 0), c.re, 1e-15))
            << values_text(read_values(ctx, 0));
        std::vector<long double> im = read_imag(ctx, 0);
        ASSERT_EQ(im.size(), c.im.size());
        for (size_t k = 0; k < im.size(); ++k)
            EXPECT_NEAR(im[k], c.im[k], 1e-15) << k;
    }
}

// ---------------------------------------------------------------------------
// Statistics, dimensions and directions.

TEST_F(ReduceTest, StatisticsCases) {
    struct Case {
        const char* what;
        std::function<int(EngineContext*)> body;
        std::vector<Push> args;
        int st;
        std::vector<long double> want;
    };
    // For kurtosis([1 2 3 4]), the mean is 2.5 and the deviations are ±1.5 and ±0.5. That gives m2
    // = 1.25 and m4 = 2.5625, so 2.5625 / 1.5625 = 1.64.
    const Case cases[] = {
        {"kurtosis([1 2 3 4])", stat('k', 1), {dbl({1, 2, 3, 4})}, 0, {1.64L}},
        {"skewness([1 2 10])", stat('e', 1), {dbl({1, 2, 10})}, 0, {ref_stat('e', {1, 2, 10})}},
        {"var(5)", stat('v', 1), {dbl({5})}, 0, {kNaN}},
        {"std(5)", stat('t', 1), {dbl({5})}, 0, {kNaN}},
        {"var(5, 1)", stat('v', 2), {dbl({5}), dbl({1})}, 0, {0}},
        {"var(x, true) of any class", stat('v', 2), {dbl({1, 3}), values(Cls::Int8, {1})}, 0, {1}},
        {"std([2 4 4 4 5 5 7 9], 1)",
         stat('t', 2),
         {dbl({2, 4, 4, 4, 5, 5, 7, 9}), dbl({1})},
         0,
         {2}},
        {"moment(x)", stat('M', 1), {dbl({1, 5, 9})}, 0, {32.0L / 3}},
        {"moment(x, 1)", stat('M', 2), {dbl({1, 5, 9}), dbl({1})}, 0, {0}},
        {"moment(x, 0)", stat('M', 2), {dbl({1, 5, 9}), dbl({0})}, 0, {1}},
        {"moment(x, 3) of odd terms",
         stat('M', 2),
         {dbl({0, 0, 3}), dbl({3})},
         0,
         {(-1 - 1 + 8) / 3.0L}},
        {"moment(x, -1)", stat('M', 2), {dbl({1, 2}), dbl({-1})}, ST_OUT_OF_RANGE, {}},
        {"moment(x, 1.5)", stat('M', 2), {dbl({1, 2}), dbl({1.5})}, ST_NON_INTEGER, {}},
        {"median([4 1 3 2])", stat('d', 1), {dbl({4, 1, 3, 2})}, 0, {2.5}},
        {"median of a sorted line", stat('d', 1), {dbl({1, 2, 3, 4, 5})}, 0, {3}},
        {"var(x, 0, 3) of a matrix",
         stat('v', 3),
         {dbl({1, 2, 3, 4}, {2, 2}), dbl({0}), dbl({3})},
         0,
         {kNaN, kNaN, kNaN, kNaN}},
        {"var(x, 1, 3) of a matrix",
         stat('v', 3),
         {dbl({1, 2, 3, 4}, {2, 2}), dbl({1}), dbl({3})},
         0,
         {0, 0, 0, 0}},
        {"sum along 0", stat('s', 2), {dbl({1, 2}), dbl({0})}, ST_BAD_DIMENSION, {}},
        {"sum along 1.5", stat('s', 2), {dbl({1, 2}), dbl({1.5})}, ST_NON_INTEGER, {}},
        {"any along -1", any_all(0, 2), {dbl({1, 2}), dbl({-1})}, ST_BAD_DIMENSION, {}},
        {"max along 0", min_max(1, 3, 1), {dbl({1, 2}), empty(), dbl({0})}, ST_BAD_DIMENSION, {}},
        {"sum along a huge dimension", stat('s', 2), {dbl({1, 2}), dbl({2147483647})}, 0, {1, 2}},
        {"mean along 1 of a row", stat('m', 2), {dbl({1, 2}), dbl({1})}, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.body, c.args), c.st);
        if (c.st) continue;
        EXPECT_TRUE(near_values(read_values(ctx, 0), c.want, 1e-14))
            << values_text(read_values(ctx, 0));
    }
}

TEST_F(ReduceTest, SumAlongASingletonDimensionReturnsTheArgumentItself) {
    // This test pushes directly instead of using run, so no junk is written. stack_image captures
    // the whole stack, so equality shows the dimension argument was consumed and the complex
    // column left as it was.
    engine_reset(ctx);
    ASSERT_EQ(push_complex_values(ctx, {1, 2}, {3, 4}, {2, 1}), 0);
    StackImage before = stack_image(ctx);
    // A 2-by-1 array has extent 1 along dimension 2, so sum, prod and mean along it each return
    // the argument unchanged. The loop repeats on the same stack.
    for (int sel : {'s', 'p', 'm'}) {
        ASSERT_EQ(push_real(ctx, 2), 0);
        ASSERT_EQ(core_reduce(ctx, 2, sel), 0);
        EXPECT_TRUE(stack_image(ctx) == before);
    }
    // Kind 1 is cumprod, and the 2-by-1 array has extent 1 along dimension 3, so the stack must
    // again match the first image.
    ASSERT_EQ(push_real(ctx, 3), 0);
    ASSERT_EQ(core_cumulative(ctx, 2, 1), 0);
    EXPECT_TRUE(stack_image(ctx) == before);
}

TEST_F(ReduceTest, CumulativeDirectionsAndArguments) {
    struct Case {
        const char* what;
        int kind;
        std::vector<Push> args;
        int st;
        std::vector<long double> want;
    };
    const Case cases[] = {
        {"cumsum([1 2 3], 'r')", 0, {dbl({1, 2, 3}), text("r")}, 0, {6, 5, 3}},
        {"cumsum([1 2 3], 'forward')", 0, {dbl({1, 2, 3}), text("forward")}, 0, {1, 3, 6}},
        {"cumsum([1 2 3], '')", 0, {dbl({1, 2, 3}), text("")}, 0, {1, 3, 6}},
        {"cumsum(x, 2, 'reverse')",
         0,
         {dbl({1, 2, 3, 4, 5, 6}, {2, 3}), dbl({2}), text("rev")},
         0,
         {6, 5, 3, 15, 11, 6}},
        {"cumsum(x) of a matrix runs down",
         0,
         {dbl({1, 2, 3, 4, 5, 6}, {2, 3})},
         0,
         {1, 2, 3, 5, 7, 9}},
        {"cumprod([1 2 3 4])", 1, {dbl({1, 2, 3, 4})}, 0, {1, 2, 6, 24}},
        {"cummin reverse", 3, {dbl({3, 1, 2}), text("r")}, 0, {1, 1, 2}},
        {"cumsum([1 2], 'x')", 0, {dbl({1, 2}), text("x")}, ST_UNKNOWN_OPTION, {}},
        {"cumsum(x, 1, 2)", 0, {dbl({1, 2}), dbl({1}), dbl({2})}, ST_WRONG_TYPE, {}},
        {"cumsum(x, 0)", 0, {dbl({1, 2}), dbl({0})}, ST_BAD_DIMENSION, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(cumulative(c.kind, int(c.args.size())), c.args), c.st);
        if (c.st) continue;
        EXPECT_EQ(ctx->desc_top, base + 3);
        EXPECT_EQ(read_values(ctx, 0), c.want);
    }
}

TEST_F(ReduceTest, MinMaxForms) {
    // In the three-argument form the second argument must be [], so a non-empty one gives
    // ST_BAD_SIZE. The two-argument form allows only one output.
    ASSERT_EQ(run(min_max(1, 3, 1), {dbl({1, 2}), dbl({0}), dbl({1})}), ST_BAD_SIZE);
    ASSERT_EQ(run(min_max(1, 2, 2), {dbl({1}), dbl({2})}), ST_TOO_MANY_OUTPUTS);
    ASSERT_EQ(run(min_max(0, 2, 1), {dbl({1, 2}), dbl({1, 2, 3})}), ST_INCOMPATIBLE_SIZE);
    // The scalar 3 is compared with each element: min(5, 3), min(1, 3), min(7, 3) gives {3, 1, 3}.
    ASSERT_EQ(run(min_max(0, 2, 1), {dbl({5, 1, 7}), dbl({3})}), 0);
    check(0, Cls::Double, {1, 3}, {3, 1, 3});
    ASSERT_EQ(run(min_max(1, 2, 1),
                  {values(Cls::Int16, {-5, 9}, {2, 1}), values(Cls::Int16, {0, 3}, {2, 1})}),
              0);
    check(0, Cls::Int16, {2, 1}, {0, 9});
    // Along rows of a matrix, with the index.
    ASSERT_EQ(run(min_max(0, 3, 2), {dbl({4, 2, 8, 1, 6, 1}, {2, 3}), empty(), dbl({2})}), 0);
    check(0, Cls::Double, {2, 1}, {2, 1});
    check(1, Cls::Double, {2, 1}, {2, 1});
    // A statement (negative nargout) gives one output.
    ASSERT_EQ(run(min_max(1, 1, -1), {dbl({4, 9})}), 0);
    EXPECT_EQ(ctx->desc_top, base + 3);
}

// ---------------------------------------------------------------------------
// find, nnz, transpose, cov, trace.

TEST_F(ReduceTest, Find) {
    // The matrix is [0 1; 1 0], stored row by row. Linear indices count in storage order, so (1,2)
    // is 2 and (2,1) is 3. A matrix gives a column result, while a row input gives a row.
    Push m = dbl({0, 1, 1, 0}, {2, 2});
    ASSERT_EQ(run(find(1, 1), {m}), 0);
    check(0, Cls::Double, {2, 1}, {2, 3});
    ASSERT_EQ(run(find(1, 2), {m}), 0);
    EXPECT_EQ(ctx->desc_top, base + 6);
    check(0, Cls::Double, {2, 1}, {1, 2}); // rows
    check(1, Cls::Double, {2, 1}, {2, 1}); // columns
    ASSERT_EQ(run(find(1, 1), {dbl({0, 3, 0, 4})}), 0);
    check(0, Cls::Double, {1, 2}, {2, 4});
    // A count of 2 with 'last' keeps the final two hits of three. With 'first', [1 0 1 1] yields 1
    // and 3.
    ASSERT_EQ(run(find(3, 1), {dbl({1, 1, 1}), dbl({2}), text("last")}), 0);
    check(0, Cls::Double, {1, 2}, {2, 3});
    ASSERT_EQ(run(find(3, 1), {dbl({1, 0, 1, 1}), dbl({2}), text("first")}), 0);
    check(0, Cls::Double, {1, 2}, {1, 3});
    // A count of -1 still returns both hits and 0 returns an empty 0-by-0. An integer-class count
    // of 1 is accepted.
    ASSERT_EQ(run(find(2, 1), {dbl({1, 0, 1}), dbl({-1})}), 0);
    check(0, Cls::Double, {1, 2}, {1, 3});
    ASSERT_EQ(run(find(2, 1), {dbl({1, 0, 1}), dbl({0})}), 0);
    check(0, Cls::Double, {0, 0}, {});
    ASSERT_EQ(run(find(2, 1), {dbl({1, 0, 1}), values(Cls::Uint8, {1})}), 0);
    check(0, Cls::Double, {1, 1}, {1});
    // A 2-by-2-by-2 array still gives a column of linear indices, but asking for row and column
    // outputs fails with ST_BAD_SIZE.
    ASSERT_EQ(run(find(1, 1), {dbl({0, 1, 0, 0, 0, 2, 0, 3}, {2, 2, 2})}), 0);
    check(0, Cls::Double, {3, 1}, {2, 6, 8});
    ASSERT_EQ(run(find(1, 3), {dbl({0, 7, 0, 9}, {2, 2})}), 0);
    EXPECT_EQ(ctx->desc_top, base + 9);
    // The third output, the values 7 and 9, is read at position 2.
    check(2, Cls::Double, {2, 1}, {7, 9});
    EXPECT_EQ(run(find(1, 2), {dbl({0, 1, 0, 0, 0, 2, 0, 3}, {2, 2, 2})}), ST_BAD_SIZE);
    EXPECT_EQ(run(find(3, 1), {dbl({1}), dbl({1}), text("x")}), ST_UNKNOWN_OPTION);
    EXPECT_EQ(run(find(2, 1), {dbl({1}), dbl({1.5})}), ST_NON_INTEGER);
}

TEST_F(ReduceTest, Transpose) {
    ASSERT_EQ(run(core_transpose, {dbl({1, 2, 3, 4, 5, 6}, {2, 3})}), 0);
    // [1 2 3; 4 5 6] becomes [1 4; 2 5; 3 6], read out row by row.
    check(0, Cls::Double, {3, 2}, {1, 4, 2, 5, 3, 6});
    ASSERT_EQ(run(core_transpose, {values(Cls::Int8, {1, 2, 3, 4, 5, 6}, {3, 2})}), 0);
    check(0, Cls::Int8, {2, 3}, {1, 3, 5, 2, 4, 6});
    ASSERT_EQ(run(core_transpose, {text("ab")}), 0);
    check(0, Cls::Char, {2, 1}, {'a', 'b'});
    // More than two dimensions: the first two exchanged in every page.
    ASSERT_EQ(run(core_transpose, {dbl({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 3, 2})}), 0);
    // Each 2-by-3 page is transposed on its own and the page order is kept.
    check(0, Cls::Double, {3, 2, 2}, {1, 4, 2, 5, 3, 6, 7, 10, 8, 11, 9, 12});
    // A 1-by-2 cell list transposes to 2-by-1; only the shape is checked.
    ASSERT_EQ(run(core_transpose, {list({dbl({1}), dbl({2})})}), 0);
    EXPECT_EQ(dims_of(ctx, 0), (std::vector<int32_t>{2, 1}));
}

TEST_F(ReduceTest, CovAndTrace) {
    auto cov = [](int n) { return [n](EngineContext* c) { return core_cov(c, n); }; };
    ASSERT_EQ(run(cov(1), {dbl({1, 2, 3})}), 0);
    // A row is taken as one observation of three variables, so every variance and covariance is 0.
    check(0, Cls::Double, {3, 3}, std::vector<long double>(9, 0));
    ASSERT_EQ(run(cov(1), {dbl({1, 2, 3}, {3, 1})}), 0);
    check(0, Cls::Double, {1, 1}, {1});
    ASSERT_EQ(run(cov(2), {dbl({1, 2, 3}, {3, 1}), dbl({1})}), 0);
    // Weight 1 divides by n: the squared deviations of 1, 2, 3 sum to 2, giving 2 / 3.
    check(0, Cls::Double, {1, 1}, {2.0L / 3}, 1e-15);
    // Columns (1 2 3) and (2 4 7): variances 1 and 6.333..., covariance 2.5.
    ASSERT_EQ(run(cov(1), {dbl({1, 2, 2, 4, 3, 7}, {3, 2})}), 0);
    // For the second column, (2 4 7), the mean is 13 / 3 and the squared deviations sum to 114 /
    // 9; divided by 2 this gives 19 / 3. The cross products give (-1)(-7/3) + (1)(8/3) = 5, halved
    // to 2.5.
    check(0, Cls::Double, {2, 2}, {1, 2.5, 2.5, 19.0L / 3}, 1e-15);
    // Complex: Hermitian, real diagonal.
    // [1 1i; 0 1]: Hermitian, real diagonal.
    ASSERT_EQ(run(cov(1), {cplx({1, 0, 0, 1}, {0, 1, 0, 0}, {2, 2})}), 0);
    EXPECT_TRUE(near_values(read_values(ctx, 0), {0.5, -0.5, -0.5, 1}, 1e-15));
    // The entry (1,2) is the sum of conj(d1) * d2 over n - 1. With d1 = 0.5, -0.5 and d2 =
    // (-1+i)/2, (1-i)/2, this gives -0.5 + 0.5i. Its mirror is the conjugate.
    EXPECT_EQ(read_imag(ctx, 0), (std::vector<long double>{0, 0.5, -0.5, 0}));
    EXPECT_EQ(run(cov(1), {values(Cls::Int8, {1})}), ST_WRONG_ARG_TYPE);

    // For a 3-by-2 matrix the diagonal is 1 and 4, and their sum is 5.
    ASSERT_EQ(run(core_trace, {dbl({1, 2, 3, 4, 5, 6}, {3, 2})}), 0);
    check(0, Cls::Double, {1, 1}, {5});
    // The diagonal is 1+1i and 2-1i, whose sum 3+0i is expected with no imaginary part stored. The
    // next case's 1+1i and 2+1i keep 2i.
    ASSERT_EQ(run(core_trace, {cplx({1, 0, 0, 2}, {1, 5, 5, -1}, {2, 2})}), 0);
    EXPECT_TRUE(read_imag(ctx, 0).empty()); // imaginary parts summing to 0
    ASSERT_EQ(run(core_trace, {cplx({1, 0, 0, 2}, {1, 5, 5, 1}, {2, 2})}), 0);
    EXPECT_EQ(read_imag(ctx, 0), (std::vector<long double>{2}));
}

TEST_F(ReduceTest, FullStackLeavesTheArgumentsForTheRetry) {
    struct Case {
        const char* what;
        std::function<int(EngineContext*)> body;
        std::vector<Push> args;
    };
    // 64 elements make x large enough that each function needs working or result room beyond the
    // 16 bytes left free.
    Push x = dbl(std::vector<long double>(64, 3), {8, 8});
    const Case cases[] = {
        {"var(x, 0, 1)", stat('v', 3), {x, dbl({0}), dbl({1})}},
        {"median(x)", stat('d', 1), {x}},
        {"any(x, 2)", any_all(0, 2), {x, dbl({2})}},
        {"[m, i] = max(x, [], 1)", min_max(1, 3, 2), {x, empty(), dbl({1})}},
        {"min(x, 2)", min_max(0, 2, 1), {x, dbl({2})}},
        {"[i, j, v] = find(x, 5)", find(2, 3), {x, dbl({5})}},
        {"cov(x)", [](EngineContext* c) { return core_cov(c, 1); }, {x}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset(ctx);
        for (const Push& p : c.args)
            ASSERT_EQ(p(ctx), 0);
        // Take the free room but two units, then bring the arguments back on top.
        int64_t free_bytes;
        void* start;
        data_free_space(ctx, &free_bytes, &start);
        void* filler;
        // The filler block lands above the arguments. Rolling n + 1 entries by n brings the
        // arguments back on top, so the functions see their usual layout with almost no free room.
        ASSERT_EQ(push_block(ctx, free_bytes - 16, 100, &filler), 0);
        int n = int(c.args.size());
        ASSERT_EQ(stack_roll(ctx, n + 1, n), 0);
        StackImage before = stack_image(ctx);
        // Running out of room must return ST_DATA_OVERFLOW and leave the stack exactly as before,
        // with the arguments intact for another attempt.
        EXPECT_EQ(c.body(ctx), ST_DATA_OVERFLOW);
        EXPECT_TRUE(stack_image(ctx) == before);
    }
}
