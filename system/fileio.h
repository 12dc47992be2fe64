// The file back-end "=fileio": fopen and the stream hooks of the files it
// opens, and the "+readlib" hook that finds library sources along the
// search path, in local files or at URLs. Its slots are process-wide: one
// process hosts one engine with files.
#pragma once

#include <string>

#include "engine/engine.h"

// The table, third in the registration order.
extern const BuiltinRecord kFileioLibraryTable[];

// Closes every file left open and forgets the descriptor base, whose
// numbers a new engine reserves afresh. Called when an engine starts.
void fileio_reset();

// fd = fopen(name [, mode]).
int builtin_fopen(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// The open function of a source search: reads the source at path (a URL
// when is_url) into buffer, skipping offset bytes: 0 with *count bytes, 3
// when more than size bytes remain (*count tells how many), 300 when there
// is none.
using SourceOpenFn = int (*)(const char* path, bool is_url, char* buffer, int size, int* count,
                             int offset);

// Tries the candidates for a source `name` (letters, digits and '_' only,
// else 300): first beside `directory` (the path of a file; may be null),
// then along the ';'-separated patterns ("%f" name and extension, "%b"
// name, "%s" the extension with its point, "%%" a percent sign; a pattern
// without them is a folder, the empty one the working folder). 0 when the
// open function accepts one (is_url tells whether it was a URL), else 300.
int expand_search_path(const char* patterns, char separator, const char* name,
                       const char* extension, SourceOpenFn open, const char* directory,
                       char* buffer, int size, int* count, int offset, uint8_t* is_url);

// The open function of this system: local files, and URLs through the URL
// reader.
int readlib_file_or_url(const char* path, bool is_url, char* buffer, int size, int* count,
                        int offset);

// Reads the resource at url (http, https or file) into buffer after skipping
// offset bytes: 0, 3 when data remains beyond size bytes, 300 on failure.
int url_fetch(const char* url, int offset, char* buffer, int size, int* count);
