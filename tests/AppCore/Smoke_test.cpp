/*
 * Checks that the library links and an empty hash prints 0x0.
 */
#include <gtest/gtest.h>
#include "AppCore/Types.h"
TEST(Smoke, Builds) { EXPECT_EQ(THash{}.ToHexStr(), "0x0"); }
