/*
 * Follows a translation from its settings to a queued action. A reader with source address, target
 * and JSON properties goes to createTranslation, which returns a function, and that function turns
 * an OSC message into an optional Action. The helpers build reader and message, run the function
 * once and write the action as one line of text, so a table row can check all of it in a single
 * comparison. Translator joins such a function to a queue: it pushes what the function yields but
 * reports the message as not consumed, so several translators can act on the same one.
 */
#include "osc/support/OscTestSupport.h"
#include "osc/translations/ChannelTranslationFactory.h"
#include "osc/translations/ImmersiveTranslationFactory.h"
#include "osc/translations/TranslationOptions.h"
#include "osc/translations/Translator.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

using namespace selvane;
using namespace selvane::test;
using osc::Action;
using osc::Target;

namespace
{

// The default source "/in" must stay equal to the address that run passes, since a function yields
// nothing for any other address. Empty properties leave all options unset.
vt::TranslationReader translation(const juce::String& target, const juce::String& properties = {},
                                  const juce::String& source = "/in")
{
    vt::TranslationReader reader;
    reader.setSource(source, nullptr);
    reader.setTranslation(target, nullptr);
    reader.setProperties(properties, nullptr);
    return reader;
}

/** Builds a message to "/in" from ints, floats and texts. */
struct Msg
{
    juce::OSCMessage message{juce::OSCAddressPattern("/in")};

    // Each call appends one argument and returns the object for chaining. The order of calls is
    // the order of arguments, which matters because translations read the target first and the
    // values after it.
    Msg& i(int value)
    {
        message.addInt32(value);
        return *this;
    }
    Msg& f(float value)
    {
        message.addFloat32(value);
        return *this;
    }
    Msg& s(const char* text)
    {
        message.addString(text);
        return *this;
    }
    // An argument that is neither number nor text, for checking that a translation refuses such a
    // type.
    Msg& blob()
    {
        message.addBlob(juce::MemoryBlock(4, true));
        return *this;
    }
};

// Gives for example "InputChannels SetGain 3 (7.5, 0, 0) mode 0". The stream drops trailing zeros
// and keeps six significant digits, so 12.0f reads as 12; expected texts must be written the same
// way.
std::string describe(const std::optional<Action>& action)
{
    if (!action)
        return "nothing";
    std::ostringstream out;
    out << action->group.toString() << " " << action->action.toString() << " ";
    // Names are put in quotes, so the number 5 and the name '5' cannot be mistaken for each other.
    if (const auto* number = std::get_if<int>(&action->target))
        out << *number;
    else
        out << "'" << std::get<std::string>(action->target) << "'";
    out << " (" << action->values[0] << ", " << action->values[1] << ", " << action->values[2] << ") mode "
        << action->mode;
    return out.str();
}

std::optional<Action> run(const vt::TranslationReader& reader, const Msg& msg)
{
    const auto function = osc::createTranslation(reader);
    // An unknown target gives an empty function, which must not be called. Here it has the same
    // result as a function that yields no action; tests that must tell the two apart call
    // createTranslation themselves.
    if (!function)
        return std::nullopt;
    return function("/in", msg.message);
}

std::string translate(const juce::String& target, const juce::String& properties, const Msg& msg)
{
    return describe(run(translation(target, properties), msg));
}

} // namespace

