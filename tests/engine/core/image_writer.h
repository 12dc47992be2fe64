// Streams for the tests of saved engine images: the engine writes the parts
// (image_of, encode_image on its runtime face), which a test may change
// before encoding them, and a test reads them back from a stream.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/image.h"
#include "engine/engine.h"
#include "engine/runtime_face.h"

inline std::string bytes_at(const void* p, int64_t n) {
    return std::string(static_cast<const char*>(p), size_t(n));
}

// A stream over bytes, closed when it goes out of scope.
class ByteStream {
public:
    explicit ByteStream(const std::string& bytes) : file_(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::rewind(file_);
    }
    ~ByteStream() { std::fclose(file_); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    std::FILE* get() const { return file_; }
    long position() const { return std::ftell(file_); }

private:
    std::FILE* file_;
};

inline int load_image(EngineContext* ctx, const std::string& bytes, const char** reason = nullptr) {
    ByteStream s(bytes);
    return load_engine_state(s.get(), ctx, reason);
}
