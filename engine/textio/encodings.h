// Builtins of the engine's library that encode bytes as text and digest
// them: base64encode, base64decode, base32encode, base32decode, md5, sha1
// and hmac.
#pragma once

#include "engine/engine.h"

// One handler for the four codecs, told apart by the selector: 'e'
// base64encode, 'd' base64decode, 'E' base32encode, 'D' base32decode. The
// input is text (one byte per character) or an integer or logical array
// (its bytes); the output is always a character row of one byte per unit,
// 0-by-0 when empty.
int builtin_base64(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// md5 (selector 'm') and sha1 ('s') of text, of the bytes of an integer or
// logical array, or of what remains to be read from a stream descriptor
// given as a number; the named argument type ("hex", "base64", "uint8")
// chooses the result's form.
int builtin_digest(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// hmac(name, key, data): HMAC-MD5 or HMAC-SHA1 of text encoded through the
// output character set or of byte arrays, with the named argument type.
int builtin_hmac(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
