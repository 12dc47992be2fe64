// Times the file functions of the language beside the C++ and POSIX calls
// that do the same job in the same run, and prints their ratios: fgetl over
// 10^6 lines against std::getline, and fread of 100 MB with an open count
// against read(). The files are made in a temporary folder and removed.
//
// Usage: files_bench [runs]   (default 3; the median of the runs counts)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/host.h"

namespace {

constexpr int kLines = 1000000;
constexpr size_t kBytes = size_t(100) << 20;

double seconds_of(const std::function<void()>& job) {
    const auto t0 = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(int runs, const std::function<void()>& job) {
    std::vector<double> t;
    for (int k = 0; k < runs; ++k)
        t.push_back(seconds_of(job));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void run_ozm(ConsoleHost& host, const std::string& text) {
    if (host.run_text(text.data(), text.size()) != 0) {
        std::fprintf(stderr, "the program failed: %s\n", text.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char folder[] = "/tmp/ozm_files_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string lines_path = std::string(folder) + "/lines.txt";
    const std::string data_path = std::string(folder) + "/data.bin";
    {
        std::ofstream out(lines_path);
        for (int k = 0; k < kLines; ++k)
            out << "line " << k << " of the benchmark text\n";
        std::ofstream data(data_path, std::ios::binary);
        std::string chunk(size_t(1) << 20, 'x');
        for (size_t k = 0; k < kBytes / chunk.size(); ++k)
            data << chunk;
    }
    ConsoleHost host(4);
    if (!host.ok()) return 1;

    const double getline_s = median(runs, [&] {
        std::ifstream in(lines_path);
        std::string line;
        size_t total = 0;
        while (std::getline(in, line))
            total += line.size();
        if (total == 0) std::exit(1);
    });
    const std::string fgetl_text = "fd = fopen('" + lines_path +
                                   "'); for k = 1:" + std::to_string(kLines) +
                                   "; l = fgetl(fd); end; fclose(fd);";
    const double fgetl_s = median(runs, [&] { run_ozm(host, fgetl_text); });

    std::vector<char> buffer(kBytes);
    const double read_s = median(runs, [&] {
        const int fd = ::open(data_path.c_str(), O_RDONLY);
        size_t got = 0;
        ssize_t k;
        while (got < kBytes && (k = ::read(fd, buffer.data() + got, kBytes - got)) > 0)
            got += size_t(k);
        ::close(fd);
        if (got != kBytes) std::exit(1);
    });
    const std::string fread_text =
        "fd = fopen('" + data_path + "'); d = fread(fd, Inf, '*uint8'); fclose(fd); clear d;";
    run_ozm(host, fread_text); // the block grows once, before the timed runs
    const double fread_s = median(runs, [&] { run_ozm(host, fread_text); });

    std::printf("fgetl, %d lines:   %8.3f s   std::getline %8.3f s   ratio %6.2f\n", kLines,
                fgetl_s, getline_s, fgetl_s / getline_s);
    std::printf("fread, 100 MB:      %8.3f s   read()       %8.3f s   ratio %6.2f\n", fread_s,
                read_s, fread_s / read_s);
    std::remove(lines_path.c_str());
    std::remove(data_path.c_str());
    rmdir(folder);
    return 0;
}
