// Style runs and the formatting job: the report callback that records runs,
// the job that grows its output buffer and run table by doubling up to a
// limit, and the UTF-8 decoder whose unit counts agree with the runs'.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/markup/rich_text.h"

namespace {

struct KindEntry {
    const char* marker;
    int32_t kind;
    int32_t extra;
};

// Markers match as whole strings, so "{{{" and "{{", or "|=" and "|", are separate entries.
const KindEntry kKinds[] = {
    {"**", kStyleBold, 0},        {"//", kStyleItalic, 0},    {"__", kStyleUnderline, 0},
    {"^^", kStyleSuperscript, 0}, {",,", kStyleSubscript, 0}, {"##", kStyleMonospace, 0},
    {"[[", kStyleLink, 0},        {"{{", kStyleImage, 0},     {"{{{", kStyleMonospace, 0},
    {"=", kStyleHeading, 0},      {"|", kStyleCell, 0},       {"|=", kStyleCell, kStyleHeaderBold},
    {"*", kStyleBullet, 0},       {"#", kStyleNumbered, 0},   {";", kStyleTerm, kStyleTermBold},
    {";:", kStyleDefinition, 0},  {":", kStyleIndent, 0},
};

// Run positions are 32-bit: the output (at most 10 bytes a source byte and
// 64 KiB) must stay below 2^31.
constexpr int64_t kMaxSource = (INT32_MAX - 65536) / 10;

// Limits both the output buffer and the run table bytes: 1000 source bytes allow 75536.
int64_t size_limit(const MarkupJob* job) {
    return 10 * job->source_len + 65536;
}

// Drops only the recorded and open runs; capacity and chars stay.
void reset_runs(StyleRunTable* table) {
    table->count = 0;
    table->depth = 0;
}

// Replaces the table and loses its runs. callback_data follows the new pointer and is null when
// allocation fails.
bool make_runs(MarkupJob* job, int64_t bytes) {
    std::free(job->runs);
    job->runs = static_cast<StyleRunTable*>(std::malloc((size_t)bytes));
    job->runs_size = job->runs ? bytes : 0;
    job->style.callback_data = job->runs;
    if (!job->runs) return false;
    job->runs->capacity = style_run_capacity(bytes);
    job->runs->chars = job->chars;
    reset_runs(job->runs);
    return true;
}

int32_t position(const StyleRunTable* table, const MarkupOutput* out) {
    return (int32_t)(table->chars ? out->chars : out->len);
}

// The 1 to 4 bytes of a well-formed sequence at text[i], or 0.
int sequence(const unsigned char* text, int64_t i, int64_t n, uint32_t* code) {
    const unsigned char b = text[i];
    // Unlike utf8_at, this takes ASCII as a 1-byte sequence and lets encoded surrogates pass, as
    // cstring_from_utf8 needs.
    int len = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > n) return 0;
    uint32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        if ((text[i + k] & 0xC0) != 0x80) return 0;
        c = c << 6 | (text[i + k] & 0x3F);
    }
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return 0;
    *code = c;
    return len;
}

} // namespace

// An unknown marker gives no run when inline (level below 0) and a paragraph when it is a block.
int32_t markup_style_kind(const char* marker, int32_t level, int32_t* extra) {
    *extra = 0;
    for (const KindEntry& e : kKinds)
        if (std::strcmp(marker, e.marker) == 0) {
            *extra = e.extra;
            return e.kind;
        }
    return level < 0 ? kStyleNone : kStyleParagraph;
}

int markup_run_callback(int32_t level, int32_t, int32_t begin, const char* marker, int64_t offset,
                        int64_t line, MarkupOutput* out, void* data) {
    StyleRunTable* table = static_cast<StyleRunTable*>(data);
    int32_t extra = 0;
    const int32_t kind = markup_style_kind(marker, level, &extra);
    if (kind == kStyleNone) return 0;
    // A marker with an extra kind opens and closes two runs together.
    const int32_t n = extra ? 2 : 1;
    const int32_t at = position(table, out);
    StyleRun* runs = style_runs(table);
    // An end closes the most recently opened runs, the extra one first, and gives them the current
    // position. The end's marker must give the same count as its begin.
    if (!begin) {
        if (table->depth < n) return 4;
        for (int32_t k = 0; k < n; k++)
            runs[table->open[--table->depth]].end = at;
        return 0;
    }
    // A full table returns 5. markup_job_format_runs answers it by growing the table and
    // formatting again.
    if (table->capacity - table->count < n) return 5;
    if (kStyleRunDepth - table->depth < n) return 4; // deeper than the formatter nests
    for (int32_t k = 0; k < n; k++) {
        // Each run starts empty at the current position. The main kind goes in first and the extra
        // one above it.
        runs[table->count] = {at, at, k ? extra : kind, level, (int32_t)offset, (int32_t)line};
        table->open[table->depth++] = table->count++;
    }
    return 0;
}

