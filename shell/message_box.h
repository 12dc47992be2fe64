// The window's messages about the application: a failed command, a
// handler's error with where it happened, a damaged application. Each shows
// in a warning box on the window, titled with the application's name and
// wide enough that a window manager shows that title whole.
#pragma once

#include <QString>

class QFont;
class QWidget;

void show_message_box(QWidget* owner, const QString& title, const QString& text);
// The width a box needs for its title: the title in the font, with room for
// the window manager's icon and buttons beside it.
int width_for_title(const QString& title, const QFont& font);
// A window's caption without the modified mark's placeholder.
QString caption_of(const QWidget* window);
