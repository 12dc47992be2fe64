// interrupt_run [--after S | --open DIR] COMMAND...: runs a program that
// writes "ready" to standard error when the phase to interrupt begins or is
// about to (an endless loop, or the draw handler of a long paint), sends it
// SIGINT once its main thread has used S seconds of processor time since
// (1 by default), or with --open as soon as the program holds a file of DIR
// open (a picture being encoded), and checks that the run stops ("Execution
// halted" on standard error) within 0.5 s of its main thread's time after
// the signal, and that the process ends with status 130. The program's own
// time, unlike the wall clock, is not stretched by a loaded machine, so the
// signal lands at the same point of the phase and the stop is measured
// alike; threads that paint beside the main one do not count. The phase
// must still run when the signal goes: a program that ended before fails.
// The waits for the start and for the stop are generous.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Reads standard error of the child until `what` appears or `seconds` pass.
bool read_until(int fd, std::string* err, const char* what, double seconds) {
    const double end = now() + seconds;
    while (err->find(what) == std::string::npos) {
        const double left = end - now();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left * 1000) + 1) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        err->append(chunk, size_t(n));
    }
    return true;
}

// Whether the process holds a file under `dir` open.
bool holds_file_in(pid_t pid, const std::string& dir) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fds.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (const dirent* e = readdir(d)) {
        char target[4096];
        const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        if (std::strncmp(target, dir.c_str(), dir.size()) == 0 && target[dir.size()] == '/')
            found = true;
    }
    closedir(d);
    return found;
}

// The processor time the main thread of the process has used so far, in
// seconds.
double cpu_seconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", int(pid), int(pid));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return -1;
    char line[4096];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // The fields after the name, which may hold spaces, in parentheses:
    // user and system time are the 12th and 13th of them.
    const char* p = std::strrchr(line, ')');
    if (p == nullptr) return -1;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2)
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

int fail(pid_t pid, const std::string& err, const char* why) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "FAIL: %s; standard error:\n%s\n", why, err.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    double after = 1.0;
    std::string open_dir;
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        if (std::strcmp(argv[first], "--after") == 0)
            after = std::atof(argv[first + 1]);
        else if (std::strcmp(argv[first], "--open") == 0)
            open_dir = argv[first + 1];
        else
            return 2;
    }
    if (first >= argc) return 2;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return 2;
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execv(argv[first], argv + first);
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string err;
    if (open_dir.empty() && !read_until(pipe_fds[0], &err, "ready", 180))
        return fail(pid, err, "no ready line");
    if (open_dir.empty()) {
        // Well into the phase, past its first passes.
        const double start = cpu_seconds(pid), end = now() + 180;
        while (cpu_seconds(pid) < start + after) {
            if (waitpid(pid, nullptr, WNOHANG) != 0)
                return fail(pid, err,
                            "the program ended before the signal: the phase was too short");
            if (now() > end) return fail(pid, err, "the phase did not run on for 180 s");
            read_until(pipe_fds[0], &err, "\1", 0.01);
        }
    } else {
        const double end = now() + 180;
        while (!holds_file_in(pid, open_dir)) {
            if (now() > end) return fail(pid, err, "no file opened");
            usleep(1000);
        }
    }
    if (waitpid(pid, nullptr, WNOHANG) != 0)
        return fail(pid, err, "the program ended before the signal: the phase was too short");
    const double sent = now();
    const double cpu_sent = cpu_seconds(pid);
    kill(pid, SIGINT);
    if (!read_until(pipe_fds[0], &err, "Execution halted", 120))
        return fail(pid, err, "the run went on 120 s after the signal");
    const double halted = cpu_seconds(pid) - cpu_sent;
    // The sanitizers' checks at exit take their own time: the process need
    // only end soon after.
    int status = 0;
    waitpid(pid, &status, 0);
    // What it wrote after the message, to its end.
    read_until(pipe_fds[0], &err, "\1", 5.0);
    std::printf(
        "halted after %.0f ms of its main thread's time since the signal, ended after %.0f ms\n%s",
        1000 * halted, 1000 * (now() - sent), err.c_str());
    if (cpu_sent < 0 || halted < 0) return fail(pid, err, "no processor time in /proc");
    if (halted > 0.5) return fail(pid, err, "the run stopped later than 0.5 s after the signal");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 130) {
        std::fprintf(stderr, "FAIL: the process did not end with status 130 (%d)\n", status);
        return 1;
    }
    return 0;
}