TEST(ChannelTranslations, EveryTargetOfBothDirections)
{
    // Without a "channel" option the first argument names the channel, as a number cut toward zero
    // (4.9 gives 4) or as a name. With the option the message starts at the next item, so
    // {"channel": 3} and 7.5 set channel 3 to 7.5.
    struct Row
    {
        const char* suffix;
        const char* properties;
        Msg message;
        const char* expected; // after the group
    };
    // An eq action holds band, property index and value: Gain is 0, Q is 2, and anything else,
    // such as "slope", gives 1. A band option of 9 is refused, so the band comes from the message,
    // where 6.9 gives 6. Compressor and expander hold property index and value, with ratio 1, knee
    // 2, attack 3 and release 4; a missing property, or one that is not a text, gives 0. Property
    // names are matched without regard to case.
    const std::vector<Row> rows{
        {"gain", R"({"channel": 3})", Msg().f(7.5f), "SetGain 3 (7.5, 0, 0) mode 0"},
        {"gain01", R"({"channel": 3})", Msg().f(0.5f), "SetGain 3 (-36, 0, 0) mode 0"},
        {"delay", "", Msg().i(2).f(12.0f), "SetDelay 2 (12, 0, 0) mode 0"},
        {"mute", "", Msg().i(2).i(1), "SetMute 2 (1, 0, 0) mode 0"},
        {"solo", "", Msg().s("Kick").f(1.0f), "SetSolo 'Kick' (1, 0, 0) mode 0"},
        {"polarity", "", Msg().f(4.9f).f(1.0f), "SetPolarity 4 (1, 0, 0) mode 0"},
        {"eq", "", Msg().i(1).i(2).f(500.0f), "SetEQ 1 (2, 1, 500) mode 0"},
        {"eq", R"({"band": 5, "property": "Q"})", Msg().i(1).f(0.7f), "SetEQ 1 (5, 2, 0.7) mode 0"},
        {"eq", R"({"band": 9, "property": "Gain"})", Msg().i(1).f(6.9f).f(-3.0f),
         "SetEQ 1 (6, 0, -3) mode 0"},
        {"eq", R"({"property": "slope"})", Msg().i(1).i(3).f(900.0f), "SetEQ 1 (3, 1, 900) mode 0"},
        {"eq/overallgain", "", Msg().i(1).f(-2.0f), "SetEQOverallGain 1 (-2, 0, 0) mode 0"},
        {"compressor", "", Msg().i(1).f(-20.0f), "SetCompressor 1 (0, -20, 0) mode 0"},
        {"compressor", R"({"property": "Ratio"})", Msg().i(1).f(4.0f), "SetCompressor 1 (1, 4, 0) mode 0"},
        {"expander", R"({"property": "knee"})", Msg().i(1).f(3.0f), "SetExpander 1 (2, 3, 0) mode 0"},
        {"expander", R"({"property": "attack"})", Msg().i(1).f(3.0f), "SetExpander 1 (3, 3, 0) mode 0"},
        {"expander", R"({"property": "release"})", Msg().i(1).f(3.0f), "SetExpander 1 (4, 3, 0) mode 0"},
        {"expander", R"({"property": 2})", Msg().i(1).f(3.0f), "SetExpander 1 (0, 3, 0) mode 0"},
        {"dynamics/gain", "", Msg().i(1).f(6.0f), "SetDynamicsGain 1 (6, 0, 0) mode 0"},
    };
    // Both directions share the rows and differ only in the group, which is why the expected texts
    // leave it out.
    for (const auto& [direction, group] :
         {std::pair("input", "InputChannels"), std::pair("output", "OutputChannels")})
        for (const auto& row : rows)
        {
            const auto target = juce::String(direction) + "/channel/" + row.suffix;
            SCOPED_TRACE(target + " " + row.properties);
            EXPECT_EQ(translate(target, row.properties, row.message),
                      std::string(group) + " " + row.expected);
        }
}

TEST(ChannelTranslations, TheChannelOptionAcceptsOnlyJsonIntegersFromOne)
{
    EXPECT_EQ(translate("input/channel/gain", R"({"channel": 3})", Msg().f(7.5f)),
              "InputChannels SetGain 3 (7.5, 0, 0) mode 0");
    // Without the option 7.5 names channel 7, and then no value is left.
    EXPECT_EQ(translate("input/channel/gain", "", Msg().f(7.5f)), "nothing");
    // A refused option counts as absent and does not silence the translation, so the 5 names the
    // channel and 1 is the value. Had {"channel": 2.5} been taken as 2, the result would be
    // channel 2 with the value 5. Even 1.0 is refused, 3000000000 exceeds int, and the key
    // "Channel" differs in case.
    for (const char* rejected :
         {R"({"channel": 0})", R"({"channel": -2})", R"({"channel": 2.5})", R"({"channel": "2"})",
          R"({"channel": 1.0})", R"({"channel": 3000000000})", R"({"Channel": 3})"})
    {
        SCOPED_TRACE(rejected);
        EXPECT_EQ(translate("input/channel/gain", rejected, Msg().i(5).f(1.0f)),
                  "InputChannels SetGain 5 (1, 0, 0) mode 0");
    }
}

