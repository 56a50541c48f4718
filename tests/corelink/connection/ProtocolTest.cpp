/*
 * Checks the version rules and the byte layout of the handshake that a client and the core
 * exchange. Compatibility is asked with the local version first and the remote one second: added
 * rules are tried in order, and the major numbers decide when none matches. The payload test
 * encodes a request and decodes hand-written bytes.
 */
#include "corelink/connection/Protocol.h"

#include <gtest/gtest.h>

using namespace selvane::v2::CoreConnection;

TEST(ProtocolVersion, TheProgramSpeaksThreePointZero)
{
    EXPECT_EQ(getCurrentProtocolVersion(), (ProtocolVersion{3, 0}));
}

TEST(ProtocolCompatibility, WithoutRulesOnlyTheMajorNumbersMatter)
{
    const ProtocolCompatibility rules;
    EXPECT_TRUE(rules.isCompatible({3, 0}, {3, 7}));
    EXPECT_TRUE(rules.isCompatible({3, 9}, {3, 0}));
    EXPECT_FALSE(rules.isCompatible({3, 0}, {4, 0}));
    EXPECT_FALSE(rules.isCompatible({3, 0}, {2, 9}));
}

TEST(ProtocolCompatibility, TheFirstMatchingRuleDecides)
{
    ProtocolCompatibility rules;
    // Remote 2.x with local 3.x: compatible; remote 3.x with local 3.x: not (a made-up break).
    rules.addRule({{{2, 0}, {2, 99}}, {{3, 0}, {3, 0}}, true});
    rules.addRule({{{3, 0}, {3, 0}}, {{3, 0}, {4, 0}}, false});
    rules.addRule({{{3, 0}, {3, 0}}, {{3, 0}, {3, 0}}, true}); // never reached for 3 and 3

    // 3.1 lies outside 3.0 to 3.0, yet the first rule must take it, since majors 3 and 2 alone
    // would give false: matching a range ignores the minor number.
    EXPECT_TRUE(rules.isCompatible({3, 1}, {2, 5}));
    EXPECT_FALSE(rules.isCompatible({3, 0}, {3, 0}));
    EXPECT_FALSE(rules.isCompatible({4, 0}, {3, 2}));
    // No rule holds both: the major numbers decide.
    EXPECT_TRUE(rules.isCompatible({5, 0}, {5, 1}));
    // The first rule holds one way round: local 2 with remote 3 finds no rule, and 2 differs from
    // 3.
    EXPECT_FALSE(rules.isCompatible({2, 0}, {3, 0}));
}

TEST(HandshakePayloads, LayoutsAreLittleEndianAndShortRepliesAreNotRead)
{
    HandshakeRequest request;
    request.version = {0x0102, 0x0304};
    const auto encoded = request.encode();
    const std::uint8_t expected[] = {0x02, 0x01, 0x04, 0x03, 0, 0, 0, 0};
    ASSERT_EQ(encoded.getSize(), sizeof(expected));
    EXPECT_EQ(std::memcmp(encoded.getData(), expected, sizeof(expected)), 0);

    // 0xEE fills the bytes to be skipped: 1, 6 and 7. The status is byte 0, the version starts at
    // byte 2 and the reserved value takes bytes 8 to 11. So 12 bytes are needed, 11 are refused,
    // and the two extra ones are ignored.
    const std::uint8_t reply[14] = {5, 0xEE, 2, 0, 9, 0, 0xEE, 0xEE, 1, 0, 0, 0, 0xAA, 0xBB};
    const auto decoded = HandshakeResponse::decode({reply, sizeof(reply)});
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->status, 5);
    EXPECT_EQ(decoded->version, (ProtocolVersion{2, 9}));
    EXPECT_EQ(decoded->reserved, 1u);
    EXPECT_FALSE(HandshakeResponse::decode({reply, 11}).has_value());
    EXPECT_FALSE(HandshakeRequest::decode({reply, 7}).has_value());
}
