// Printing of compiled records (see vk_record_print.h).
#include "runtime/vk/vk_record_print.h"

#include <cstdio>
#include <cstring>

#include "runtime/block/app_status.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"

namespace {

// What the payload of each kind holds, in order: 'w' a word, 't' a text,
// 'n' a count and that many words, 'h' a handler record, 'N' the header's
// 32-byte name.
const char* payload_shape(int32_t kind) {
    // Each case gives the order in which payload() reads the words; kinds not listed are sorted by
    // the ranges below.
    switch (kind) {
    case kHeaderKind:
        return "wwN";
    case kUserInterfaceKind:
    case kRepeatedLanguageKind:
        return "w";
    case kDocOpenKind:
    case kDocSaveKind:
        return "tth";
    case kEndLanguageKind:
    case kEndMenuKind:
    case kEndSubmenuKind:
    case kSeparatorKind:
        return "";
    case kImportKind:
        return "wwth";
    case kExportKind:
    case kPublicHandlerKind:
    case kMenuKind:
    case kKeydownKind:
        return "th";
    case kWatchKind:
        return "nh";
    case kDefineKind:
        return "tw";
    case kEmbeddedKind:
        return "tt";
    case kSourceKind:
        return "wwwt";
    default:
        // These ranges rely on the numeric order of the kind constants: every kind between the
        // bounds gets the same shape.
        if ((kind >= kMouseDownKind && kind <= kMouseOverKind) ||
            (kind >= kMouseScrollKind && kind <= kDragOutKind))
            return "wh";
        if ((kind >= kInitKind && kind <= kOutputKind) || kind == kMakeKind ||
            kind == kMouseOutKind || (kind >= kDrawKind && kind <= kIdleKind))
            return "h";
        // Any other kind is printed as one text.
        return "t";
    }
}

// Quotes the text and escapes quote, backslash, CR and LF. Other bytes below 0x20 or from 0x7f
// become \xHH, so a two-byte UTF-8 character prints as two escapes.
void quoted(std::string* out, const char* text, int64_t n) {
    *out += " \"";
    for (int64_t k = 0; k < n; ++k) {
        const char c = text[k];
        if (c == '\n')
            *out += "\\n";
        else if (c == '\r')
            *out += "\\r";
        else if (c == '"' || c == '\\')
            *out += std::string("\\") + c;
        else if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(c));
            *out += hex;
        } else
            *out += c;
    }
    *out += '"';
}

void number(std::string* out, int64_t v) {
    *out += ' ';
    *out += std::to_string(v);
}

// Prints the payload words [p, end) by shape; the rest as words.
void payload(std::string* out, const int32_t* w, int32_t p, int32_t end, const char* shape) {
    for (const char* s = shape; *s && p < end; ++s) {
        switch (*s) {
        case 'w':
            number(out, w[p++]);
            break;
        case 'N': {
            // The name fills 32 bytes (8 words) and need not end in a zero byte, so strnlen bounds
            // it at 32.
            const char* name = reinterpret_cast<const char*>(w + p);
            quoted(out, name, int64_t(strnlen(name, 32)));
            p += 8;
            break;
        }
        case 't': {
            const int32_t n = w[p];
            // A text is a length word, then (n + 4) / 4 words: n = 5 takes 2 words, 8 bytes. If
            // the text would run past the record, printing stops and the rest of the record is not
            // shown.
            if (n < 0 || 1 + (int64_t(n) + 4) / 4 > end - p) return;
            quoted(out, reinterpret_cast<const char*>(w + p + 1), n);
            p += 1 + (n + 4) / 4;
            break;
        }
        case 'n': {
            const int32_t n = w[p];
            // Prints the count word itself plus n more words, since k runs from 0 through n; the
            // bound p < end stops a count too large for the record.
            for (int32_t k = 0; k <= n && p < end; ++k)
                number(out, w[p++]);
            break;
        }
        case 'h': {
            if (end - p < 2) return;
            // A handler record starts with two counts; it spans 2 plus both counts words. With 3
            // and 1 it prints 6 numbers, then "fn", and ends the payload; any later words are not
            // printed.
            const int32_t codes = 2 + w[p] + w[p + 1];
            for (int32_t k = 0; k < codes && p < end; ++k)
                number(out, w[p++]);
            *out += " fn";
            return;
        }
        }
    }
    // Words left over once the shape is used up are printed as plain numbers.
    while (p < end)
        number(out, w[p++]);
}

} // namespace

int print_instance_records(InstanceBlockHeader* block, int32_t id, std::string* out) {
    int32_t p;
    // Starts at the instance's header record; an unknown id gives ST_VK_NO_INSTANCE and prints
    // nothing.
    if (find_instance_header(block, id, &p) != 0) return ST_VK_NO_INSTANCE;
    const int32_t* w = record_words(block);
    for (int32_t index = 0; p + 2 <= block->record_fill; ++index) {
        const int32_t len = w[p + 1];
        // Stops at a length below 2, which would never advance, at a record running past the fill,
        // and at the next header, which begins another instance.
        if (len < 2 || len > block->record_fill - p || (index > 0 && w[p] == kHeaderKind)) break;
        *out += std::to_string(index) + " " + std::to_string(w[p]) + " " + std::to_string(len);
        payload(out, w, p + 2, p + len, payload_shape(w[p]));
        *out += '\n';
        p += len;
    }
    return 0;
}
