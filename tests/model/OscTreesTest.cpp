/*
 * Exercises the OSC branch of the show model through its readers, which are light handles on
 * shared JUCE ValueTree nodes. A test writes through one reader, or straight into the tree to get
 * past the setters, and reads the result back through a reader on the same node. Two recording
 * listeners turn callbacks into text, so that their kind and order can be compared in one list.
 * The log check runs in a child process, so that a program that ends early shows up as a failed
 * expectation.
 */
#include "model/osc/OscReaders.h"
#include "support/ChildProcess.h"
#include "support/XmlFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;

namespace
{

// Keeps property names in their order of arrival. A test removes it from the reader before it goes
// out of scope, since addListener() takes a plain pointer.
struct RecordingMainOscListener : vt::MainOscReader::Listener
{
    std::vector<juce::String> properties;
    void propertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        properties.push_back(property.toString());
    }
};

// Writes each callback as one text; a property text starts with the type of the changed tree,
// which tells a translation's change from the module's own.
struct RecordingModuleListener : vt::CustomOscModuleReader::Listener
{
    std::vector<juce::String> calls;
    void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        calls.push_back(tree.getType().toString() + " " + property.toString());
    }
    void childAdded(juce::ValueTree& child) override
    {
        calls.push_back("added " + child.getType().toString());
    }
    void childRemoved(juce::ValueTree& child, int index) override
    {
        calls.push_back("removed " + child.getType().toString() + " " + juce::String(index));
    }
    void changed() override { calls.push_back("changed"); }
};

} // namespace

TEST(OscTree, NewTreeHoldsMainOscThenTheEmptyModules)
{
    const vt::OscReader osc;
    EXPECT_TRUE(matchesXmlFixture(osc.getValueTree(), "OSC.xml"));

    const auto main = osc.getMainOsc();
    // ValueTree equality means the same node, not equal content, so this checks that the reader
    // wraps the first child and no copy of it.
    EXPECT_EQ(main.getValueTree(), osc.getValueTree().getChild(0));
    EXPECT_EQ(main.getPort(), 9999);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(osc.getCustomModules().size(), 0);
}

TEST(OscTree, PortReadsTheSameStoredAsTextOrNumber)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        int expected;
    };
    // Port 65535 is the highest accepted, and whatever is refused reads as -1, the same as a
    // stored -1: 70000 and 9999.5 both give -1, while " 9000 " gives 9000.
    const std::vector<Case> cases{
        {"default text", "9999", 9999},
        {"int", 9999, 9999},
        {"whole double", 9999.0, 9999},
        {"text with spaces", " 9000 ", 9000},
        {"zero", 0, 0},
        {"the highest port", "65535", 65535},
        {"closed", -1, -1},
        {"above the highest port", 70000, -1},
        {"beyond any integer", "99999999999999999999", -1},
        {"not a number", "abc", -1},
        {"a number with a tail", "9999x", -1},
        {"a fraction", 9999.5, -1},
        {"missing", juce::var(), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The OscReader is a temporary; main still works after it is gone because a ValueTree
        // handle shares ownership of its node.
        auto main = vt::OscReader().getMainOsc();
        auto module = vt::CustomOscModuleReader(vt::createTree(vt::CustomOscModuleType{}));
        // The copies in this loop are handles, so writing to them changes the nodes that both
        // readers read. The one port identifier serves both tree types.
        for (auto tree : {main.getValueTree(), module.getValueTree()})
        {
            // Setting a void var would leave the property in place with an empty value, so the
            // missing case has to remove it.
            if (c.stored.isVoid())
                tree.removeProperty(ids::MainOSC::port, nullptr);
            else
                tree.setProperty(ids::MainOSC::port, c.stored, nullptr);
        }
        EXPECT_EQ(main.getPort(), c.expected);
        EXPECT_EQ(module.getPort(), c.expected);
    }

    auto main = vt::OscReader().getMainOsc();
    main.setPort(8000, nullptr);
    EXPECT_TRUE(main.getValueTree()[ids::MainOSC::port].isInt());
    EXPECT_EQ(main.getPort(), 8000);
}

TEST(OscTree, MainOscListenerHearsEveryPropertyIncludingTheBackupPort)
{
    const vt::OscReader osc;
    auto main = osc.getMainOsc();
    RecordingMainOscListener listener;
    main.addListener(&listener);
    main.getValueTree().setProperty(ids::MainOSC::backupPort, "9000", nullptr);
    main.setEnabled(false, nullptr);
    main.setEnabled(false, nullptr); // unchanged: no call
    main.setPort(1234, nullptr);
    main.removeListener(&listener);
    EXPECT_THAT(listener.properties, ElementsAre("backupPort", "enabled", "port"));
    EXPECT_FALSE(main.isEnabled());
}

