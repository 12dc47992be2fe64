// The record kinds are saved with applications: each keeps its number, and
// the keyword table lists them once, in kind order.
#include "runtime/block/record_kinds.h"

#include <gtest/gtest.h>

namespace {

// Saved applications store these numbers, so each kind must keep its value; numbers missing here,
// such as 4 and 6, are not checked.
TEST(RecordKinds, NumbersOfTheSavedFormat) {
    struct Case {
        VkRecordKind kind;
        int32_t number;
    };
    const Case cases[] = {
        {kHeaderKind, 1},
        {kTitleKind, 2},
        {kVersionKind, 3},
        {kHelpKind, 5},
        {kUserInterfaceKind, 7},
        {kInitKind, 8},
        {kRestoreKind, 9},
        {kTerminateKind, 11},
        {kInputKind, 12},
        {kOutputKind, 13},
        {kDocOpenKind, 14},
        {kLanguageKind, 16},
        {kRepeatedLanguageKind, 17},
        {kEndLanguageKind, 18},
        {kImportKind, 19},
        {kExportKind, 20},
        {kMakeKind, 21},
        {kPublicHandlerKind, 22},
        {kListEndKind, 23},
        {kMenuKind, 24},
        {kBeginMenuKind, 25},
        {kEndMenuKind, 26},
        {kBeginSubmenuKind, 27},
        {kEndSubmenuKind, 28},
        {kFigureKind, 29},
        {kSeparatorKind, 30},
        {kMouseDownKind, 31},
        {kMouseOverKind, 36},
        {kMouseOutKind, 37},
        {kMouseScrollKind, 38},
        {kDragOutKind, 40},
        {kDrawKind, 41},
        {kWatchKind, 44},
        {kKeydownKind, 45},
        {kIdleKind, 46},
        {kDefineKind, 47},
        {kEmbeddedKind, 48},
        {kSourceKind, 49},
        {kDataKind, 50},
        {kScriptKind, 52},
        {kActiveInitKind, 53},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int32_t(c.kind), c.number);
}

TEST(RecordKinds, EachOnceInKindOrder) {
    // The keyword definitions are expanded so that every VK_KEYWORD and VK_RECORD yields its kind
    // and VK_UI_OPTION yields nothing.
    const int32_t kinds[] = {
#define VK_KEYWORD(name, word, kind, shape, bit) kind,
#define VK_RECORD(name, kind) kind,
#define VK_UI_OPTION(word, set, clear)
#include "runtime/block/vk_keywords.def"
#undef VK_UI_OPTION
#undef VK_RECORD
#undef VK_KEYWORD
    };
    // Strictly increasing kinds show that none appears twice and that the table follows kind
    // order.
    for (size_t k = 1; k < sizeof kinds / sizeof kinds[0]; ++k)
        EXPECT_LT(kinds[k - 1], kinds[k]) << "after kind " << kinds[k - 1];
}

} // namespace
