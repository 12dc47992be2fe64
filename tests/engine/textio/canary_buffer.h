// A text buffer whose bytes past the writer's bound are canaries: a writer
// that passes its bound shows up as a changed canary.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

class CanaryBuffer {
public:
    static constexpr int kCanaries = 32;
    static constexpr char kCanary = char(0xA5);

    // Room for `size` bytes, then the canaries. A prefix fills the start (the
    // text that a caller has already written); writing starts after it.
    explicit CanaryBuffer(int size, const std::string& prefix = "")
        : size_(size), bytes_(size_t(size + kCanaries), kCanary), pos_(int(prefix.size())),
          start_(pos_) {
        std::memcpy(bytes_.data(), prefix.data(), prefix.size());
    }

    char* data() { return bytes_.data(); }
    int size() const { return size_; }
    int* pos() { return &pos_; }

    // The text written since the start.
    std::string written() const {
        return std::string(bytes_.data() + start_, bytes_.data() + pos_);
    }
    std::string all() const { return std::string(bytes_.data(), bytes_.data() + pos_); }

    bool canaries_intact() const {
        for (int i = size_; i < size_ + kCanaries; ++i) {
            if (bytes_[size_t(i)] != kCanary) return false;
        }
        return pos_ <= size_;
    }

private:
    int size_;
    std::string bytes_;
    int pos_;
    int start_;
};
