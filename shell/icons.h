// The window's pictures, drawn here as strokes at whatever size and scale
// they are asked for (HiDPI included): the toolbar's commands and the
// application's own icon. A disabled picture is the same one in pale grey.
#pragma once

#include <QIcon>

// The picture of a toolbar command (Undo, Redo and the five mouse modes),
// a null icon for any other id.
QIcon command_icon(int id);
// The application's icon: a small plot on a white page.
QIcon application_icon();