TEST(ChannelTranslations, ArgumentsThatDoNotFitYieldNothing)
{
    EXPECT_EQ(translate("input/channel/gain", "", Msg().s("Vox").i(1)),
              "InputChannels SetGain 'Vox' (1, 0, 0) mode 0");
    EXPECT_EQ(translate("input/channel/gain", "", Msg().f(-0.5f).f(1.0f)),
              "InputChannels SetGain 0 (1, 0, 0) mode 0")
        << "truncated toward zero; the processor finds no channel 0";
    // The type an argument may have depends on its place: a text can name the channel but cannot
    // be a value, and a blob can be neither. Numbers that are not finite are refused in both
    // places.
    EXPECT_EQ(translate("input/channel/gain", "", Msg().blob().f(1.0f)), "nothing");
    EXPECT_EQ(translate("input/channel/gain", "", Msg()), "nothing");
    EXPECT_EQ(translate("input/channel/gain", "", Msg().i(1).s("loud")), "nothing");
    EXPECT_EQ(translate("input/channel/gain", "", Msg().f(std::numeric_limits<float>::quiet_NaN()).f(1.0f)),
              "nothing");
    EXPECT_EQ(translate("input/channel/gain", "", Msg().f(3.0e9f).f(1.0f)), "nothing") << "no such int";
    EXPECT_EQ(translate("input/channel/gain", "", Msg().i(1).f(std::numeric_limits<float>::infinity())),
              "nothing");
    EXPECT_EQ(translate("input/channel/eq", "", Msg().i(1).s("2").f(1.0f)), "nothing")
        << "band must be a number";
    EXPECT_EQ(translate("input/channel/eq", "", Msg().i(1).i(2)), "nothing") << "no value after the band";

    // The address must equal the source byte for byte.
    const auto function = osc::createTranslation(translation("input/channel/gain", "", "/fader/A"));
    ASSERT_TRUE(function);
    // auto copies the message out of the temporary Msg, which ends with this statement; a
    // reference would be left dangling.
    const auto message = Msg().i(1).f(1.0f).message;
    EXPECT_TRUE(function("/fader/A", message));
    EXPECT_FALSE(function("/fader/a", message));
    EXPECT_FALSE(function("/fader/A/", message));
    // The address is compared as plain text, so a wildcard matches nothing here.
    EXPECT_FALSE(function("/fader/*", message));
}

TEST(ChannelTranslations, Gain01MapsZeroToOneOntoMinToMaxInDecibels)
{
    const auto gain = [](const char* properties, float value)
    {
        const auto action = run(translation("input/channel/gain01", properties), Msg().i(3).f(value));
        // NaN stands for "no action". It equals no number, so the comparisons below also fail if
        // an action is missing.
        return action ? action->values[0] : std::numeric_limits<float>::quiet_NaN();
    };
    // With the default range from -96 to 24, 0.5 gives -96 + 0.5 * 120 = -36. Inputs outside 0 to
    // 1 are clamped first, so 1.7 gives 24 and -0.2 gives -96.
    EXPECT_EQ(gain("", 0.5f), -36.0f);
    EXPECT_EQ(gain("", 1.7f), 24.0f);
    EXPECT_EQ(gain("", -0.2f), -96.0f);
    EXPECT_EQ(gain("", 0.0f), -96.0f);
    EXPECT_EQ(gain("", 1.0f), 24.0f);
    // Here -60 + 0.25 * 60 = -45. The reversed range below uses the same formula: 10 + 0.25 *
    // (-20) = 5.
    EXPECT_EQ(gain(R"({"min": -60, "max": 0})", 0.25f), -45.0f);
    EXPECT_EQ(gain(R"({"min": 10, "max": -10})", 0.25f), 5.0f) << "min above max reverses";
    // Each bound falls back by itself: with only "min" given, the upper end stays at 24.
    EXPECT_EQ(gain(R"({"min": -60.5})", 1.0f), 24.0f);
    EXPECT_EQ(gain(R"({"min": -60.5})", 0.0f), -60.5f);
    EXPECT_EQ(gain(R"({"min": "-60", "max": 1e999})", 0.0f), -96.0f) << "texts and infinities are refused";
    EXPECT_EQ(gain(R"({"min": "-60", "max": 1e999})", 1.0f), 24.0f);
    // Both bounds fit into a float, whose limit is about 3.4e38, but their distance of 6e38 does
    // not.
    EXPECT_TRUE(std::isnan(gain(R"({"min": -3e38, "max": 3e38})", 0.5f)))
        << "a range beyond float yields nothing";
}

