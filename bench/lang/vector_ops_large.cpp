// The plain C++ loop over the same data as vector_ops_large.m: the same
// elements, operations and order of the sums, so it prints the same check.
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    const int n = 10000000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i)
        x[i] = double(i + 1) * 0.001;
    const auto t0 = std::chrono::steady_clock::now();
    double s = 0;
    for (int k = 1; k <= 5; ++k) {
        for (int i = 0; i < n; ++i)
            y[i] = x[i] * x[i] + 2 * x[i] - k;
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += y[i];
        s = s + sum;
    }
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
    std::printf("check %.1f\n", s);
    std::printf("time %.6f\n", t.count());
}
