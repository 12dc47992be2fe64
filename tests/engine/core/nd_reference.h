// The storage order of N-d arrays computed the long way, for tests that
// compare the engine's walks against it: within a page the column runs
// fastest, then the row; the pages follow with dimension 3 fastest.
#pragma once

#include <cstdint>
#include <vector>

// The position of 0-based subscripts s in an array of dimensions d (a
// dimension beyond d has extent 1).
inline int64_t naive_position(const std::vector<int64_t>& s, const std::vector<int32_t>& d) {
    auto ext = [&](size_t k) { return k < d.size() ? int64_t(d[k]) : int64_t(1); };
    int64_t page = 0, page_size = 1;
    for (size_t k = 2; k < s.size(); ++k) {
        page += s[k] * page_size;
        page_size *= ext(k);
    }
    return page * ext(0) * ext(1) + s[0] * ext(1) + s[1];
}

// The 0-based subscripts of position e in an array of dimensions d.
inline std::vector<int64_t> naive_subscripts(int64_t e, const std::vector<int32_t>& d) {
    std::vector<int64_t> s(d.size() < 2 ? 2 : d.size(), 0);
    const int64_t cols = d.size() > 1 ? d[1] : 1;
    const int64_t rows = d.empty() ? 1 : d[0];
    s[1] = e % cols;
    e /= cols;
    s[0] = e % rows;
    e /= rows;
    for (size_t k = 2; k < d.size(); ++k) {
        s[k] = e % d[k];
        e /= d[k];
    }
    return s;
}
