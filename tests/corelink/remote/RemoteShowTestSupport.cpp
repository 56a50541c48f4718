/*
 * Connects a remote show to an in-process simulator and unpacks the upload archives that the tests
 * inspect. The link's constructor starts the simulator, and open() then builds the show on its
 * port and with the test's clock, so open() must come before anything that uses the show or the
 * client. The two delivery waits turn asynchronous traffic into points after which a test may read
 * results. The archive helpers work on memory blocks alone and need no link.
 */
#include "RemoteShowTestSupport.h"

#include "support/Pump.h"

namespace selvane::test
{

v2::CoreConnection::PendingRequests::Clock RequestClock::clock() const
{
    // Captures the shared offset, not its value, so later calls of advance() affect clocks already
    // handed out. Real time keeps running underneath.
    return [o = offset] { return juce::Time::getMillisecondCounterHiRes() + *o; };
}

RemoteLink::RemoteLink(bool synchroniseTrees)
    : simulator(
          [synchroniseTrees]
          {
              coresim::CoreSimulator::Settings settings;
              settings.synchroniseTrees = synchroniseTrees;
              return settings;
          }())
{
    simulator.start();
}

RemoteLink::~RemoteLink()
{
    // The show goes first, while the listener on its connection and the simulator still exist.
    show.reset();
}

bool RemoteLink::open()
{
    show = std::make_unique<RemoteShow>("127.0.0.1", simulator.getPort(), clock.clock());
    show->getConnection().addListener(&listener);
    return pumpUntil(
               [this]
               {
                   // The null check must precede coreClient(), which dereferences the latest
                   // client.
                   return listener.handshakes() == 1 && simulator.getLatestClient() != nullptr &&
                          coreClient().isHandshakeCompleted();
               }) &&
           coreToShowDelivered();
}

bool RemoteLink::coreToShowDelivered()
{
    return coreToProgramDelivered(coreClient(), listener);
}

bool RemoteLink::showToCoreDelivered()
{
    return programToCoreDelivered(show->getConnection(), coreClient());
}

const coresim::RequestHandler::ReceivedRequest& RemoteLink::lastRequest() const
{
    // Needs at least one received request, since back() on an empty list is undefined.
    return const_cast<RemoteLink*>(this)->core().getRequests().back();
}

juce::var parsed(const juce::String& json)
{
    return juce::JSON::parse(json);
}

std::optional<juce::MemoryBlock> uploadedArchive(const juce::String& payload)
{
    const auto request = parsed(payload);
    juce::MemoryOutputStream archive;
    if (request["action"].toString() != "upload" ||
        !juce::Base64::convertFromBase64(archive, request["data"].toString()))
        return std::nullopt;
    return archive.getMemoryBlock();
}

juce::StringArray entryNames(const juce::MemoryBlock& archive)
{
    // The stream reads the archive without copying it, so the archive must outlive the ZipFile,
    // which owns and deletes the stream.
    juce::ZipFile zip(new juce::MemoryInputStream(archive, false), true);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add(zip.getEntry(i)->filename);
    return names;
}

std::optional<juce::String> entryText(const juce::MemoryBlock& archive, const juce::String& name)
{
    juce::ZipFile zip(new juce::MemoryInputStream(archive, false), true);
    const auto* entry = zip.getEntry(name);
    // An entry stored as a link counts as lacking text, so tests can tell it from stored contents.
    if (entry == nullptr || entry->isSymbolicLink)
        return std::nullopt;
    std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(*entry));
    if (stream == nullptr)
        return std::nullopt;
    return stream->readEntireStreamAsString();
}

} // namespace selvane::test
