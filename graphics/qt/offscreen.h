// Qt without a display, for the programs that only write pictures.
#pragma once

// Selects Qt's offscreen platform and, when the environment names none,
// gives Qt a private runtime folder (/tmp/ozm-app-UID), without which it
// warns on every run. Call before the QGuiApplication starts.
void prepare_offscreen_qt();
