// The hashes are libcrypto's (EVP interface only), right for inputs of any
// length; this file only names their operations and builds HMAC on them.
#include "engine/textio/digest.h"

#include <openssl/evp.h>

#include "engine/base/status.h"

// Runs on every exit of a function holding a DigestState, releasing the context that digest_start
// created for it.
DigestState::~DigestState() {
    EVP_MD_CTX_free(md);
}

// MD5 has a 64-byte block and a 16-byte digest; both descriptors share update, finalize and copy,
// and differ only in the init that picks the EVP digest.
const DigestDescriptor kMd5Digest = {
    64, 16, md5_init, digest_update, digest_finalize, digest_copy_bytes};
const DigestDescriptor kSha1Digest = {
    64, 20, sha1_init, digest_update, digest_finalize, digest_copy_bytes};

int digest_start(DigestState* s, const evp_md_st* md) {
    // The context is created once and then reused, so hmac_finish restarts the same state for the
    // outer hash without allocating again.
    if (s->md == nullptr && (s->md = EVP_MD_CTX_new()) == nullptr) return ST_OUT_OF_MEMORY;
    if (md == nullptr || EVP_DigestInit_ex2(s->md, md, nullptr) != 1) return ST_NOT_SUPPORTED;
    return 0;
}

int md5_init(DigestState* s) {
    return digest_start(s, EVP_md5());
}

int sha1_init(DigestState* s) {
    return digest_start(s, EVP_sha1());
}

int digest_update(DigestState* s, const uint8_t* bytes, int64_t n) {
    // Zero or negative lengths add nothing and succeed, so empty input yields the digest of no
    // bytes.
    if (n <= 0) return 0;
    return EVP_DigestUpdate(s->md, bytes, size_t(n)) == 1 ? 0 : ST_NOT_SUPPORTED;
}

int digest_finalize(DigestState* s) {
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A digest longer than the 20-byte field counts as refused and leaves s->digest untouched.
    if (EVP_DigestFinal_ex(s->md, out, &length) != 1 || length > sizeof s->digest)
        return ST_NOT_SUPPORTED;
    for (unsigned int i = 0; i < length; ++i)
        s->digest[i] = out[i];
    return 0;
}

void digest_copy_bytes(const DigestState* s, uint8_t* out) {
    // Always copies 20 bytes; after an MD5 digest the last 4 are still the zeros from the state's
    // initialiser.
    for (int i = 0; i < kDigestMaxBytes; ++i)
        out[i] = s->digest[i];
}

int digest_of(const DigestDescriptor* d, const uint8_t* bytes, int64_t n, uint8_t* out) {
    // A local state, so its context is freed on each of the early returns below.
    DigestState s;
    if (int st = d->init(&s)) return st;
    if (int st = d->update(&s, bytes, n)) return st;
    if (int st = d->finalize(&s)) return st;
    d->digest_bytes(&s, out);
    return 0;
}

int hmac_pad_block(const DigestDescriptor* d, const uint8_t* key, int64_t key_len, uint8_t pad,
                   DigestState* s) {
    uint8_t block[64];
    for (int i = 0; i < d->block_size; ++i)
        block[i] = uint8_t((i < key_len ? key[i] : 0) ^ pad);
    if (int st = d->init(s)) return st;
    return d->update(s, block, d->block_size);
}

int hmac_finish(const DigestDescriptor* d, const uint8_t* key, int64_t key_len, DigestState* s) {
    if (int st = d->finalize(s)) return st;
    uint8_t inner[kDigestMaxBytes];
    d->digest_bytes(s, inner);
    // The inner digest was copied into inner first, because the outer hash (key XOR 0x5c, then
    // inner) restarts and refinalises the same state.
    if (int st = hmac_pad_block(d, key, key_len, 0x5c, s)) return st;
    if (int st = d->update(s, inner, d->digest_size)) return st;
    return d->finalize(s);
}

int hmac_of(const DigestDescriptor* d, const uint8_t* key, int64_t key_len, const uint8_t* data,
            int64_t n, uint8_t* out) {
    uint8_t short_key[kDigestMaxBytes];
    // A 100-byte key exceeds the 64-byte block and is replaced by its 16- or 20-byte digest; a key
    // of exactly 64 bytes is used as it stands.
    if (key_len > d->block_size) {
        if (int st = digest_of(d, key, key_len, short_key)) return st;
        key = short_key;
        key_len = d->digest_size;
    }
    DigestState s;
    if (int st = hmac_pad_block(d, key, key_len, 0x36, &s)) return st;
    if (int st = d->update(&s, data, n)) return st;
    if (int st = hmac_finish(d, key, key_len, &s)) return st;
    d->digest_bytes(&s, out);
    return 0;
}
