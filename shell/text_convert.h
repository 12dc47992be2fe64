// The window's conversions between the engine's UTF-8 texts and Qt's
// UTF-16 strings. They follow the engine's own codec, so that a text makes
// the round trip unchanged: characters beyond U+FFFF travel as four bytes
// and as surrogate pairs; bytes that start no whole sequence, encoded
// surrogates and surrogates without their pair are dropped, and a NUL ends
// a text.
#pragma once

#include <QString>
#include <string>

// The bytes the UTF-8 form of a string takes, without a terminator.
int utf8_length_of_wide(const QString& text);
// The UTF-8 form of a string; its length also into *length when given.
std::string cstring_to_utf8(const QString& text, int* length = nullptr);
// The string of count UTF-8 bytes, up to the first NUL.
QString utf8_to_cstring(const char* bytes, int count);
// The string of NUL-terminated UTF-8 bytes.
QString utf8_to_cstring(const char* text);
// The longest prefix of count UTF-8 bytes, at most limit, that cuts no
// sequence in two.
int utf8_whole_prefix(const char* bytes, int count, int limit);
