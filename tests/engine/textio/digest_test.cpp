// md5 and sha1 of a stream: a mock back-end delivers the bytes in chunks of
// various sizes, with pauses, and the digest must equal the one of the same
// bytes in memory; a break request ends the read with 501. Also the hashes'
// refusal, which must never come out as a digest.
#include <string>

#include "engine/textio/digest.h"
#include "engine/textio/encodings.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

constexpr int kFd = 1500;

std::string hex_of(const uint8_t* bytes, int n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

std::string expected_hex(const DigestDescriptor* d, const std::string& data) {
    uint8_t out[kDigestMaxBytes];
    EXPECT_EQ(
        digest_of(d, reinterpret_cast<const uint8_t*>(data.data()), int64_t(data.size()), out), 0);
    return hex_of(out, d->digest_size);
}

class StreamDigest : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltinRecord* tables[] = {files_.table()};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 1), 0);
    }
    EngineContext* ctx() { return engine_.ctx(); }

    // Runs md5 ('m') or sha1 ('s') on the descriptor; the result's text.
    int run(uintptr_t selector, std::string* text) {
        EXPECT_EQ(push_real(ctx(), kFd), 0);
        const int st = builtin_digest(ctx(), 1, 1, selector);
        if (st == 0) {
            char buffer[64];
            int32_t n = 0;
            EXPECT_EQ(arg_get_string8_copy(ctx(), 0, buffer, int32_t(sizeof buffer), &n), 0);
            text->assign(buffer, size_t(n));
        }
        return st;
    }

    TestEngine engine_{1 << 18};
    std::vector<HookCall> log_;
    MockBackend files_{"files", {kFd}, 1, 1, &log_};
};

TEST_F(StreamDigest, ChunksOfAnySizeGiveTheDigestOfTheWholeInput) {
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data.push_back(char(i * 7 + 3));
    for (size_t chunk : {1, 63, 64, 65, 1000}) {
        for (uintptr_t selector : {'m', 's'}) {
            for (size_t at = 0; at < data.size(); at += chunk)
                files_.reads.push_back({ReadStep::BYTES, data.substr(at, chunk)});
            files_.reads.push_back({ReadStep::END, ""});
            log_.clear();
            std::string got;
            ASSERT_EQ(run(selector, &got), 0) << chunk;
            EXPECT_EQ(got, expected_hex(selector == 's' ? &kSha1Digest : &kMd5Digest, data))
                << "chunks of " << chunk;
            ASSERT_FALSE(log_.empty());
            EXPECT_EQ(log_[0].hook, "iocontrol"); // the notice before a binary read
            EXPECT_EQ(log_[0].mode, IOC_BEFORE_BINARY_READ);
            pop_top(ctx());
            files_.reads.clear();
        }
    }
}

TEST_F(StreamDigest, APauseWithoutDataWaitsInsteadOfStartingAgain) {
    files_.reads = {{ReadStep::BYTES, "abc"},
                    {ReadStep::NO_DATA, ""},
                    {ReadStep::BYTES, "def"},
                    {ReadStep::END, ""}};
    std::string got;
    ASSERT_EQ(run('m', &got), 0);
    EXPECT_EQ(got, expected_hex(&kMd5Digest, "abcdef"));
}

TEST_F(StreamDigest, AnEmptyStreamAndAFailingOne) {
    std::string got;
    files_.reads = {{ReadStep::END, ""}};
    ASSERT_EQ(run('s', &got), 0);
    EXPECT_EQ(got, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    pop_top(ctx());
    files_.reads = {{ReadStep::BYTES, "abc"}, {ReadStep::FAIL, ""}};
    EXPECT_EQ(run('m', &got), 303);
}

int break_now(uintptr_t) {
    return 1;
}

TEST_F(StreamDigest, ABreakRequestHaltsTheRead) {
    files_.reads = {{ReadStep::BYTES, "abc"}, {ReadStep::BYTES, "def"}, {ReadStep::END, ""}};
    ctx()->break_fn = break_now;
    std::string got;
    EXPECT_EQ(run('m', &got), ST_HALTED);
    ctx()->break_fn = nullptr;
    EXPECT_EQ(files_.reads.size(), 2u) << "one chunk read, then the poll";
}

TEST(Digest, ARefusedHashGivesAnErrorAndNoDigest) {
    DigestDescriptor refused = kMd5Digest;
    refused.init = [](DigestState* s) { return digest_start(s, nullptr); };
    uint8_t out[kDigestMaxBytes] = {};
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(digest_of(&refused, data, 3, out), ST_NOT_SUPPORTED);
    EXPECT_EQ(hmac_of(&refused, data, 3, data, 3, out), ST_NOT_SUPPORTED);
    // A long key is hashed first: the refusal comes from there.
    const std::string key(100, 'k');
    EXPECT_EQ(hmac_of(&refused, reinterpret_cast<const uint8_t*>(key.data()), 100, data, 3, out),
              ST_NOT_SUPPORTED);
}

} // namespace