TEST(ImmersiveTranslations, PositionRotationAndSingleValueTargets)
{
    struct Row
    {
        const char* target;
        const char* properties;
        Msg message;
        const char* expected;
    };
    // The position property picks the axes and thereby how many numbers are required; a missing or
    // unusable one means xyz, so two numbers are then too few. Rotation falls back to yaw in the
    // same way. Mode becomes 1 only if the text "prop", in lower case, comes directly after the
    // required numbers: yz with a third number before it stays at 0. A "source" option replaces
    // the first argument, but 0 is refused and the message names the source.
    const std::vector<Row> rows{
        {"immersive/source/position", R"({"property": "x"})", Msg().i(5).f(0.25f),
         "SetPositionX 5 (0.25, 0, 0) mode 0"},
        {"immersive/source/position", R"({"property": "y"})", Msg().i(5).i(1),
         "SetPositionY 5 (1, 0, 0) mode 0"},
        {"immersive/source/position", R"({"property": "z"})", Msg().s("Gtr").f(2.0f),
         "SetPositionZ 'Gtr' (2, 0, 0) mode 0"},
        {"immersive/source/position", R"({"property": "XY"})", Msg().i(5).f(1.0f).f(2.0f),
         "SetPositionXY 5 (1, 2, 0) mode 0"},
        {"immersive/source/position", R"({"property": "xz"})", Msg().i(5).f(1.0f).f(2.0f).s("prop"),
         "SetPositionXZ 5 (1, 2, 0) mode 1"},
        {"immersive/source/position", R"({"property": "xz"})", Msg().i(5).f(1.0f).f(2.0f).s("Prop"),
         "SetPositionXZ 5 (1, 2, 0) mode 0"},
        {"immersive/source/position", R"({"property": "yz"})", Msg().i(5).f(1.0f).f(2.0f).f(3.0f).s("prop"),
         "SetPositionYZ 5 (1, 2, 0) mode 0"},
        {"immersive/source/position", R"({"property": "xyz"})", Msg().i(5).f(1.0f).f(2.0f).f(3.0f),
         "SetPositionXYZ 5 (1, 2, 3) mode 0"},
        {"immersive/source/position", R"({"property": 3})", Msg().i(5).f(1.0f).f(2.0f).f(3.0f),
         "SetPositionXYZ 5 (1, 2, 3) mode 0"},
        {"immersive/source/position", R"({"property": 3})", Msg().i(5).f(1.0f).f(2.0f), "nothing"},
        {"immersive/source/position", "", Msg().i(5).f(1.0f).f(2.0f).f(3.0f).s("prop"),
         "SetPositionXYZ 5 (1, 2, 3) mode 1"},
        {"immersive/source/position", R"({"property": "x"})", Msg().i(5).s("prop").f(1.0f), "nothing"},
        {"immersive/source/position", R"({"property": "x", "source": 4})", Msg().f(0.5f).s("prop"),
         "SetPositionX 4 (0.5, 0, 0) mode 1"},
        {"immersive/source/rotation", "", Msg().i(2).f(90.0f), "SetYaw 2 (90, 0, 0) mode 0"},
        {"immersive/source/rotation", R"({"property": "PITCH"})", Msg().i(2).f(-30.0f),
         "SetPitch 2 (-30, 0, 0) mode 0"},
        {"immersive/source/rotation", R"({"property": "roll"})", Msg().i(2).f(12.5f),
         "SetRoll 2 (12.5, 0, 0) mode 0"},
        {"immersive/source/rotation", R"({"property": "tilt"})", Msg().i(2).f(1.0f),
         "SetYaw 2 (1, 0, 0) mode 0"},
        {"immersive/source/size", "", Msg().i(2).f(2.0f), "SetSize 2 (2, 0, 0) mode 0"},
        {"immersive/source/gain", R"({"source": 0})", Msg().s("Guitar").f(-3.0f),
         "SetGain 'Guitar' (-3, 0, 0) mode 0"},
        {"immersive/source/width", R"({"source": 9})", Msg().f(0.5f), "SetWidth 9 (0.5, 0, 0) mode 0"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.target) + " " + row.properties);
        const auto result = translate(row.target, row.properties, row.message);
        // The rows omit the group, and "nothing" must not get it as a prefix. Building a
        // std::string makes this a comparison of text; two const char pointers would be compared
        // by address.
        EXPECT_EQ(result, row.expected == std::string("nothing") ? std::string("nothing")
                                                                 : std::string("Immersive ") + row.expected);
    }
}

TEST(Translations, TargetsNoFactoryKnowsGiveNoFunctionAndOneWarningPerBuild)
{
    // Targets are matched exactly, unlike property names: "Position" and "Input" fail on their
    // capital letter alone.
    for (const char* target : {"input/channel/fader", "", "-", "output/channel", "immersive/source/Position",
                               "Input/channel/gain"})
    {
        SCOPED_TRACE(target);
        LogSince log;
        EXPECT_FALSE(osc::createTranslation(translation(target)));
        // The line break closes the searched text, so the empty target matches only a warning with
        // nothing after the colon. Without it, a target would also match any longer one that
        // begins with it.
        EXPECT_EQ(log.count("Unhandled immersive translation id: " + std::string(target) + "\n"), 1)
            << log.text();
    }
    // The channel factories never log.
    LogSince log;
    // Asked directly, a channel factory answers the other direction's target with an empty
    // function, and only the matching one builds it.
    EXPECT_FALSE(osc::ChannelTranslationFactory<osc::ChannelType::Input>::createTranslation(
        translation("output/channel/gain")));
    EXPECT_TRUE(osc::ChannelTranslationFactory<osc::ChannelType::Output>::createTranslation(
        translation("output/channel/gain")));
    EXPECT_FALSE(log.contains("Unhandled"));
}

