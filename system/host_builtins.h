// The host's own builtins beyond the stopwatch: the date and time (clock,
// posixtime), the file dialogs (getfile, putfile), the environment (getenv)
// and the URL opener (launchurl).
#pragma once

#include <string>

#include "engine/engine.h"

// [year month day hour minute seconds] of local time: wall time taken at
// the first call, advanced by a monotonic clock since, split by the
// calendar with the UTC offset of that first call. Changes of the system
// clock are not followed.
int builtin_clock(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// Seconds since 1970-01-01 00:00 UTC.
int builtin_posixtime(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Where clock and posixtime read the time: wall seconds since the epoch,
// monotonic seconds, and the local offset from UTC in seconds at a wall
// time. host_clock_use installs them (null: the system's) and forgets the
// first call.
struct ClockSources {
    double (*wall)();
    double (*monotonic)();
    long (*utc_offset)(double wall);
};
void host_clock_use(const ClockSources* sources);

// value = getenv(name): the process environment's value decoded from UTF-8
// (the name encoded so); '' when the name is not set.
int builtin_getenv(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// [opened] = launchurl(url): hands a URL of a known scheme to the host's
// opener (set_url_opener), a "file:" URL only when it names an existing
// file nobody may execute; false otherwise and without an opener.
int builtin_launchurl(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// path = getfile([title [, types]]) and path = putfile([title [, name]]).
int builtin_getfile(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_putfile(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The dialog filter of MIME types separated by control characters: the
// extensions of the known types as "desc|*.a;*.b|All files|*.*||", or
// empty when none is known.
std::string getfile_filter(const std::string& types);
