// Mock stream back-ends for the tests of the stream layer and of everything
// that writes through it: each back-end is a table of hook records whose data
// word points at a MockBackend, which owns a set of descriptors, records every
// call it gets and answers as its fields say.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/core/hooks.h"
#include "tests/engine/engine_fixture.h"

struct HookCall {
    std::string backend;
    std::string hook; // "write", "read", "fclose", "iocontrol", "iocbuffering"
    int fd;
    std::string bytes; // written bytes, or the request and value of a control
    int mode;          // buffering mode, read length or control request
};

// What a read returns: a byte, "no data yet", end of file or an error.
struct ReadStep {
    enum Kind { BYTES, NO_DATA, END, FAIL } kind;
    std::string bytes;
};

class MockBackend {
public:
    MockBackend(std::string name, std::set<int> fds, uint8_t write_style, uint8_t read_style,
                std::vector<HookCall>* log)
        : name_(std::move(name)), fds_(std::move(fds)), log_(log) {
        auto rec = [&](const void* fn, const char* hook, uint8_t style) {
            BuiltinRecord r{};
            r.handler = fn;
            r.selector = reinterpret_cast<uintptr_t>(this);
            std::strncpy(r.name, hook, sizeof r.name);
            r.min_in = style;
            return r;
        };
        table_ = {rec(handler_address(write_hook), "+write", write_style),
                  rec(handler_address(read_hook), "+read", read_style),
                  rec(handler_address(fclose_hook), "+fclose", 0),
                  rec(handler_address(iocontrol_hook), "+iocontrol", 0),
                  rec(handler_address(iocbuffering_hook), "+iocbuffering", 0),
                  BuiltinRecord{}};
    }
    MockBackend(const MockBackend&) = delete;
    MockBackend& operator=(const MockBackend&) = delete;

    const BuiltinRecord* table() const { return table_.data(); }
    int status = 0;          // the answer for an owned descriptor
    int64_t control_out = 0; // stored in the value word of a control when nonzero
    std::deque<ReadStep> reads;
    std::string written; // every byte written to an owned descriptor

private:
    static MockBackend* self(uintptr_t data) { return reinterpret_cast<MockBackend*>(data); }
    bool owns(int fd) const { return fd == -1 || fds_.count(fd) != 0; }
    void log(const char* hook, int fd, std::string bytes, int mode) {
        log_->push_back({name_, hook, fd, std::move(bytes), mode});
    }

    static int write_hook(EngineContext*, int fd, const char* bytes, int length, uintptr_t data) {
        MockBackend* b = self(data);
        b->log("write", fd, std::string(bytes, size_t(length)), 0);
        if (!b->owns(fd)) return 302;
        if (b->status == 0) b->written.append(bytes, size_t(length));
        return b->status;
    }
    static int read_hook(EngineContext*, int fd, char* buffer, int length, int* count,
                         uintptr_t data) {
        MockBackend* b = self(data);
        b->log("read", fd, "", length);
        if (!b->owns(fd)) return 302;
        *count = 0;
        if (b->reads.empty()) return 306;
        ReadStep& step = b->reads.front();
        switch (step.kind) {
        case ReadStep::NO_DATA:
            b->reads.pop_front();
            return 0;
        case ReadStep::END:
            return 306; // stays at the end
        case ReadStep::FAIL:
            b->reads.pop_front();
            return 303;
        case ReadStep::BYTES:
            break;
        }
        int n = std::min(length, int(step.bytes.size()));
        std::memcpy(buffer, step.bytes.data(), size_t(n));
        *count = n;
        step.bytes.erase(0, size_t(n));
        if (step.bytes.empty()) b->reads.pop_front();
        return 0;
    }
    static int fclose_hook(EngineContext*, int fd, uintptr_t data) {
        MockBackend* b = self(data);
        b->log("fclose", fd, "", 0);
        return b->owns(fd) ? b->status : 302;
    }
    static int iocontrol_hook(EngineContext*, int fd, int request, int64_t* value, uintptr_t data) {
        MockBackend* b = self(data);
        b->log("iocontrol", fd, std::to_string(*value), request);
        if (!b->owns(fd)) {
            *value = -99; // a back-end that is not the owner must not be seen
            return 302;
        }
        if (b->control_out != 0) *value = b->control_out;
        return b->status;
    }
    static int iocbuffering_hook(EngineContext*, int fd, int mode, uintptr_t data) {
        MockBackend* b = self(data);
        b->log("iocbuffering", fd, "", mode);
        return b->owns(fd) ? b->status : 302;
    }

    std::string name_;
    std::set<int> fds_;
    std::vector<HookCall>* log_;
    std::vector<BuiltinRecord> table_;
};
