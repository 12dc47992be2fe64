// Key files line by line: a group starts at a line "[name]", a key line is
// "key=value"; comments and every line not asked for pass through as they
// were, since mimeapps.list belongs to the user and other programs.
#include "shell/xdg_keyfile.h"

#include <cstddef>

namespace {

// Splits on '\n' only, so a '\r' stays at its line's end. A final newline adds no empty line:
// "a\nb\n" and "a\nb" both give two lines, while "a\n\nb" keeps its empty middle line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Spaces, tabs and carriage returns go at both ends, e.g. " x \r" gives "x"; an all-blank line
// gives "".
std::string trimmed(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// Any bracketed trimmed line counts, even "[]" or one holding '=', and it ends the previous
// group's span.
bool is_group_line(const std::string& line) {
    const std::string t = trimmed(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// Whole trimmed lines are compared, so " [G] \r" matches group "G" but "[ G ]" does not.
bool is_group(const std::string& line, const std::string& group) {
    return is_group_line(line) && trimmed(line) == "[" + group + "]";
}

// The key of a "key=value" line, "" for other lines.
std::string key_of(const std::string& line) {
    // The key ends at the first '='; group lines and '#' comments are excluded even when they hold
    // one. The key is trimmed, so " a = b" gives "a".
    const size_t eq = line.find('=');
    if (eq == std::string::npos || is_group_line(line)) return "";
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') return "";
    return trimmed(line.substr(0, eq));
}

// The lines [first, end) of the first [group], first = 0 when it is absent.
void group_span(const std::vector<std::string>& lines, const std::string& group, size_t* first,
                size_t* end) {
    *first = *end = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (!is_group(lines[k], group)) continue;
        *first = k + 1;
        *end = k + 1;
        // The span runs to the next header of any group or to the end, blank and comment lines
        // included.
        while (*end < lines.size() && !is_group_line(lines[*end]))
            ++*end;
        return;
    }
}

// The value's own escapes: \s, \n, \t, \r and \\.
bool unescape_value(const std::string& value, std::string* out) {
    out->clear();
    for (size_t k = 0; k < value.size(); ++k) {
        if (value[k] != '\\') {
            *out += value[k];
            continue;
        }
        // A trailing backslash, or one before anything but the five handled letters, fails the
        // whole value.
        if (++k == value.size()) return false;
        switch (value[k]) {
        case 's':
            *out += ' ';
            break;
        case 'n':
            *out += '\n';
            break;
        case 't':
            *out += '\t';
            break;
        case 'r':
            *out += '\r';
            break;
        case '\\':
            *out += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

// "%%" becomes '%'; a lone '%' at the end is not allowed.
bool undouble_percents(const std::string& arg, std::string* out) {
    out->clear();
    for (size_t k = 0; k < arg.size(); ++k) {
        *out += arg[k];
        if (arg[k] != '%') continue;
        // Each '%' is copied and a second one right after it skipped: "100%%" gives "100%", "%f"
        // stays "%f", "a%" fails.
        if (k + 1 == arg.size()) return false;
        if (arg[k + 1] == '%') ++k;
    }
    return true;
}

} // namespace

bool keyfile_get(const std::string& text, const std::string& group, const std::string& key,
                 std::string* value) {
    const std::vector<std::string> lines = split_lines(text);
    size_t first, end;
    group_span(lines, group, &first, &end);
    for (size_t k = first; k < end; ++k) {
        // An empty key is never looked up; the first matching line of the group wins.
        if (key_of(lines[k]) != key || key.empty()) continue;
        // After the first '=', a trailing '\r' and leading blanks are dropped, trailing spaces
        // kept and no escapes undone, e.g. "Exec= a b \r" gives "a b ".
        std::string v = lines[k].substr(lines[k].find('=') + 1);
        if (!v.empty() && v.back() == '\r') v.pop_back();
        const size_t begin = v.find_first_not_of(" \t");
        *value = begin == std::string::npos ? "" : v.substr(begin);
        return true;
    }
    return false;
}

std::string keyfile_set(const std::string& text, const std::string& group, const std::string& key,
                        const std::string& value) {
    std::vector<std::string> lines = split_lines(text);
    const std::string line = key + "=" + value;
    size_t first, end;
    group_span(lines, group, &first, &end);
    // A missing group is appended with the key, after a blank separator unless the text is empty
    // or already ends blank.
    if (first == 0) {
        if (!lines.empty() && !trimmed(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + group + "]");
        lines.push_back(line);
    } else {
        size_t k = first;
        while (k < end && key_of(lines[k]) != key)
            ++k;
        if (k < end) {
            lines[k] = line;
        } else {
            // After the group's last line that is not blank.
            size_t at = end;
            // Backs up over trailing blank lines so the key lands before the separator: "[G]",
            // "a=1", "" with end 3 inserts at 2.
            while (at > first && trimmed(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + ptrdiff_t(at), line);
        }
    }
    // Every line gets '\n', so the result ends with a newline even when the input did not.
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

std::string keyfile_remove(const std::string& text, const std::string& group,
                           const std::string& key) {
    std::vector<std::string> lines = split_lines(text);
    size_t first, end;
    group_span(lines, group, &first, &end);
    // Only the first line with the key in the first group goes; other copies stay.
    for (size_t k = first; k < end; ++k)
        if (key_of(lines[k]) == key && !key.empty()) {
            lines.erase(lines.begin() + ptrdiff_t(k));
            break;
        }
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Makes program one quoted argument: the four characters quoting reserves get a backslash, each
// '%' is doubled, then the string escapes double those backslashes again. E.g. a$b% becomes
// "a\$b%%" and is stored as "a\\$b%%"; desktop_exec_split undoes both layers.
std::string desktop_exec_value(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    return desktop_string_value(quoted);
}

std::string desktop_string_value(const std::string& text) {
    // The escapes of every string value, its backslashes first.
    std::string value;
    for (char c : text) {
        // Only backslash, newline, tab and carriage return are escaped; spaces stay literal.
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// String escapes are undone before splitting, and percents halved after it, in every argument,
// quoted or not.
bool desktop_exec_split(const std::string& value, std::vector<std::string>* arguments) {
    arguments->clear();
    std::string text;
    if (!unescape_value(value, &text)) return false;
    std::string arg;
    bool in_arg = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // An argument is pushed only once something began it, so repeated blanks make no empty
        // arguments, but a lone "" gives one.
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_arg) arguments->push_back(arg);
            arg.clear();
            in_arg = false;
            continue;
        }
        in_arg = true;
        // Outside quotes a backslash is kept literally, and a quoted part joins the unquoted text
        // around it into one argument.
        if (c != '"') {
            arg += c;
            continue;
        }
        for (++k;; ++k) {
            if (k == text.size()) return false;
            if (text[k] == '"') break;
            if (text[k] == '\\') {
                if (++k == text.size()) return false;
                const char e = text[k];
                if (e != '"' && e != '`' && e != '$' && e != '\\') return false;
            }
            arg += text[k];
        }
    }
    if (in_arg) arguments->push_back(arg);
    for (std::string& a : *arguments) {
        std::string plain;
        if (!undouble_percents(a, &plain)) return false;
        a = plain;
    }
    return true;
}
