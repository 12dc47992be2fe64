// Fuzz target of the wiki markup formatter. The first byte chooses the style
// record and the line-end text; the rest is the text (About and Help texts
// come from outside). The buffer starts at twice the source and doubles after
// each "too small" up to 10n + 65536, as the rich-text display grows it; the
// output must end with a NUL inside the second half, the bytes after the
// buffer must stay untouched, and the consistency check (4) never fires.
// With bit 32 of the first byte the text goes through the rich-text display
// (bit 64: with links) into a control that checks every range it is given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/markup/markup.h"
#include "formats/markup/rich_text.h"

namespace {

constexpr int kCanary = 64;

int count_report(int32_t, int32_t, int32_t begin, const char*, int64_t, int64_t, MarkupOutput*,
                 void* data) {
    *(int64_t*)data += begin ? 1 : -1;
    return 0;
}

struct CheckingSink final : MarkupSink {
    int64_t length = -1;
    void set_text(std::u16string_view text) override {
        if (length >= 0) std::abort();
        length = (int64_t)text.size();
    }
    void check(int32_t start, int32_t end) const {
        if (start < 0 || end < start || end > length) std::abort();
    }
    void set_char_format(int32_t start, int32_t end, const MarkupCharFormat&) override {
        check(start, end);
    }
    void set_para_format(int32_t start, int32_t end, const MarkupParaFormat&) override {
        check(start, end);
    }
};

int show_checked(const uint8_t* data, size_t size) {
    CheckingSink sink;
    const int st =
        richedit_show_markup((int64_t)size - 1, &sink, (const char*)data + 1, (data[0] & 64) != 0);
    if ((st == 0) != (sink.length >= 0) || st == 4) std::abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 32) return show_checked(data, size);
    static const MarkupStyle* const kStyles[] = {&kMarkupPlainStyle,   &kMarkupRunsStyle,
                                                 &kMarkupCompactStyle, &kMarkupHtmlStyle,
                                                 &kMarkupRtfStyle,     &kMarkupLatexStyle};
    MarkupStyle style = *kStyles[data[0] % 6];
    int64_t balance = 0;
    if (data[0] & 8) {
        style.block_callback = count_report;
        style.inline_callback = count_report;
        style.callback_data = &balance;
    }
    const char* line_end = data[0] & 16 ? "\r\n" : "\n";
    const char* src = (const char*)data + 1;
    int64_t n = (int64_t)size - 1;
    for (int64_t cap = 2 * n;; cap *= 2) {
        std::vector<char> buf((size_t)cap + kCanary, '\x5A');
        char* out = nullptr;
        int64_t len = -1;
        balance = 0;
        int st = markup_format(&out, line_end, src, n, buf.data(), cap, &style, 0, &len);
        for (int k = 0; k < kCanary; k++)
            if (buf[(size_t)(cap + k)] != '\x5A') std::abort();
        if (st == 0) {
            if (out < buf.data() + cap / 2 || len < 0 || out + len >= buf.data() + cap ||
                out[len] != '\0')
                std::abort();
            if (balance != 0) std::abort(); // every begin has its end
            return 0;
        }
        if (st != 1) std::abort();
        if (cap > 10 * n + 65536) return 0;
        if (cap == 0) cap = 1;
    }
}