void markup_job_init(MarkupJob* job, const char* source, int64_t length, const MarkupStyle* style,
                     int32_t size, bool chars) {
    *job = MarkupJob{};
    job->source = source;
    job->source_len = length < 0 ? (int64_t)std::strlen(source) : length;
    // The style is copied, so a job may change its own style fields. A null style gives the plain
    // style.
    job->style = style ? *style : kMarkupPlainStyle;
    job->size = size;
    job->chars = chars ? 1 : 0;
}

int markup_job_format(MarkupJob* job, const char** result, int64_t* length) {
    // A kept result is handed back without formatting again.
    if (job->result) {
        *result = job->result;
        *length = job->result_len;
        return 0;
    }
    if (job->source_len > kMaxSource) return 1;
    if (!job->output) {
        job->output_size = 2 * job->source_len + 1024;
        job->output = static_cast<char*>(std::malloc((size_t)job->output_size));
        if (!job->output) return 1;
    }
    for (;;) {
        // A failed attempt leaves its runs behind, open ones included.
        if (job->runs) reset_runs(job->runs);
        char* out = nullptr;
        int64_t len = 0;
        // Each attempt formats from scratch into the current buffer, and the result points inside
        // that buffer.
        const int st = markup_format(&out, "\n", job->source, job->source_len, job->output,
                                     job->output_size, &job->style, job->size, &len);
        if (st == 0) {
            job->result = *result = out;
            job->result_len = *length = len;
            return 0;
        }
        // Only a full output (1) is retried, with the buffer doubled up to size_limit. Example:
        // 100 source bytes start at 1224 and reach 66536 on the sixth growth.
        if (st != 1 || job->output_size >= size_limit(job)) return st;
        const int64_t next = std::min(2 * job->output_size, size_limit(job));
        job->output_size = next;
        // The old buffer is dropped rather than copied, because the next attempt rewrites
        // everything.
        std::free(job->output);
        job->output = static_cast<char*>(std::malloc((size_t)next));
        if (!job->output) {
            job->output_size = 0;
            return 1;
        }
    }
}

int markup_job_format_runs(MarkupJob* job, const char** result, int64_t* length) {
    if (!job->runs) {
        job->style.block_callback = markup_run_callback;
        job->style.inline_callback = markup_run_callback;
        // 116 bytes are the 92-byte header plus one 24-byte run, so the first table holds 1 +
        // source_len / 24 runs.
        if (job->source_len > kMaxSource || !make_runs(job, job->source_len + 116)) return 5;
    }
    for (;;) {
        const int st = markup_job_format(job, result, length);
        // A full run table (5) grows by doubling up to size_limit. The output buffer is kept for
        // the next attempt.
        if (st != 5 || job->runs_size >= size_limit(job)) return st;
        if (!make_runs(job, std::min(2 * job->runs_size, size_limit(job)))) return 5;
    }
}

StyleRunTable* markup_job_runs(MarkupJob* job) {
    // Without a result the table may still hold a failed attempt's runs, so it is emptied.
    if (job->runs && !job->result) reset_runs(job->runs);
    return job->result ? job->runs : nullptr;
}

// result points into output, so it is cleared along with it. The run table stays.
void markup_job_free_output(MarkupJob* job) {
    std::free(job->output);
    job->output = nullptr;
    job->output_size = 0;
    job->result = nullptr;
    job->result_len = 0;
}

void markup_job_free(MarkupJob* job) {
    markup_job_free_output(job);
    std::free(job->runs);
    job->runs = nullptr;
    job->runs_size = 0;
    // callback_data pointed at the table just freed.
    job->style.callback_data = nullptr;
}

// With out null it only counts units, so a caller can size a buffer and then decode in a second
// call.
int64_t cstring_from_utf8(const char* utf8, int64_t length, char16_t* out) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    const int64_t n = length < 0 ? (int64_t)std::strlen(utf8) : length;
    int64_t units = 0;
    auto put = [&](uint32_t unit) {
        if (out) out[units] = (char16_t)unit;
        units++;
    };
    for (int64_t i = 0; i < n;) {
        uint32_t code = 0;
        const int len = sequence(text, i, n, &code);
        // Only one byte is skipped, so the bytes after a broken lead are decoded, or replaced, on
        // their own.
        if (len == 0) {
            // As many replacement units as the byte alone counts for.
            for (int k = markup_char_units(text[i]); k > 0; k--)
                put(0xFFFD);
            i++;
        } else if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
            i += len;
        } else {
            put(code);
            i += len;
        }
    }
    return units;
}
