/*
 * Tests the notifier at two levels. The first test checks the listener list alone, above all what
 * happens when listeners are added or removed while a notification is running. The others attach
 * the notifier to a juce::ValueTree, where a change in the tree is passed on to its listeners as
 * the type of the tree concerned. Listeners write into a shared journal, so expected results are
 * plain lists of "name:identifier" in call order.
 */
#include "bridge/notifiers/ValueTreeDataChangedNotifier.h"
#include "model/show/ChannelTypes.h"
#include "model/vocabulary/Ids.h"
#include "model/vocabulary/Types.h"
#include "model/vt/TypeNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace selvane;

/** Writes its name and the identifier it is given into a shared journal; may run an action of
    the test when called. */
class JournalListener : public DataChangedListener
{
public:
    JournalListener(std::string nameToUse, std::vector<std::string>& journalToUse)
        : name(std::move(nameToUse))
        , journal(journalToUse)
    {
    }

    void dataChanged(const juce::Identifier& identifier) override
    {
        // Written before the action, so a listener that removes itself has still recorded the call
        // it is in.
        journal.push_back(name + ":" + identifier.toString().toStdString());
        if (onCall)
            onCall();
    }

    std::string name;
    std::vector<std::string>& journal;
    std::function<void()> onCall;
};

// One row of the list test: arrange sets up the listeners and their actions, then the notifier is
// called twice and each round has its own expected journal. Two rounds are needed because a change
// made during the first often shows only in the second.
struct ListRule
{
    const char* rule;
    std::function<void(DataChangedNotifier&, JournalListener& a, JournalListener& b, JournalListener& c)>
        arrange;
    std::vector<std::string> firstCall;
    std::vector<std::string> secondCall;
};

// Adds nothing to the base class, so the list rules are tested without any tree.
class PlainNotifier : public DataChangedNotifier
{
};

TEST(DataChangedNotifier, ListenerListRules)
{
    const ListRule rules[] = {
        {"listeners are called in the order they were added",
         [](auto& n, auto& a, auto& b, auto& c)
         {
             n.addListener(&c);
             n.addListener(&a);
             n.addListener(&b);
         },
         {"c:x", "a:x", "b:x"},
         {"c:x", "a:x", "b:x"}},
        {"adding twice calls once; a null pointer is ignored",
         [](auto& n, auto& a, auto&, auto&)
         {
             n.addListener(&a);
             n.addListener(&a);
             // Ignored when added, so the notification that follows does not call through a null
             // pointer.
             n.addListener(nullptr);
         },
         {"a:x"},
         {"a:x"}},
        {"one that removes itself still lets the next be called",
         [](auto& n, auto& a, auto& b, auto&)
         {
             n.addListener(&a);
             n.addListener(&b);
             // The list shrinks while it is being walked: b moves from position 1 to 0. The walk
             // must account for this, or b would be missed in the first round.
             a.onCall = [&n, &a] { n.removeListener(&a); };
         },
         {"a:x", "b:x"},
         {"b:x"}},
        {"removing the one behind skips it",
         [](auto& n, auto& a, auto& b, auto& c)
         {
             n.addListener(&a);
             n.addListener(&b);
             n.addListener(&c);
             // b is removed before its turn and must not be called in the round already running,
             // since a removed listener may no longer exist. In the second round a tries to remove
             // it again, which has no effect.
             a.onCall = [&n, &b] { n.removeListener(&b); };
         },
         {"a:x", "c:x"},
         {"a:x", "c:x"}},
        {"removing one already called changes nothing for the others",
         [](auto& n, auto& a, auto& b, auto& c)
         {
             n.addListener(&a);
             n.addListener(&b);
             n.addListener(&c);
             // Removing a while b is being called moves c from position 2 to 1. A plain index that
             // then went on to 2 would pass the end and miss c, so the expected first round names
             // all three.
             b.onCall = [&n, &a] { n.removeListener(&a); };
         },
         {"a:x", "b:x", "c:x"},
         {"b:x", "c:x"}},
        {"one added during a call is first called at the next notification",
         [](auto& n, auto& a, auto& b, auto&)
         {
             n.addListener(&a);
             // The walk must not reach an entry added behind it in the same round. In the second
             // round a adds b once more, and the rule against duplicates keeps b to a single call.
             a.onCall = [&n, &b] { n.addListener(&b); };
         },
         {"a:x"},
         {"a:x", "b:x"}},
        {"removing one that is not held does nothing",
         [](auto& n, auto& a, auto&, auto& c)
         {
             n.addListener(&a);
             // c was not added, and the null pointer can't be in the list either; a must stay
             // registered and be called as before.
             n.removeListener(&c);
             n.removeListener(nullptr);
         },
         {"a:x"},
         {"a:x"}},
        {"no listeners: nothing happens", [](auto&, auto&, auto&, auto&) {}, {}, {}},
    };

    for (const auto& rule : rules)
    {
        std::vector<std::string> journal;
        JournalListener a("a", journal), b("b", journal), c("c", journal);
        // The journal and listeners are declared before the notifier, so they outlive it. A new
        // set for each rule keeps one rule's actions from reaching the next.
        PlainNotifier notifier;
        rule.arrange(notifier, a, b, c);

        notifier.notify("x");
        EXPECT_EQ(journal, rule.firstCall) << rule.rule;
        journal.clear();
        // The same identifier again, without another arrange: the onCall actions set up above are
        // still in place and run a second time.
        notifier.notify("x");
        EXPECT_EQ(journal, rule.secondCall) << rule.rule;
    }
}

