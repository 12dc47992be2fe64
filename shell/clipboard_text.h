// Text on the clipboard for the application's Copy As and Paste As items:
// the engine's UTF-8 goes there as Unicode text, line ends as they are.
#pragma once

#include <cstdint>
#include <string>

// Puts length bytes of UTF-8 text on the clipboard: false when nothing was
// put (no clipboard, or it does not hold the text afterwards).
bool put_text_on_clipboard(int length, const char* text);
// The clipboard's text as UTF-8, up to its first NUL: false when it holds
// no text.
bool clipboard_text(std::string* text);
// The hash the application's menu states are cached under: each byte, as a
// signed byte widened to 32 bits, XORed into the hash rotated left by one.
uint32_t clipboard_hash(const std::string& text);
