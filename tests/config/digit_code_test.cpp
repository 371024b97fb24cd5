/*
 * Checks the packing of decimal digits into four-bit groups by toBcd and its inverse fromBcd, in
 * both directions for numbers of up to eight digits and one way for input that has no exact
 * counterpart.
 */
#include "config/digit_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace merix {
namespace {

TEST(DigitCoding, ToAndFromBcd) {
    struct Case {
        uint32_t plain, coded;
    };
    for (const Case& c : std::vector<Case>{{0, 0},
                                           {25, 0x25},
                                           {1234, 0x1234},
                                           {9999, 0x9999},
                                           {65535, 0x65535},
                                           {50000, 0x50000},
                                           {8388607, 0x8388607},
                                           {99999999, 0x99999999}}) {
        EXPECT_EQ(toBcd(c.plain), c.coded) << c.plain;
        EXPECT_EQ(fromBcd(c.coded), c.plain) << std::hex << c.coded;
    }
    // Digits beyond the eighth are dropped rather than shifted out of range.
    EXPECT_EQ(toBcd(4294967295u), 0x94967295u);
}

TEST(DigitCoding, FromBcdTakesGroupsAboveNineAtTheirValue) {
    // A group counts at its place in tens: 0x1A is 1 * 10 + 10 = 20, and eight groups of 15 give
    // 15 * 11111111 = 166666665.
    EXPECT_EQ(fromBcd(0x1A), 20u);
    EXPECT_EQ(fromBcd(0xFF), 165u);
    EXPECT_EQ(fromBcd(0xFFFFFFFF), 166666665u);
}

}  // namespace
}  // namespace merix
