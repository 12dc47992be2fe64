// Writes display-list records for tests that read lists: each record is
// [opcode, id, index, n, payload...].
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct ListFixture {
    std::vector<double> data;

    // Appends a record and gives its position.
    int32_t add(int32_t opcode, double id, double index, std::initializer_list<double> payload) {
        return add(opcode, id, index, std::vector<double>(payload));
    }
    int32_t add(int32_t opcode, double id, double index, const std::vector<double>& payload) {
        const int32_t position = static_cast<int32_t>(data.size());
        data.push_back(opcode);
        data.push_back(id);
        data.push_back(index);
        data.push_back(static_cast<double>(payload.size()));
        data.insert(data.end(), payload.begin(), payload.end());
        return position;
    }
    // A line record (1, 2, 4 or 15): the long style (zeros), m, then the
    // arrays one after the other.
    int32_t line(int32_t opcode, double id, double index, std::initializer_list<double> x,
                 std::initializer_list<double> y, std::initializer_list<double> third = {}) {
        std::vector<double> p(8, 0.0);
        p.push_back(static_cast<double>(x.size()));
        p.insert(p.end(), x.begin(), x.end());
        p.insert(p.end(), y.begin(), y.end());
        p.insert(p.end(), third.begin(), third.end());
        return add(opcode, id, index, p);
    }
    int32_t subplot(int32_t k) { return add(77, -1, -1, {static_cast<double>(k)}); }
    int32_t used() const { return static_cast<int32_t>(data.size()); }
};