/** An INPUT_CHANNELS collection with two default channels (each with its EQ bands). */
juce::ValueTree inputChannels()
{
    auto collection = vt::createTree(vt::IndexedCollection(vt::collections::INPUT_CHANNELS));
    collection.appendChild(vt::createTree(vt::InputChannelType{}), nullptr);
    // Built anew and not reused, because a ValueTree can have only one parent.
    collection.appendChild(vt::createTree(vt::InputChannelType{}), nullptr);
    return collection;
}

juce::ValueTree firstEqBand(juce::ValueTree channel)
{
    // Two levels lie between channel and band: the EQ node's first child is the collection of
    // bands, and that collection's first child is the band returned. Trees are handles to shared
    // data, so a change to the result is a change in the caller's channel.
    auto bands = channel.getChildWithName(vt::types::EQ).getChild(0);
    return bands.getChild(0);
}

// One row of the tree test: a single change and what the listener must journal for it. An empty
// list means that the change must not be passed on.
struct TreeRule
{
    const char* rule;
    std::function<void(juce::ValueTree& channels)> change;
    std::vector<std::string> expected;
};

// What is passed on is the type of the tree that changed, or of the child added or removed, not
// that of its parent or of the bound root. A band's gain therefore gives EQ_BAND although the
// notifier is bound to the channel collection.
TEST(ValueTreeDataChangedNotifier, TreeChangeRules)
{
    const TreeRule rules[] = {
        {"a change deep below passes on the changed tree's type (an EQ band's gain)",
         [](auto& channels)
         { firstEqBand(channels.getChild(1)).setProperty(ids::EQ_BAND::gain_dB, 4.5, nullptr); },
         {"l:EQ_BAND"}},
        {"a property of the bound tree itself passes on its own type",
         [](auto& channels) { channels.setProperty("extra", 1, nullptr); },
         {"l:INDEXED_COLLECTION"}},
        {"a channel property passes on INPUT_CHANNEL",
         [](auto& channels) { channels.getChild(0).setProperty(ids::INPUT_CHANNEL::name, "Kick", nullptr); },
         {"l:INPUT_CHANNEL"}},
        {"setting the value already held passes nothing on",
         [](auto& channels)
         {
             auto channel = channels.getChild(0);
             channel.setProperty(ids::INPUT_CHANNEL::mute, channel[ids::INPUT_CHANNEL::mute], nullptr);
         },
         {}},
        {"removing a channel passes on the removed child's type",
         [](auto& channels) { channels.removeChild(0, nullptr); },
         {"l:INPUT_CHANNEL"}},
        {"adding a child passes on the added child's type",
         [](auto& channels)
         { channels.getChild(0).appendChild(juce::ValueTree(vt::types::DIRECT_INPUT), nullptr); },
         {"l:DIRECT_INPUT"}},
        {"moving a child passes nothing on", [](auto& channels) { channels.moveChild(0, 1, nullptr); }, {}},
    };

    for (const auto& rule : rules)
    {
        std::vector<std::string> journal;
        JournalListener listener("l", journal);
        ValueTreeDataChangedNotifier notifier("inputChannels");
        notifier.addListener(&listener);
        auto channels = inputChannels();
        // Bound only after the collection is complete, so adding the two channels is not
        // journalled. JUCE registers the listener with this ValueTree object and not with the
        // shared data, so the object must stay in place while changes are made.
        channels.addListener(&notifier);

        auto handle = channels; // changes through any handle of the shared tree count
        rule.change(handle);
        EXPECT_EQ(journal, rule.expected) << rule.rule;
        channels.removeListener(&notifier);
    }
}

// The name given to the constructor is used only by notify() without an argument. With an
// argument, that identifier is sent in its place, and tree changes send a type.
TEST(ValueTreeDataChangedNotifier, NotifyWithoutArgumentSendsItsOwnNameAndNothingElseDoes)
{
    std::vector<std::string> journal;
    JournalListener listener("l", journal);
    ValueTreeDataChangedNotifier notifier("outputChannels");
    notifier.addListener(&listener);
    EXPECT_EQ(notifier.dataSetName, juce::Identifier("outputChannels"));

    notifier.notify();
    notifier.notify("other");
    EXPECT_EQ(journal, (std::vector<std::string>{"l:outputChannels", "l:other"}));

    // Unbound again, changes of the old tree reach nobody.
    auto channels = inputChannels();
    // Binding and unbinding before the change shows that removeListener really detaches the
    // notifier. Its own listener is still registered, so a change that did get through would be
    // journalled.
    channels.addListener(&notifier);
    channels.removeListener(&notifier);
    journal.clear();
    channels.getChild(0).setProperty(ids::INPUT_CHANNEL::name, "Snare", nullptr);
    EXPECT_TRUE(journal.empty());
}

} // namespace
