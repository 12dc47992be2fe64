// clock and posixtime. clock keeps the wall time of its first call and
// moves on with a monotonic clock, so that a change of the system clock
// does not move it; the calendar still splits the result, so that days,
// months and years roll over as they should.
#include <time.h>

#include <cmath>

#include "engine/builtin.h"
#include "system/host_builtins.h"

namespace {

double system_wall() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    // In units of 100 ns, as the system keeps it.
    return double(t.tv_sec) + double(t.tv_nsec / 100) * 1e-7;
}

double system_monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long system_utc_offset(double wall) {
    const time_t t = time_t(std::floor(wall));
    tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

constexpr ClockSources kSystemClocks{system_wall, system_monotonic, system_utc_offset};

ClockSources g_sources = kSystemClocks;
bool g_started = false;
double g_wall0 = 0;
double g_monotonic0 = 0;
long g_offset0 = 0;

} // namespace

void host_clock_use(const ClockSources* sources) {
    g_sources = sources ? *sources : kSystemClocks;
    g_started = false;
}

int builtin_clock(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin > 0) return ST_TOO_MANY_INPUTS;
    const double now = g_sources.monotonic();
    if (!g_started) {
        g_wall0 = g_sources.wall();
        g_monotonic0 = now;
        g_offset0 = g_sources.utc_offset(g_wall0);
        g_started = true;
    }
    const double local = g_wall0 + (now - g_monotonic0) + double(g_offset0);
    const double days = std::floor(local / 86400);
    double rest = local - days * 86400;
    const time_t midnight = time_t(days * 86400);
    tm date{};
    gmtime_r(&midnight, &date);
    double* row;
    if (int st = push_matrix(ctx, 1, 6, &row, nullptr)) return st;
    row[0] = date.tm_year + 1900;
    row[1] = date.tm_mon + 1;
    row[2] = date.tm_mday;
    row[3] = std::floor(rest / 3600);
    rest -= row[3] * 3600;
    row[4] = std::floor(rest / 60);
    rest -= row[4] * 60;
    row[5] = std::floor(rest * 1000) / 1000; // milliseconds
    return 0;
}

int builtin_posixtime(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin > 0) return ST_TOO_MANY_INPUTS;
    return push_real(ctx, g_sources.wall());
}
