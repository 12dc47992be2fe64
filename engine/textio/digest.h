// MD5 and SHA-1 through libcrypto's EVP digests, and HMAC (RFC 2104) over
// them. A DigestState owns its libcrypto context for the length of one call
// and frees it when it goes out of scope, on every path. Every operation
// returns 0 or a status: 1000 when libcrypto refuses the digest (a library
// built without it), 8 when it cannot allocate a context.
#pragma once

#include <cstdint>

struct evp_md_st;
struct evp_md_ctx_st;

constexpr int kDigestMaxBytes = 20;

struct DigestState {
    evp_md_ctx_st* md = nullptr;
    uint8_t digest[kDigestMaxBytes] = {}; // set by the final operation

    DigestState() = default;
    DigestState(const DigestState&) = delete;
    DigestState& operator=(const DigestState&) = delete;
    ~DigestState();
};

// A hash as HMAC uses it: its block and digest sizes and its operations.
struct DigestDescriptor {
    int block_size;  // 64 for both
    int digest_size; // 16 for MD5, 20 for SHA-1
    int (*init)(DigestState* s);
    int (*update)(DigestState* s, const uint8_t* bytes, int64_t n);
    int (*finalize)(DigestState* s);
    void (*digest_bytes)(const DigestState* s, uint8_t* out);
};

extern const DigestDescriptor kMd5Digest;
extern const DigestDescriptor kSha1Digest;

// (Re)starts the state on a libcrypto digest; null counts as refused.
int digest_start(DigestState* s, const evp_md_st* md);
int md5_init(DigestState* s);
int sha1_init(DigestState* s);
int digest_update(DigestState* s, const uint8_t* bytes, int64_t n);
int digest_finalize(DigestState* s);
// Copies the finished digest: out holds kDigestMaxBytes, of which the
// first digest_size are the digest.
void digest_copy_bytes(const DigestState* s, uint8_t* out);

// The digest of n bytes.
int digest_of(const DigestDescriptor* d, const uint8_t* bytes, int64_t n, uint8_t* out);

// Starts the hash on one block of key bytes XOR pad, padded with `pad`; the
// key is at most one block long.
int hmac_pad_block(const DigestDescriptor* d, const uint8_t* key, int64_t key_len, uint8_t pad,
                   DigestState* s);
// Finishes the inner hash in s, then hashes its digest under the outer
// block; s then holds the HMAC.
int hmac_finish(const DigestDescriptor* d, const uint8_t* key, int64_t key_len, DigestState* s);
// The HMAC of the data under the key; a key longer than a block is replaced
// by its digest first.
int hmac_of(const DigestDescriptor* d, const uint8_t* key, int64_t key_len, const uint8_t* data,
            int64_t n, uint8_t* out);
