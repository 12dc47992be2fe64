// The URL reader of library sources: http, https and file through libcurl,
// with certificates checked and a time limit. A resource larger than the
// buffer is refused (3), never handed on cut.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "system/fileio.h"

namespace {

constexpr long kTimeLimitSeconds = 30;

// Collects the body: the first `skip` bytes are dropped (the offset), the rest copied behind
// `used` until `size`; `overflow` records that the buffer was too small.
struct Sink {
    char* buffer;
    int64_t size;
    int64_t skip;
    int64_t used = 0;
    bool overflow = false;
};

size_t on_data(char* data, size_t one, size_t n, void* arg) {
    auto* s = static_cast<Sink*>(arg);
    int64_t len = int64_t(one * n);
    // Skipping can span chunks: with offset 10 and chunks of 6 then 8 bytes, the first is dropped
    // whole (skip 4 left), the second loses 4 and 4 are copied.
    const int64_t skipped = std::min(s->skip, len);
    s->skip -= skipped;
    data += skipped;
    len -= skipped;
    if (s->used + len > s->size) {
        s->overflow = true;
        return 0; // ends the transfer
    }
    if (len > 0) std::memcpy(s->buffer + s->used, data, size_t(len));
    s->used += len;
    return one * n;
}

} // namespace

int url_fetch(const char* url, int offset, char* buffer, int size, int* count) {
    *count = 0;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return ST_NOT_HERE;
    // Negative offsets and sizes count as 0, and without a buffer the size is 0.
    Sink sink{buffer, buffer ? std::max(size, 0) : 0, std::max(offset, 0)};
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Brisvane OZM");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeLimitSeconds);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode res = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    *count = int(sink.used);
    // Checked before `res`: returning 0 from on_data makes libcurl end with a write error, which
    // would otherwise read as a missing resource.
    if (sink.overflow) return ST_DATA_OVERFLOW;
    return res == CURLE_OK ? 0 : ST_NOT_HERE;
}
