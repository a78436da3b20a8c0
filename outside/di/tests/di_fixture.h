// A model handle for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include "outside/di/zrt45di.h"

namespace ktr::difm::test {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = DifmMapper(kMapperKind, kModelName);
        ASSERT_NE(handle_, 0u);
    }
    void TearDown() override { EXPECT_EQ(DifmUnMapper(kMapperKind, handle_), 1); }

    std::uint64_t handle_ = 0;
};

} // namespace ktr::difm::test
