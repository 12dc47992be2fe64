// The lexical rules of VK files.
#include "runtime/vk/vk_lexer.h"

namespace {

// Stops before the line end rather than taking it, so the caller still counts that line, and a
// line comment never swallows the end of its statement.
void skip_to_line_end(VkCursor* c) {
    while (!c->at_end() && !vk_at_line_end(*c))
        ++c->pos;
}

// "/* ... */", counting the line ends inside; an unclosed one runs to the end.
void skip_block_comment(VkCursor* c) {
    c->pos += 2;
    while (!c->at_end()) {
        if (c->peek() == '*' && c->peek(1) == '/') {
            c->pos += 2;
            return;
        }
        if (vk_at_line_end(*c))
            vk_take_line_end(c);
        else
            ++c->pos;
    }
}

// After "...": blanks and an optional line comment, then every line end.
void skip_continuation(VkCursor* c) {
    // Steps past "...". All consecutive line ends are taken, so the statement carries on after any
    // number of empty lines. Blanks on the next line are left to the loop in vk_skip_space.
    c->pos += 3;
    while (c->peek() == ' ' || c->peek() == '\t')
        ++c->pos;
    if (c->peek() == '%' || (c->peek() == '/' && c->peek(1) == '/')) skip_to_line_end(c);
    while (!c->at_end() && vk_at_line_end(*c))
        vk_take_line_end(c);
}

} // namespace

bool vk_is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool vk_is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool vk_is_ident_start(char c) {
    return vk_is_letter(c) || c == '_';
}

bool vk_is_ident_char(char c) {
    return vk_is_ident_start(c) || vk_is_digit(c);
}

bool vk_at_line_end(const VkCursor& c) {
    return !c.at_end() && (c.peek() == '\n' || c.peek() == '\r');
}

void vk_take_line_end(VkCursor* c) {
    // A line end at the `uncounted` position advances the cursor but not the count. For example,
    // with uncounted = 10 and pos = 10 on '\n', line stays the same.
    if (c->pos != c->uncounted) c->line += 1;
    // CR LF is one line end: "a\r\nb" moves pos by 2 and line by 1, while a lone CR or LF moves
    // pos by 1.
    if (c->peek() == '\r' && c->peek(1) == '\n')
        c->pos += 2;
    else
        c->pos += 1;
}

void vk_skip_space(VkCursor* c) {
    while (!c->at_end()) {
        const char ch = c->peek();
        if (ch == ' ' || ch == '\t') {
            ++c->pos;
        } else if (ch == '%' || (ch == '/' && c->peek(1) == '/')) {
            skip_to_line_end(c);
        } else if (ch == '/' && c->peek(1) == '*') {
            skip_block_comment(c);
        } else if (ch == '.' && c->peek(1) == '.' && c->peek(2) == '.') {
            // With a continuation, `title ...` followed by a string on the next line reads as one
            // statement, because the line end after "..." is skipped here.
            skip_continuation(c);
        } else {
            return;
        }
    }
}

// Alternates between skipping space and taking one line end until something else stands at the
// cursor, or the text ends.
void vk_skip_blanks(VkCursor* c) {
    for (;;) {
        vk_skip_space(c);
        if (!vk_at_line_end(*c)) return;
        vk_take_line_end(c);
    }
}

int32_t vk_identifier_length(const VkCursor& c) {
    if (!vk_is_ident_start(c.peek())) return 0;
    int64_t n = 1;
    // peek returns '\0' past the end, which is no identifier character, so the scan stops at the
    // text's length.
    while (vk_is_ident_char(c.peek(n)))
        ++n;
    return int32_t(n);
}
