/*
 * Supplies what the synchronisation tests share: builders for small CHANNELS and IMMERSIVE trees,
 * a deep comparison, a byte writer for expected messages, an observer that keeps what is sent, and
 * a link between a simulated Core and a client. SyncLink registers the program's trees first, and
 * connect then returns only when the handshake is done on both sides and the Core's messages have
 * arrived. After that, the delivery functions serve as barriers between an edit and a check of the
 * other side.
 */
#include "SyncTestSupport.h"

#include "support/Pump.h"

#include "model/immersive/ImmersiveReader.h"
#include "model/immersive/ImmersiveTypes.h"
#include "model/vt/Framework.h"

namespace selvane::test
{

namespace types = vt::types;
namespace collections = vt::collections;

// Callers rely on the order of children: the inputs come first in the root, the EQ first in an
// input, and the EQ_BANDS collection first in an EQ. With zero inputs or outputs the collection is
// still there, only empty.
juce::ValueTree makeChannelsTree(int inputs, int outputs)
{
    auto root = vt::createVersionedTree(types::CHANNELS);
    auto inputChannels = vt::createTree(vt::IndexedCollection(collections::INPUT_CHANNELS));
    for (int i = 0; i < inputs; ++i)
    {
        auto channel = vt::createVersionedTree(types::INPUT_CHANNEL);
        // Names count from 1 while paths count from 0, so "Input 3" is the item with index 2.
        channel.setProperty(ids::INPUT_CHANNEL::name, "Input " + juce::String(i + 1), nullptr);
        channel.setProperty(ids::INPUT_CHANNEL::gain_dB, 0.0, nullptr);
        channel.setProperty(ids::INPUT_CHANNEL::mute, false, nullptr);
        auto eq = vt::createVersionedTree(types::EQ);
        eq.setProperty(ids::EQ::enabled, true, nullptr);
        auto bands = vt::createTree(vt::IndexedCollection(collections::EQ_BANDS));
        for (int b = 0; b < 2; ++b)
        {
            auto band = vt::createVersionedTree(types::EQ_BAND);
            // The two bands get 100.0 and 200.0.
            band.setProperty(ids::EQ_BAND::freq, 100.0 * (b + 1), nullptr);
            bands.appendChild(band, nullptr);
        }
        eq.appendChild(bands, nullptr);
        channel.appendChild(eq, nullptr);
        inputChannels.appendChild(channel, nullptr);
    }
    root.appendChild(inputChannels, nullptr);

    auto outputChannels = vt::createTree(vt::IndexedCollection(collections::OUTPUT_CHANNELS));
    for (int i = 0; i < outputs; ++i)
    {
        auto channel = vt::createVersionedTree(types::OUTPUT_CHANNEL);
        channel.setProperty("name", "Output " + juce::String(i + 1), nullptr);
        // The collections every output channel holds, empty.
        auto eq = vt::createVersionedTree(types::EQ);
        eq.appendChild(vt::createTree(vt::IndexedCollection(collections::EQ_BANDS)), nullptr);
        channel.appendChild(eq, nullptr);
        channel.appendChild(vt::createTree(vt::UuidCollection(collections::DIRECT_INPUTS)), nullptr);
        outputChannels.appendChild(channel, nullptr);
    }
    root.appendChild(outputChannels, nullptr);
    return root;
}

// Gives an input without a parent, ready to be added elsewhere. The copy is needed because the
// original still belongs to the temporary tree.
juce::ValueTree makeInputChannel()
{
    return inputsOf(makeChannelsTree(1)).getChild(0).createCopy();
}

juce::ValueTree makeImmersiveTree(int sources)
{
    auto tree = vt::createDefaultImmersiveTree();
    // The reader works on the same underlying tree, so the sources it adds are in the tree that is
    // returned.
    auto reader = vt::ImmersiveReader(tree).getSources();
    for (int i = 0; i < sources; ++i)
        reader.addSource();
    return tree;
}

// ValueTree is a handle to a shared node, so edits through the result change the given tree,
// although the parameter is const.
juce::ValueTree sourcesOf(const juce::ValueTree& immersive)
{
    return vt::findUuidCollection(immersive, collections::SOURCES);
}

juce::ValueTree inputsOf(const juce::ValueTree& channels)
{
    return vt::findIndexedCollection(channels, collections::INPUT_CHANNELS);
}

namespace
{
juce::String describe(const juce::ValueTree& tree)
{
    return tree.isValid() ? tree.toXmlString() : juce::String("(invalid tree)");
}

// The order of children counts, that of properties doesn't. Two invalid trees are equal, an
// invalid and a valid one aren't.
bool sameContentRecursive(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() ||
        a.getNumChildren() != b.getNumChildren())
        return false;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        // Property names are unique within a tree, so with equal counts it is enough to find each
        // property of a in b. The types must match too: an int 1 and a double 1.0 differ.
        const auto name = a.getPropertyName(i);
        if (!b.hasProperty(name) || !a.getProperty(name).equalsWithSameType(b.getProperty(name)))
            return false;
    }
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (!sameContentRecursive(a.getChild(i), b.getChild(i)))
            return false;
    return true;
}
} // namespace

