// An engine for the tests of the statement compiler and the block
// generator: the system's tables registered (the error messages) and the
// language's extensions on, as the host sets them.
#pragma once

#include <gtest/gtest.h>

#include "system/libraries.h"
#include "tests/engine/engine_fixture.h"

class CompilerUnitTest : public ::testing::Test {
protected:
    TestEngine engine_{1 << 20};
    EngineContext* ctx_ = nullptr;

    void SetUp() override {
        ASSERT_EQ(engine_.status(), 0);
        ctx_ = engine_.ctx();
        // Without the lapack group: the operators compile to the core's
        // instructions.
        ASSERT_EQ(register_system_libraries_without_lapack(ctx_, nullptr, 0), 0);
        ctx_->lang_extensions = 1;
    }
};
