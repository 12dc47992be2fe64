// The window's file dialogs behind getfile and putfile.
#pragma once

#include <QString>

// A filter of the builtins ("desc|*.a;*.b|All files|*.*||") as Qt's
// ("desc (*.a *.b);;All files (*.*)"); empty for none.
QString qt_file_filter(const QString& filter);

// Installs the dialogs for the builtins, parented to the active window.
void install_file_dialogs();
