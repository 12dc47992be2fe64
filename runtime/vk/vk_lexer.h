// The lexical rules of VK files: blanks, comments, "..." continuations,
// line ends (LF, CR or CR LF, each one line), identifiers. Every scan is
// bounded by the text's length; nothing needs a terminator.
#pragma once

#include <cstdint>

struct VkCursor {
    const char* text;
    int64_t length;
    int64_t pos;
    int32_t line;
    int64_t uncounted = -1; // a line end that counts no line (a removed line's)

    bool at_end() const { return pos >= length; }
    char peek(int64_t ahead = 0) const { return pos + ahead < length ? text[pos + ahead] : '\0'; }
};

bool vk_is_letter(char c);
bool vk_is_digit(char c);
bool vk_is_ident_start(char c);
bool vk_is_ident_char(char c);

// True at a line end (not consumed).
bool vk_at_line_end(const VkCursor& c);
// Consumes one line end and counts it.
void vk_take_line_end(VkCursor* c);
// Skips spaces, tabs, comments and continuations, but stops at a line end
// (the end of a statement) or the end of the text.
void vk_skip_space(VkCursor* c);
// The same, crossing line ends.
void vk_skip_blanks(VkCursor* c);
// The length of the identifier at the position, 0 when none.
int32_t vk_identifier_length(const VkCursor& c);
