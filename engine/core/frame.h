// Word layout of a call frame on the descriptor stack: 22 header words, one
// slot word per local, and 8 words of name per local for frames that keep
// their names inside. Frames are part of saved images: the layout is fixed.
#pragma once

enum FrameWord : int {
    FRAME_CALLER_KIND = 0,
    FRAME_CALLER_OFFSET = 1,
    FRAME_LINK = 2,
    FRAME_TRY_KIND = 3,
    FRAME_TRY_OFFSET = 4,
    FRAME_TRY_KEEP = 5,
    FRAME_VIA_VALUE = 6,
    FRAME_CALL_PARAM = 9,
    FRAME_METHOD_CLASS = 10,
    FRAME_LOCAL_COUNT = 11,
    FRAME_WANT_OUT = 12,
    FRAME_IN_COUNT = 13,
    FRAME_OUT_COUNT = 14,
    FRAME_INNER_NAMES = 15,
    FRAME_RESUME = 16,
    FRAME_SANDBOXED = 17,
    FRAME_CUR_LINE = 18,
    FRAME_CUR_FUNCTION = 19,
    FRAME_NAMES_AT = 21,
};

constexpr int kFrameHeaderWords = 22;
// FRAME_RESUME: the builtin that posted the call is called again when it
// returns, and also, with kUnwoundCall, when an error unwinds it (guarded).
constexpr int32_t kResumeMark = 1;
constexpr int32_t kResumeGuarded = 2;
constexpr int FRAME_KIND_BASE = 6; // caller kind of the workspace's base frame

// The base frame written by engine_reset: header, 16 slots, 16 names of 32
// bytes, then sixteen empty values.
constexpr int kBaseFrameLocals = 16;
constexpr int kBaseFrameWords = 214;
static_assert(kFrameHeaderWords + 9 * kBaseFrameLocals + 3 * 16 == kBaseFrameWords);