::testing::AssertionResult sameContent(const juce::ValueTree& expected, const juce::ValueTree& actual)
{
    if (sameContentRecursive(expected, actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected\n"
                                         << describe(expected) << "\nactual\n"
                                         << describe(actual);
}

// Keeps the low eight bits, so values above 127 can be given as they are: 0xC0 is written as that
// byte. It returns the object so that calls can be chained, as do the other writers.
Bytes& Bytes::byte(int b)
{
    out.writeByte(static_cast<char>(b));
    return *this;
}

Bytes& Bytes::raw(std::initializer_list<int> bytes)
{
    for (auto b : bytes)
        byte(b);
    return *this;
}

Bytes& Bytes::text(const char* t)
{
    // The terminating zero is part of the text's form, so "mute" takes 5 bytes.
    out.write(t, std::strlen(t) + 1);
    return *this;
}

Bytes& Bytes::text(const juce::String& t)
{
    return text(t.toRawUTF8());
}

Bytes& Bytes::compressed(int n)
{
    // The number of bytes comes first, then the bytes in little-endian order: 9 gives 01 09, 300
    // gives 02 2C 01, and 0 is the single byte 00.
    out.writeCompressedInt(n);
    return *this;
}

Bytes& Bytes::value(const juce::var& v)
{
    // The value, like the tree below, is written by JUCE itself, so an expectation using it checks
    // where the value stands in the message, not its inner form.
    v.writeToStream(out);
    return *this;
}

Bytes& Bytes::tree(const juce::ValueTree& t)
{
    t.writeToStream(out);
    return *this;
}

// Comparing texts instead of blocks lets a failed check print the bytes.
std::string hex(const juce::MemoryBlock& bytes)
{
    return juce::String::toHexString(bytes.getData(), static_cast<int>(bytes.getSize())).toStdString();
}

void RecordingObserver::stateChanged(ValueTreeSynchroniser&, const void* data, std::size_t size)
{
    // Copies the bytes, so the record doesn't depend on the sender's buffer. The sender isn't
    // kept, so synchronisers that share an observer fill one list in the order of their calls.
    messages.emplace_back(data, size);
}

//==============================================================================
SyncLink::SyncLink(coresim::SimulatedTrees coreTrees, const coresim::SimulatedTrees& programTrees,
                   bool fullCopiesAfterHandshake)
    : core(link.simulator, std::move(coreTrees), coresim::TreeSyncHandler::Settings{fullCopiesAfterHandshake})
    , client(link.connection)
{
    for (const auto& [id, tree] : programTrees)
    {
        // Both the map and the client get handles to the same tree, so a test sees in program what
        // the client has applied.
        program[id] = tree;
        client.addTree(id, tree);
    }
}

SyncLink::~SyncLink() = default;

bool SyncLink::connect()
{
    // Both counts are taken before connecting, so that a handshake or client of an earlier
    // connection isn't mistaken for the new one.
    const int handshakes = link.listener.handshakes();
    const int clients = link.simulator.getNumClients();
    // The new client comes after those already there: with none before, its index is 0.
    clientIndex = clients;
    if (!link.connection.connect("127.0.0.1", link.simulator.getPort(), 5000))
        return false;
    // The order of the conditions matters: coreClient() is asked only when the simulator has
    // counted the new client, and the delivery is awaited only after the handshake.
    return pumpUntil(
               [&]
               {
                   return link.listener.handshakes() == handshakes + 1 &&
                          link.simulator.getNumClients() > clients && coreClient().isHandshakeCompleted();
               }) &&
           coreToProgramDelivered();
}

bool SyncLink::coreToProgramDelivered()
{
    // The qualified name is needed: inside the class the plain one finds this member instead of
    // the free function.
    return test::coreToProgramDelivered(coreClient(), link.listener);
}

bool SyncLink::programToCoreDelivered()
{
    return test::programToCoreDelivered(link.connection, coreClient());
}

std::vector<juce::MemoryBlock> SyncLink::treeSyncFromProgram()
{
    std::vector<juce::MemoryBlock> result;
    for (const auto& message : coreClient().getMessages(toUint(v2::CoreConnection::MessageGroup::treeSync)))
        result.push_back(message.payload);
    return result;
}

std::vector<juce::MemoryBlock> SyncLink::treeSyncToProgram() const
{
    std::vector<juce::MemoryBlock> result;
    for (const auto& event : link.listener.messages(toUint(v2::CoreConnection::MessageGroup::treeSync)))
        result.push_back(event.payload);
    return result;
}

} // namespace selvane::test
