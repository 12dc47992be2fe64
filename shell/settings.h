// The shell's settings: one QSettings profile per application (organisation
// "Brisvane", the executable's name and its application's key), section
// "1.0".
// Integers are kept as the 32-bit words they always were: a stored number
// is wrapped to int32 before it is clamped, so 3000000000 reads as a
// negative size and falls back to the smallest block.
#pragma once

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>

struct NumberFormat;

// The values read at start-up, converted.
struct Settings {
    int32_t mem_min = 8388608;
    int32_t mem_max = 134217728;
    int32_t code_optimization = 1;
    int32_t ignore_private = 0;
    int32_t limit_mouse_rate = 1;
    int32_t discard_assert = 0;
    int32_t interactive_highlight = 1;
    int32_t thick_lines = 0;
    uint32_t background_colour = 0xE5E5E5; // 0x00BBGGRR
    uint8_t possible_error_warnings = 0;
    uint8_t ask_before_closing = 0;
    char format_type = 'g';
    char format_imag = 'j';
    uint8_t format_loose = 0;
    int32_t format_digits = 4;
};

constexpr int32_t kMemMinFloor = 8388608;
constexpr int32_t kMemCeiling = 0x7FF00000;

// The key of the application appended to an executable: a hash of its
// stream, so that two applications never share settings or a desktop
// entry, whatever their file names, and one keeps them when it moves;
// empty when the file holds no application.
QString application_key(const QString& exe);
// The profile of the application with that key from now on ("Brisvane",
// the executable's name, a dash and the key; the executable's name alone
// without a key). A new profile starts as a copy of the one the executable's
// name alone kept, when there is one.
void set_profile_key(const QString& key);
// The profile, and the same with its group "1.0" open.
std::unique_ptr<QSettings> open_profile();
std::unique_ptr<QSettings> open_settings();

// An integer value as a 32-bit word: missing or not a number gives
// `fallback`.
int32_t settings_int(const QSettings& settings, const QString& key, int32_t fallback);
QString settings_text(const QSettings& settings, const QString& key, const QString& fallback);

// The conversions of the values read.
int32_t clamp_mem_min(int32_t value);
int32_t clamp_mem_max(int32_t value, int32_t mem_min);
char format_type_letter(const QString& text);
char imag_symbol(const QString& text);

Settings read_settings(const QSettings& settings);
// The engine's number format, kept for the next start.
void write_number_format(QSettings& settings, const NumberFormat& format);
