/*
 * Fixes the stored form of each C++ value type and what comes back when the stored var is missing,
 * malformed or out of range. storedAfterSetting writes through the reader and returns the raw var,
 * while readBack plants a raw var and reads it through the reader, so the two directions are
 * tested apart. Each uses a new bare tree, so nothing carries over between calls. Reads fall back
 * in three ways: to a given default, to the type's own default, or, with tryGetProperty, to an
 * empty optional.
 */
#include "TestTrees.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Shaped like the program's position and rotation types.
struct Position
{
    Position() = default;
    Position(float xToUse, float yToUse, float zToUse)
        : x(xToUse)
        , y(yToUse)
        , z(zToUse)
    {
    }
    float x = 0, y = 0, z = 0;
};

// Unlike Position, the default is not all zeros: w is 1, the rotation that turns nothing. Tests
// for unreadable texts rely on that to tell a default from parsed zeros.
struct Rotation
{
    Rotation() = default;
    Rotation(float wToUse, float xToUse, float yToUse, float zToUse)
        : w(wToUse)
        , x(xToUse)
        , y(yToUse)
        , z(zToUse)
    {
    }
    float w = 1, x = 0, y = 0, z = 0;
};

const juce::Identifier prop{"prop"};

/** A reader over a bare tree, to write and read one property in every form. */
vt::Reader<vt::NoDtoSupport> bareReader()
{
    // Built straight from the type identifier, not with createTree, so it has no version and no
    // defaults and prop is missing until a test sets it.
    return vt::Reader<vt::NoDtoSupport>(juce::ValueTree(testTypes::PART));
}

// Returns the var as it lies in the tree, before any reading conversion, so that tests can check
// its kind as well as its value.
juce::var storedAfterSetting(const auto& value)
{
    auto reader = bareReader();
    reader.setProperty(prop, value, nullptr);
    return reader.getValueTree().getProperty(prop);
}

template <typename T>
T readBack(const juce::var& stored)
{
    // Writes to the tree itself and so bypasses the reader's checks on writing. That is how values
    // the setter would refuse can be put in place.
    auto reader = bareReader();
    reader.getValueTree().setProperty(prop, stored, nullptr);
    return reader.getProperty<T>(prop);
}

void expectPosition(const Position& p, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

} // namespace

TEST(ValueForms, PlainValuesKeepTheirVarKindsAndFloatsBecomeDoublesOfTheSameValue)
{
    EXPECT_TRUE(storedAfterSetting(true).isBool());
    EXPECT_TRUE(storedAfterSetting(7).isInt());
    EXPECT_TRUE(storedAfterSetting(juce::String("a")).isString());
    // A char pointer converts to bool implicitly in C++, so this makes sure that a literal is
    // stored as text and not as true.
    EXPECT_TRUE(storedAfterSetting("a").isString());

    const auto storedFloat = storedAfterSetting(0.1f);
    ASSERT_TRUE(storedFloat.isDouble());
    // The float is widened exactly: the stored double is about 0.10000000149, not 0.1. Reading it
    // back as a float therefore gives the same bits.
    EXPECT_EQ(static_cast<double>(storedFloat), static_cast<double>(0.1f));
    EXPECT_EQ(readBack<float>(storedFloat), 0.1f);
    EXPECT_EQ(readBack<double>(storedAfterSetting(2.5)), 2.5);
    EXPECT_EQ(readBack<std::string>(storedAfterSetting(std::string("Straße"))), "Straße");
    EXPECT_EQ(readBack<int>(juce::var("42 apples")), 42) << "JUCE's leading-number conversion";
}

