// The shell's opener behind launchurl: the desktop's handler of the URL's
// scheme (QDesktopServices). The runtime decides which URLs come this far.
#pragma once

#include <cstdint>

// Opens url (UTF-8) with the desktop; true when it was handed on.
bool open_url_on_desktop(const char* url, uintptr_t arg);
// Makes it the process's URL opener (set_url_opener).
void install_url_opener();