TEST(TranslationOptions, UnreadableTextGivesTheDefaults)
{
    const auto none = [](const juce::String& text)
    {
        const auto options = osc::TranslationOptions::parse(text);
        return !options.channel && !options.band && !options.property && !options.min && !options.max &&
               !options.source;
    };
    EXPECT_TRUE(none(""));
    EXPECT_TRUE(none("not json"));
    EXPECT_TRUE(none("[3]"));
    EXPECT_TRUE(none("3"));
    EXPECT_TRUE(none(R"({"channel": 3)"));
    // Nesting deep enough to exhaust the parser's stack, and integers beyond its 64-bit reader.
    EXPECT_TRUE(none(juce::String::repeatedString("[", 200000)));
    EXPECT_TRUE(none(juce::String("{\"x\": ") + juce::String::repeatedString("{\"y\": ", 100) + "1"));
    // The valid band beside the oversized integer shows that the whole text is given up: if only
    // the bad number were skipped, band would be 2.
    EXPECT_TRUE(none(R"({"channel": 99999999999999999999999, "band": 2})"));
    EXPECT_TRUE(none(R"({"channel": -99999999999999999999999, "band": 2})"));

    EXPECT_TRUE(none(R"({"min": 1e-99999999999999999999, "band": 2})")) << "beyond JUCE's int exponent";
    // This exponent has seven digits, one more than is read; the sign and the capital E make no
    // difference.
    EXPECT_TRUE(none(R"({"min": 1E+1234567, "band": 2})"));

    // Long digit runs inside texts and fractions do no harm; exponents of up to six digits are read.
    const auto options = osc::TranslationOptions::parse(
        R"({"property": "99999999999999999999999", "min": 0.12345678901234567890123, "max": 25e-999999, "band": 2})");
    EXPECT_EQ(options.band, 2);
    EXPECT_EQ(options.property, juce::String("99999999999999999999999"));
    ASSERT_TRUE(options.min);
    EXPECT_FLOAT_EQ(*options.min, 0.12345679f);
    // 25e-999999 is too small for any float and becomes 0, which is finite and therefore kept,
    // whereas 1e999 becomes infinite and is refused.
    EXPECT_EQ(options.max, 0.0f);
    EXPECT_EQ(osc::TranslationOptions::parse(R"({"max": -1.5e1})").max, -15.0f);
}

TEST(Translator, PushesWhatItsFunctionYieldsAndNeverConsumes)
{
    // Declared before the translators, which push to it on later calls, so it outlives them.
    selvane::LockedQueue<Action> queue;
    osc::Translator first(queue,
                          osc::createTranslation(translation("input/channel/gain", R"({"channel": 1})")));
    osc::Translator second(queue,
                           osc::createTranslation(translation("input/channel/mute", R"({"channel": 2})")));
    // Both translators take their channel from the options, so this single number is the value for
    // each: a gain of 1 on channel 1 and a mute of 1 on channel 2.
    const auto message = Msg().f(1.0f).message;

    // False comes back although an action was pushed, which leaves the message free for the next
    // handler.
    EXPECT_FALSE(first.handle("/in", message));
    EXPECT_FALSE(second.handle("/in", message));
    EXPECT_FALSE(first.handle("/other", message));
    EXPECT_EQ(describe(queue.tryPop()), "InputChannels SetGain 1 (1, 0, 0) mode 0");
    EXPECT_EQ(describe(queue.tryPop()), "InputChannels SetMute 2 (1, 0, 0) mode 0");
    // Two actions from three calls: the one for "/other" pushed nothing.
    EXPECT_EQ(queue.tryPop(), std::nullopt);
}

TEST(Translator, AnEmptyFunctionIsAContractFailure)
{
    const auto result = runInChildProcess(
        []
        {
            selvane::LockedQueue<Action> queue;
            // The empty function is refused on construction, before any message can reach it.
            osc::Translator translator(queue, {});
        });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    // The log is searched for the text of the failed condition, so renaming mTranslation means
    // changing this line too.
    EXPECT_GE(result.findLine("mTranslation != nullptr"), 0) << result.log;
}
