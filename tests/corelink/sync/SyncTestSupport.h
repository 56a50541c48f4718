#pragma once

#include "corelink/connection/ConnectionTestSupport.h"
#include "corelink/sync/MultiValueTreeSynchronisationClient.h"
#include "corelink/sync/ValueTreeSynchroniser.h"
#include "coresim/TreeSyncHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

namespace selvane::test
{

/** A CHANNELS tree: indexed collections of input and output channels, each input with an EQ
    holding an indexed collection of two bands. Every node carries the tree version, as the
    model's trees do. */
juce::ValueTree makeChannelsTree(int inputs = 4, int outputs = 2);

/** A default IMMERSIVE tree with `sources` sources. */
juce::ValueTree makeImmersiveTree(int sources = 3);

/** One input channel as makeChannelsTree builds them, on its own. */
juce::ValueTree makeInputChannel();

/** The "SOURCES" collection of an IMMERSIVE tree. */
juce::ValueTree sourcesOf(const juce::ValueTree& immersive);
/** The "INPUT_CHANNELS" collection of a CHANNELS tree. */
juce::ValueTree inputsOf(const juce::ValueTree& channels);

/** Same type, the same properties (in any order) and the same children in order. */
::testing::AssertionResult sameContent(const juce::ValueTree& expected, const juce::ValueTree& actual);

/** Bytes put together by hand in JUCE's stream forms. */
class Bytes
{
public:
    Bytes& byte(int b);
    Bytes& raw(std::initializer_list<int> bytes);
    Bytes& text(const char* t);
    Bytes& text(const juce::String& t);
    Bytes& compressed(int n);
    Bytes& value(const juce::var& v);
    Bytes& tree(const juce::ValueTree& t);
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

private:
    juce::MemoryOutputStream out;
};

/** The bytes as hexadecimal pairs, for comparing messages with readable failures. */
std::string hex(const juce::MemoryBlock& bytes);

/** Keeps every message a synchroniser hands out. */
class RecordingObserver : public ValueTreeSynchroniser::Observer
{
public:
    void stateChanged(ValueTreeSynchroniser& source, const void* data, std::size_t size) override;
    std::vector<juce::MemoryBlock> messages;
};

/** A simulated Core holding its trees and a connection whose synchronisation client holds the
    program's trees under the same ids. */
class SyncLink
{
public:
    SyncLink(coresim::SimulatedTrees coreTrees, const coresim::SimulatedTrees& programTrees,
             bool fullCopiesAfterHandshake = true);
    ~SyncLink();

    /** Connects, completes the handshake and waits until the Core's full copies have arrived. */
    bool connect();

    /** Waits until everything the Core has sent so far has reached the program. */
    bool coreToProgramDelivered();
    /** Waits until everything the program has sent so far has reached the Core. */
    bool programToCoreDelivered();

    /** The group-1 payloads the program has sent, oldest first. */
    std::vector<juce::MemoryBlock> treeSyncFromProgram();
    /** The group-1 payloads the program has received, oldest first. */
    std::vector<juce::MemoryBlock> treeSyncToProgram() const;

    /** The Core's record of this link's newest connection. */
    coresim::SimulatedClient& coreClient() { return link.simulator.getClient(clientIndex); }

    juce::ValueTree coreTree(std::uint8_t id) const { return core.getTree(id); }
    juce::ValueTree programTree(std::uint8_t id) const { return program.at(id); }

    SimulatorLink link;
    coresim::TreeSyncHandler core;
    MultiValueTreeSynchronisationClient client;
    std::map<std::uint8_t, juce::ValueTree> program;

private:
    int clientIndex = 0;
};

} // namespace selvane::test