TEST(ValueForms, MissingPropertiesReadAsDefaultsOrTheGivenDefault)
{
    auto reader = bareReader();
    EXPECT_EQ(reader.getProperty<int>(prop), 0);
    EXPECT_EQ(reader.getProperty<float>(prop), 0.0f);
    EXPECT_FALSE(reader.getProperty<bool>(prop));
    EXPECT_EQ(reader.getProperty<juce::String>(prop), "");
    EXPECT_TRUE(reader.getProperty<bool>(prop, true));
    // The free function takes a bare tree and follows the same rule as the reader: the default is
    // used because prop is missing.
    EXPECT_EQ(vt::getPropertyAs<float>(reader.getValueTree(), prop, 1.5f), 1.5f);

    reader.setProperty(prop, 2.0f, nullptr);
    EXPECT_EQ(vt::getPropertyAs<float>(reader.getValueTree(), prop, 1.5f), 2.0f);
    reader.setProperty(prop, false, nullptr);
    EXPECT_FALSE(reader.getProperty<bool>(prop, true)) << "a present property is read, not defaulted";
}

TEST(ValueForms, UuidIsStoredAsLowerCaseHexAndOptionalUuidAsVoidWhenEmpty)
{
    // The mixed case is deliberate: the text parses either way, and the stored form must come out
    // in lower case throughout.
    const juce::Uuid uuid("0123456789ABCDEF0123456789abcdef");
    const auto stored = storedAfterSetting(uuid);
    EXPECT_EQ(stored, juce::var("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(readBack<juce::Uuid>(stored), uuid);
    EXPECT_EQ(vt::toUuid(stored), uuid);

    auto reader = bareReader();
    reader.setProperty(prop, std::optional<juce::Uuid>(uuid), nullptr);
    EXPECT_EQ(reader.getProperty<std::optional<juce::Uuid>>(prop), uuid);
    // Setting an empty optional does not remove the property. It stays present with a void var, so
    // hasProperty cannot be used to ask whether there is a uuid.
    reader.setProperty(prop, std::optional<juce::Uuid>(), nullptr);
    EXPECT_TRUE(reader.hasProperty(prop));
    EXPECT_TRUE(reader.getValueTree().getProperty(prop).isVoid());

    for (const auto& unreadable : {juce::var(), juce::var(""), juce::var(12), juce::var(true)})
        EXPECT_FALSE(readBack<std::optional<juce::Uuid>>(unreadable).has_value()) << unreadable.toString();
}

TEST(ValueForms, ColourIsStoredAsUpperCaseRgbWithoutAlphaAndReadsBackOpaque)
{
    // The alpha 0x80 is lost on writing, so a half-transparent colour does not survive a round
    // trip.
    EXPECT_EQ(storedAfterSetting(juce::Colour(0x803399ffu)), juce::var("#3399FF"));
    EXPECT_EQ(storedAfterSetting(juce::Colour(0xff0a0b0cu)), juce::var("#0A0B0C"));

    EXPECT_EQ(readBack<juce::Colour>(juce::var("#3399ff")), juce::Colour(0xff3399ffu));
    // The leading # is optional on reading, and the line before shows that lower-case digits are
    // accepted too.
    EXPECT_EQ(readBack<juce::Colour>(juce::var("3399FF")), juce::Colour(0xff3399ffu));

    // Text that is not six hexadecimal digits is no colour: the given default, else opaque black.
    auto reader = bareReader();
    // One digit too few, one too many, wrong letters, nothing at all, and a colour name, which is
    // not looked up.
    for (const auto& text : {"#12345", "#1234567", "#GG0000", "", "red"})
    {
        reader.getValueTree().setProperty(prop, text, nullptr);
        EXPECT_EQ(reader.getProperty<juce::Colour>(prop, juce::Colours::white), juce::Colours::white) << text;
        EXPECT_EQ(reader.getProperty<juce::Colour>(prop), juce::Colour(0xff000000u)) << text;
        EXPECT_FALSE(reader.tryGetProperty<juce::Colour>(prop).has_value()) << text;
    }
}

TEST(ValueForms, PositionRotationAndPointTextsRoundTrip)
{
    EXPECT_EQ(storedAfterSetting(Position(1.0f, 0.5f, -2.25f)), juce::var("1 0.5 -2.25"));
    // Components are written with six significant digits, so 1234567 becomes 1.23457e+06 and would
    // read back as 1234570. Large coordinates lose precision in storage.
    EXPECT_EQ(storedAfterSetting(Position(0.1f, 1234567.0f, 0.0f)), juce::var("0.1 1.23457e+06 0"));
    EXPECT_EQ(storedAfterSetting(Rotation(1.0f, 0.0f, 0.0f, 0.0f)), juce::var("1 0 0 0"));
    EXPECT_EQ(storedAfterSetting(vt::Point2D(-1.0f, 1.0f)), juce::var("-1 1"));

    expectPosition(readBack<Position>(storedAfterSetting(Position(3.0f, -4.5f, 0.25f))), 3.0f, -4.5f, 0.25f);
    const auto rotation = readBack<Rotation>(juce::var("0.5 0.5 -0.5 0.5"));
    EXPECT_EQ(rotation.w, 0.5f);
    EXPECT_EQ(rotation.z, 0.5f);
    // Tabs and line breaks separate the pieces just as spaces do; the next check covers both kinds
    // of line break.
    EXPECT_EQ(readBack<vt::Point2D>(juce::var("1\t-1")), vt::Point2D(1.0f, -1.0f));
    expectPosition(readBack<Position>(juce::var("1\r2\n3")), 1.0f, 2.0f, 3.0f);
}

// A text must split into exactly as many pieces as the type has components, or the whole value
// falls back to its default. "1  2 3" makes four pieces, one of them empty. With the right count,
// each piece is read leniently: "2m abc -1.5e1" gives 2, 0 and -15. A piece such as 1e39 lies
// above the largest float, about 3.4e38, and rejects the whole text, not just that component.
TEST(ValueForms, UnreadablePositionTextsGiveTheDefaults)
{
    // Each separator counts on its own, so doubled or trailing separators change the piece count.
    for (const auto& text : {"1  2 3", "1 2 3 ", " 1 2 3", "1 2", "1 2 3 4", ""})
        expectPosition(readBack<Position>(juce::var(text)), 0.0f, 0.0f, 0.0f);
    expectPosition(readBack<Position>(juce::var(3)), 0.0f, 0.0f, 0.0f);
    expectPosition(readBack<Position>(juce::var()), 0.0f, 0.0f, 0.0f);

    // Three pieces where four are needed. Had they been taken as they stand, w would be 0 and x
    // would be 1.
    const auto rotation = readBack<Rotation>(juce::var("0 1 0"));
    EXPECT_EQ(rotation.w, 1.0f);
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(readBack<vt::Point2D>(juce::var("1 2 3")), vt::Point2D());

    // A piece reads as its leading number, or 0.
    expectPosition(readBack<Position>(juce::var("2m abc -1.5e1")), 2.0f, 0.0f, -15.0f);

    // Numbers that are not finite, or too large for a float, make the text unreadable.
    for (const auto& text : {"1 2 inf", "nan 0 0", "1e39 0 0"})
        expectPosition(readBack<Position>(juce::var(text)), 0.0f, 0.0f, 0.0f);
}

TEST(ValueForms, NonFiniteNumbersAreNeitherStoredNorRead)
{
    auto reader = bareReader();
    // A good value is stored first, so that a refused write can be told from one that stored a
    // zero.
    reader.setProperty(prop, 1.5f, nullptr);
    reader.setProperty(prop, std::numeric_limits<float>::quiet_NaN(), nullptr);
    reader.setProperty(prop, std::numeric_limits<double>::infinity(), nullptr);
    // One infinite component is enough to refuse the whole position.
    reader.setProperty(prop, Position(0.0f, std::numeric_limits<float>::infinity(), 0.0f), nullptr);
    // The three writes above were ignored, and the earlier 1.5 is still there.
    EXPECT_EQ(reader.getValueTree().getProperty(prop), juce::var(1.5));

    // Planted directly in the tree, since the setter would not store it. Reading has to do its own
    // check.
    reader.getValueTree().setProperty(prop, std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_EQ(reader.getProperty<float>(prop), 0.0f);
    EXPECT_EQ(reader.getProperty<double>(prop, 7.0), 7.0);
    // Finite as a double but far beyond the float range: the float read gives its default, the
    // double read gives the value, and the int read is clamped.
    reader.getValueTree().setProperty(prop, 1e300, nullptr);
    EXPECT_EQ(reader.getProperty<float>(prop), 0.0f);
    EXPECT_EQ(reader.getProperty<double>(prop), 1e300);
    EXPECT_EQ(reader.getProperty<int>(prop), std::numeric_limits<int>::max()) << "saturates, no overflow";
    // Text goes through the same clamping: -99999999999 lies below the smallest 32-bit int,
    // -2147483648.
    reader.getValueTree().setProperty(prop, "-99999999999", nullptr);
    EXPECT_EQ(reader.getProperty<int>(prop), std::numeric_limits<int>::min());
}

TEST(ValueForms, EnumsAreStoredAsTableTextsAndUnknownTextsAreRefusedWithoutThrowing)
{
    EXPECT_EQ(storedAfterSetting(SpatialPanMode::wav), juce::var("wav"));
    // Stored as the text "2", not as the number, because enums are stored by their table text even
    // when it looks like a digit.
    EXPECT_EQ(storedAfterSetting(LoudspeakerOrder::second), juce::var("2"));
    EXPECT_EQ(vt::toVar(AutoZ::slow), juce::var("slow"));
    EXPECT_EQ(readBack<DistanceMode>(juce::var("er")), DistanceMode::er);

    auto reader = bareReader();
    // The table holds "wav"; the match is case-sensitive, so "Wav" is unknown.
    reader.getValueTree().setProperty(prop, "Wav", nullptr);
    EXPECT_FALSE(reader.tryGetProperty<SpatialPanMode>(prop).has_value());
    EXPECT_EQ(reader.getProperty<SpatialPanMode>(prop, SpatialPanMode::amp), SpatialPanMode::amp);
    // Without a default there is no value to fall back on, so this form throws. Code that reads
    // enums from stored data has to pass a default or use tryGetProperty.
    EXPECT_THROW(reader.getProperty<SpatialPanMode>(prop), std::out_of_range);
}

TEST(ValueForms, CountsAreStoredAsIntsAndReadBackChecked)
{
    EXPECT_EQ(storedAfterSetting(Count<256>(12)), juce::var(12));
    EXPECT_TRUE(storedAfterSetting(Count<256>(12)).isInt());
    // The upper bound is inclusive: a Count<256> holds 0 to 256, so 256 itself is valid.
    EXPECT_EQ(readBack<Count<256>>(juce::var(256)), Count<256>::max);
    EXPECT_EQ(readBack<Count<256>>(juce::var()), Count<256>(0)) << "a missing count is 0";

    auto reader = bareReader();
    reader.getValueTree().setProperty(prop, 300, nullptr);
    EXPECT_FALSE(reader.tryGetProperty<Count<256>>(prop).has_value());
    // With a default given, a count that is too large is treated like an unreadable value. It is
    // not clamped to 256.
    EXPECT_EQ(reader.getProperty<Count<256>>(prop, Count<256>(0)), Count<256>(0));
}

TEST(ValueForms, ReadingACountOutOfRangeIsAContractFailure)
{
    // The failed contract ends the process with a signal, so the read has to run in a child for
    // the test program to go on and examine the log.
    const auto result = runInChildProcess(
        []
        {
            auto reader = bareReader();
            // 257 is the first value past the bound. It is written to the tree directly, because a
            // Count<256> could not carry it through the setter.
            reader.getValueTree().setProperty(prop, 257, nullptr);
            reader.getProperty<Count<256>>(prop);
        });
    EXPECT_TRUE(result.signalled);
    // Looks for the message of this very check, so that a crash for some other reason does not
    // pass as the expected failure.
    EXPECT_GE(result.findLine("FAILED EXPRESSION: count <= I::max "), 0) << result.log;
}
