// interrupt_run [--after S | --open DIR] COMMAND...: runs a program that
// writes "ready" to standard error when the phase to interrupt begins or is
// about to (an endless loop, or the draw handler of a long paint), sends it
// SIGINT S seconds later (1 by default), or with --open as soon as the
// program holds a file of DIR open (a picture being encoded), and checks
// that the run stops ("Execution halted" on standard error) within 0.5 s
// of the signal and that the process ends with status 130. The wait for
// the start is generous, for a loaded machine.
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
        read_until(pipe_fds[0], &err, "\1", after);
    } else {
        const double end = now() + 180;
        while (!holds_file_in(pid, open_dir)) {
            if (now() > end) return fail(pid, err, "no file opened");
            usleep(1000);
        }
    }
    const double sent = now();
    kill(pid, SIGINT);
    if (!read_until(pipe_fds[0], &err, "Execution halted", 30))
        return fail(pid, err, "the run went on 30 s after the signal");
    const double halted = now() - sent;
    // The sanitizers' checks at exit take their own time: the process need
    // only end soon after.
    int status = 0;
    waitpid(pid, &status, 0);
    // What it wrote after the message, to its end.
    read_until(pipe_fds[0], &err, "\1", 5.0);
    std::printf("halted %.0f ms after the signal, ended after %.0f ms\n%s", 1000 * halted,
                1000 * (now() - sent), err.c_str());
    if (halted > 0.5) return fail(pid, err, "the run stopped later than 0.5 s after the signal");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 130) {
        std::fprintf(stderr, "FAIL: the process did not end with status 130 (%d)\n", status);
        return 1;
    }
    return 0;
}
