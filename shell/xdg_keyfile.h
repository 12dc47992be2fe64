// The freedesktop key files the file-type registration writes and reads
// back (desktop entries, mimeapps.list), as plain bytes, so that they read
// and test without Qt: one key of a group, one key set or removed with the
// rest of the file kept, and the Exec key's quoting both ways.
#pragma once

#include <string>
#include <vector>

// The raw value of key in the first [group] of text, spaces around '='
// ignored; false when the group or the key is not there.
bool keyfile_get(const std::string& text, const std::string& group, const std::string& key,
                 std::string* value);

// text with key=value in the first [group]: its line replaced, else added
// at the group's end, else the group added at the end. Every other line
// stays as it was.
std::string keyfile_set(const std::string& text, const std::string& group, const std::string& key,
                        const std::string& value);

// text without the key's line in the first [group]; every other line
// stays as it was.
std::string keyfile_remove(const std::string& text, const std::string& group,
                           const std::string& key);

// The value of an Exec key that runs program, given no file: the program
// quoted and escaped by the Desktop Entry rules (inside the quotes '"',
// '`', '$' and '\' after a '\', every '%' doubled, then the value's own
// escapes).
std::string desktop_exec_value(const std::string& program);
// A string value: a backslash, a line feed, a tab and a carriage return
// escaped.
std::string desktop_string_value(const std::string& text);

// The arguments of an Exec value, the value's escapes and the quoting
// undone and "%%" made '%' (field codes such as "%f" stay as they are);
// false for a value those rules do not allow.
bool desktop_exec_split(const std::string& value, std::vector<std::string>* arguments);