TEST(CustomOscModules, NewModuleHasItsDefaultsAndAnEmptyTranslationList)
{
    const vt::OscReader osc;
    auto modules = osc.getCustomModules();
    const auto firstId = modules.addModule();
    const auto secondId = modules.addModule();
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(firstId.length(), 32);
    ASSERT_EQ(modules.size(), 2);

    const auto module = modules[0];
    EXPECT_TRUE(matchesXmlFixture(module.getValueTree(), "CUSTOM_OSC_MODULE.xml"));
    EXPECT_EQ(module.getId(), firstId);
    EXPECT_NE(module.getUuid().toString(), firstId);
    EXPECT_EQ(module.getName(), "Custom OSC");
    EXPECT_EQ(module.getPort(), -1);
    EXPECT_TRUE(module.isEnabled());
    EXPECT_FALSE(module.isSelvaneInterface());
    EXPECT_EQ(module.getTranslations().size(), 0);

    // A module made from the type node alone draws its own random id.
    const auto a = vt::createTree(vt::CustomOscModuleType{});
    const auto b = vt::createTree(vt::CustomOscModuleType{});
    EXPECT_NE(a[ids::CUSTOM_OSC_MODULE::id], b[ids::CUSTOM_OSC_MODULE::id]);

    auto bare = vt::CustomOscModuleReader(a);
    // bare wraps the same node as a. With the property gone the reader falls back to false, and
    // the setter creates it anew.
    bare.getValueTree().removeProperty(ids::CUSTOM_OSC_MODULE::selvaneInterface, nullptr);
    EXPECT_FALSE(bare.isSelvaneInterface());
    bare.setSelvaneInterface(true, nullptr);
    EXPECT_TRUE(bare.isSelvaneInterface());
}

TEST(CustomOscModules, ModulesAndTranslationsAreFoundAndRemovedByTheirId)
{
    const vt::OscReader osc;
    auto modules = osc.getCustomModules();
    const auto keep = modules.addModule();
    const auto drop = modules.addModule();

    auto module = modules.findById(keep);
    ASSERT_TRUE(module.has_value());
    module->setPort(8001, nullptr);
    module->setName("Desk", nullptr);
    EXPECT_EQ(modules.findById(keep)->getPort(), 8001);
    EXPECT_EQ(modules.findById(keep.toUpperCase()), std::nullopt);

    auto translations = module->getTranslations();
    const auto gainId = translations.addTranslation("/desk/gain");
    const auto muteId = translations.addTranslation("/desk/mute");
    // The fixture has both translations as they were added, so this comparison has to come before
    // the gain translation is edited below.
    EXPECT_TRUE(matchesXmlFixture(module->getValueTree(), "CUSTOM_OSC_MODULE_with_translations.xml"));

    auto gain = translations.findById(gainId);
    ASSERT_TRUE(gain.has_value());
    EXPECT_EQ(gain->getSource(), "/desk/gain");
    EXPECT_EQ(gain->getTranslation(), "-");
    EXPECT_EQ(gain->getProperties(), "");
    gain->setTranslation("input/channel/gain", nullptr);
    gain->setProperties(R"({"channel": 3})", nullptr);
    EXPECT_EQ(translations.findById(gainId)->getProperties(), R"({"channel": 3})");

    // An unknown id is ignored, and the translation left over moves up from index 1 to 0.
    translations.removeById(gainId);
    translations.removeById("no such id");
    ASSERT_EQ(translations.size(), 1);
    EXPECT_EQ(translations[0].getId(), muteId);

    modules.removeById(drop);
    modules.removeById(drop);
    ASSERT_EQ(modules.size(), 1);
    EXPECT_EQ(modules[0].getId(), keep);
}

TEST(CustomOscModules, ModuleListenerHearsItsTranslations)
{
    const vt::OscReader osc;
    auto modules = osc.getCustomModules();
    auto module = *modules.findById(modules.addModule());
    RecordingModuleListener listener;
    module.addListener(&listener);

    auto translations = module.getTranslations();
    const auto id = translations.addTranslation("/a");
    translations.findById(id)->setSource("/b", nullptr);
    translations.removeById(id);
    module.setEnabled(false, nullptr);
    module.removeListener(&listener);

    // Adding or removing a translation sends its own callback and then changed(), while a property
    // write sends no changed(). The 0 is the index the removed translation had.
    EXPECT_THAT(listener.calls,
                ElementsAre("added CUSTOM_OSC_MODULE_TRANSLATION", "changed",
                            "CUSTOM_OSC_MODULE_TRANSLATION source", "removed CUSTOM_OSC_MODULE_TRANSLATION 0",
                            "changed", "CUSTOM_OSC_MODULE enabled"));
}

TEST(CustomOscModules, StandaloneTranslationBelongsToNoModule)
{
    // A default-made reader builds its own parentless tree. Its translation is empty text, whereas
    // addTranslation() stores "-".
    const vt::TranslationReader translation;
    const auto tree = translation.getValueTree();
    EXPECT_EQ(tree.getType(), vt::types::CUSTOM_OSC_MODULE_TRANSLATION);
    EXPECT_FALSE(tree.getParent().isValid());
    EXPECT_EQ(translation.getId().length(), 32);
    EXPECT_EQ(translation.getSource(), "");
    EXPECT_EQ(translation.getTranslation(), "");
    EXPECT_EQ(translation.getProperties(), "");
}

TEST(OscTree, BadPortsAreLoggedAndNeverEndTheProgram)
{
    const auto result = runInChildProcess(
        []
        {
            auto main = vt::OscReader().getMainOsc();
            main.getValueTree().setProperty(ids::MainOSC::port, "99999999999999999999", nullptr);
            // Only the log line that the read leaves behind is wanted; the returned value is
            // covered by the port cases above.
            juce::ignoreUnused(main.getPort());
        });
    // exited is checked first, because the exit code has meaning only if the process ended by
    // itself.
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(result.findLine("MainOSC \"port\" holds \"99999999999999999999\", which is no port number"), 0)
        << result.log;
}
