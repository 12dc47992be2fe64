// interrupt_run COMMAND...: runs a program that writes "ready" to standard
// error when its endless loop begins, sends it SIGINT a second later and
// checks that the run stops ("Execution halted" on standard error) within
// 0.5 s of the signal and that the process ends with status 130. The wait
// for the start is generous, for a loaded machine.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

int fail(pid_t pid, const std::string& err, const char* why) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "FAIL: %s; standard error:\n%s\n", why, err.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return 2;
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string err;
    if (!read_until(pipe_fds[0], &err, "ready", 180)) return fail(pid, err, "no ready line");
    // Well into the loop, past its first passes.
    read_until(pipe_fds[0], &err, "\1", 1.0);
    const double sent = now();
    kill(pid, SIGINT);
    if (!read_until(pipe_fds[0], &err, "Execution halted", 30))
        return fail(pid, err, "the run went on 30 s after the signal");
    const double halted = now() - sent;
    // The sanitizers' checks at exit take their own time: the process need
    // only end soon after.
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("halted %.0f ms after the signal, ended after %.0f ms\n%s", 1000 * halted,
                1000 * (now() - sent), err.c_str());
    if (halted > 0.5) return fail(pid, err, "the run stopped later than 0.5 s after the signal");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 130) {
        std::fprintf(stderr, "FAIL: the process did not end with status 130 (%d)\n", status);
        return 1;
    }
    return 0;
}
