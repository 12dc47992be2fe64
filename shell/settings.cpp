// Reading and writing the shell's settings.
#include "shell/settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

#include "engine/engine.h"

namespace {

// The organisation part of every profile's name.
constexpr char kOrganisation[] = "Brisvane";
// Hex digits of the stream's hash kept in the key.
constexpr int kKeyDigits = 12;
// Reads the stream 1 MiB at a time, so a large file is never held whole.
constexpr qint64 kHashChunk = 1 << 20;

// Holds the key given to set_profile_key. It stays empty until then, and open_profile uses the
// executable's name alone while it is.
QString& profile_key() {
    static QString key;
    return key;
}

std::unique_ptr<QSettings> profile_named(const QString& name) {
    return std::make_unique<QSettings>(QString::fromLatin1(kOrganisation), name);
}

} // namespace

QString application_key(const QString& exe) {
    QFile file(exe);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4) return QString();
    // The stream's offset is the file's last four bytes (little-endian).
    file.seek(file.size() - 4);
    const QByteArray tail = file.read(4);
    if (tail.size() != 4) return QString();
    const quint32 offset = quint32(uint8_t(tail[0])) | quint32(uint8_t(tail[1])) << 8 |
                           quint32(uint8_t(tail[2])) << 16 | quint32(uint8_t(tail[3])) << 24;
    // Hashes from the offset up to the four trailer bytes. With a file of 1000 bytes and offset
    // 600, 396 bytes are hashed. An offset at or past the trailer gives no key.
    qint64 left = file.size() - 4 - qint64(offset);
    if (left <= 0 || !file.seek(offset)) return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (left > 0) {
        const QByteArray chunk = file.read(std::min(left, kHashChunk));
        // A read that ends early gives no key rather than the hash of part of the stream.
        if (chunk.isEmpty()) return QString();
        hash.addData(chunk);
        left -= chunk.size();
    }
    // Twelve hex digits keep 48 bits of the SHA-256 result.
    return QString::fromLatin1(hash.result().toHex().left(kKeyDigits));
}

void set_profile_key(const QString& key) {
    profile_key() = key;
    if (key.isEmpty()) return;
    auto profile = open_profile();
    // Copies only into a profile with no keys, so a keyed profile that already holds values is
    // never overwritten.
    if (!profile->allKeys().isEmpty()) return;
    auto old = profile_named(QCoreApplication::applicationName());
    for (const QString& name : old->allKeys())
        profile->setValue(name, old->value(name));
}

std::unique_ptr<QSettings> open_profile() {
    const QString& key = profile_key();
    const QString name = QCoreApplication::applicationName();
    return profile_named(key.isEmpty() ? name : name + QLatin1Char('-') + key);
}

std::unique_ptr<QSettings> open_settings() {
    auto settings = open_profile();
    settings->beginGroup(QStringLiteral("1.0"));
    return settings;
}

int32_t settings_int(const QSettings& settings, const QString& key, int32_t fallback) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) return fallback;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Text that is not a number fails toLongLong and gives the fallback. A number wider than 32
    // bits keeps its low word: 4294967297 reads as 1.
    return ok ? int32_t(uint32_t(uint64_t(n))) : fallback;
}

QString settings_text(const QSettings& settings, const QString& key, const QString& fallback) {
    const QVariant value = settings.value(key);
    return value.isValid() ? value.toString() : fallback;
}

int32_t clamp_mem_min(int32_t value) {
    return value < kMemMinFloor ? kMemMinFloor : value > kMemCeiling ? kMemCeiling : value;
}

int32_t clamp_mem_max(int32_t value, int32_t mem_min) {
    // With MemMin 16777216 and MemMax 4194304, the maximum is raised to 16777216.
    if (value < mem_min) return mem_min;
    return value > kMemCeiling ? kMemCeiling : value;
}

char format_type_letter(const QString& text) {
    if (text.isEmpty()) return 'g';
    const char16_t c = text.at(0).unicode();
    // Only the first character counts: "long" gives 'l'. A digit, a sign or a non-ASCII letter
    // gives 'g'.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? char(c) : 'g';
}

char imag_symbol(const QString& text) {
    // Any text that does not start with 'i' gives 'j'.
    return !text.isEmpty() && text.at(0) == QLatin1Char('i') ? 'i' : 'j';
}

Settings read_settings(const QSettings& s) {
    Settings v;
    v.mem_min = clamp_mem_min(settings_int(s, "MemMin", v.mem_min));
    // mem_min is clamped first because the clamp of mem_max depends on it.
    v.mem_max = clamp_mem_max(settings_int(s, "MemMax", v.mem_max), v.mem_min);
    v.code_optimization = settings_int(s, "CodeOptimization", v.code_optimization);
    v.ignore_private = settings_int(s, "IgnorePrivate", v.ignore_private);
    v.limit_mouse_rate = settings_int(s, "LimitMouseRate", v.limit_mouse_rate);
    v.discard_assert = settings_int(s, "DiscardAssert", v.discard_assert);
    v.interactive_highlight = settings_int(s, "InteractiveHilight", v.interactive_highlight);
    v.thick_lines = settings_int(s, "ThickLines", v.thick_lines);
    v.background_colour = uint32_t(settings_int(s, "BkColor", int32_t(v.background_colour)));
    v.possible_error_warnings = uint8_t(settings_int(s, "VKPossibleErrorWarnings", 0));
    v.ask_before_closing = uint8_t(settings_int(s, "AskBeforeClosing", 0));
    v.format_type = format_type_letter(settings_text(s, "FormatType", "g"));
    v.format_imag = imag_symbol(settings_text(s, "FormatImagSymbol", "j"));
    v.format_loose = uint8_t(settings_int(s, "FormatLoose", 0));
    v.format_digits = settings_int(s, "FormatNDigits", 4);
    return v;
}

void write_number_format(QSettings& s, const NumberFormat& format) {
    // Stored as one-character strings, which format_type_letter and imag_symbol read back from
    // their first character.
    s.setValue("FormatType", QString(QChar::fromLatin1(format.letter)));
    s.setValue("FormatNDigits", format.digits);
    s.setValue("FormatImagSymbol", QString(QChar::fromLatin1(format.imag)));
    s.setValue("FormatLoose", int(format.loose));
}
