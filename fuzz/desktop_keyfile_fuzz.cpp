// Fuzz target of the key-file reading and writing behind the desktop
// registration, on arbitrary text: an Exec value read from it splits or is
// refused without harm; a key set in it reads back, and can be removed; and
// the text taken as a program's path (up to a NUL) survives quoting into an
// Exec value and splitting again, exactly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/xdg_keyfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string value;
    std::vector<std::string> arguments;
    if (keyfile_get(text, "Desktop Entry", "Exec", &value)) desktop_exec_split(value, &arguments);

    const std::string changed = keyfile_set(text, "Default Applications", "a/b", "v.desktop");
    if (!keyfile_get(changed, "Default Applications", "a/b", &value) || value != "v.desktop")
        std::abort();

    keyfile_remove(changed, "Default Applications", "a/b");

    const std::string program = text.substr(0, text.find('\0'));
    if (!desktop_exec_split(desktop_exec_value(program), &arguments)) std::abort();
    if (arguments != std::vector<std::string>{program}) std::abort();
    return 0;
}
