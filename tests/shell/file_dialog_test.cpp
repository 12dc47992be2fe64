/*
 * Checks that qt_file_filter turns pipe-separated pairs into Qt filters: "Description (patterns)"
 * joined by ";;", semicolons in patterns become spaces, and a trailing description with no pattern
 * is dropped.
 */
#include "shell/file_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialog, FiltersOfTheBuiltinsBecomeQtFilters) {
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"", ""},
        {"Text files|*.txt||", "Text files (*.txt)"},
        {"VK files|*.vk;*.vkd|All files|*.*||", "VK files (*.vk *.vkd);;All files (*.*)"},
        // Without the closing pair, and with a description left dangling.
        {"Data|*.csv|Other", "Data (*.csv)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qt_file_filter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

} // namespace
