// The explicit stack that walks over nested values use instead of C++
// recursion, so that no depth of nesting can exhaust the machine stack. The
// first frames live in the object; deeper ones move to the heap, freed when
// the walk ends. Frames are plain data (copied bytewise).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/base/status.h"

template <class Frame, int kInline = 32> class WalkStack {
    static_assert(std::is_trivially_copyable_v<Frame>);

public:
    WalkStack() = default;
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;
    ~WalkStack() { std::free(heap_); }

    bool empty() const { return count_ == 0; }
    int64_t size() const { return count_; }
    // The top frame; valid until the next push.
    Frame& top() { return frames()[count_ - 1]; }
    void pop() { --count_; }
    // 0, or ST_OUT_OF_MEMORY when the stack cannot grow.
    int push(const Frame& f) {
        if (count_ == capacity_)
            if (int st = grow()) return st;
        frames()[count_++] = f;
        return 0;
    }

private:
    Frame* frames() { return heap_ ? heap_ : inline_; }
    int grow() {
        int64_t capacity = capacity_ * 2;
        auto* p = static_cast<Frame*>(std::malloc(size_t(capacity) * sizeof(Frame)));
        if (p == nullptr) return ST_OUT_OF_MEMORY;
        std::memcpy(static_cast<void*>(p), frames(), size_t(count_) * sizeof(Frame));
        std::free(heap_);
        heap_ = p;
        capacity_ = capacity;
        return 0;
    }

    Frame inline_[kInline];
    Frame* heap_ = nullptr;
    int64_t count_ = 0;
    int64_t capacity_ = kInline;
};
