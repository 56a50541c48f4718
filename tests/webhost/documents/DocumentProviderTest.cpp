// The resource provider: document names dispatched exactly, the archive behind them with its
// MIME table, and the six documents the host writes from the current show (no show, a local show
// and a show on a Core that cannot be reached, whose trees and meter banks the test fills).

#include "webhost/documents/DocumentProvider.h"
#include "webhost/documents/DocumentTestSupport.h"
#include "webhost/documents/ReportOnce.h"

#include "corelink/remote/RemoteShow.h"
#include "show/support/ManagerTestSupport.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace selvane
{
namespace
{

// Keeps "no answer" apart from an answer with an empty body, which a plain string could not do.
std::optional<std::string> body(const std::optional<web::Resource>& resource)
{
    if (!resource)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
}

/** A small archive in memory with an index page, an image in upper case and a model. */
class TestArchive
{
public:
    TestArchive()
    {
        juce::ZipFile::Builder builder;
        add(builder, "index.html", "<html></html>");
        add(builder, "assets/LOGO.PNG", "png");
        add(builder, "loudspeaker_models/point.stl", "solid point");
        // The stream writes straight into the member block and replaces what it held.
        juce::MemoryOutputStream out(bytes, false);
        builder.writeToStream(out, nullptr);
        // While it is being written, the block can be larger than its contents. Flushing trims it
        // to the bytes really written, which the reader in the next step needs in order to find
        // the end of the archive.
        out.flush();
        // The zip file owns and deletes its input stream, but that stream reads from the block
        // without copying it. The block must therefore stay unchanged for as long as the archive
        // is in use.
        zip = std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(bytes, false), true);
    }

    std::optional<web::Resource> lookup(const juce::String& name) { return readArchiveEntry(*zip, name); }

private:
    void add(juce::ZipFile::Builder& builder, const juce::String& name, const char* text)
    {
        // The builder takes ownership of the stream. The stream keeps its own copy of the text, so
        // it does not matter when the builder gets round to reading it.
        builder.addEntry(new juce::MemoryInputStream(text, std::strlen(text), true), 9, name,
                         juce::Time::getCurrentTime());
    }

    // Declared before the zip file so that it is destroyed after it, because the archive reads
    // from this memory.
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::ZipFile> zip;
};

class Provider : public ::testing::Test
{
protected:
    Provider()
    {
        // Reports are made once and remembered beyond a single test. Without this reset, a failure
        // already logged by an earlier test would stay silent here and the counts of log lines
        // would depend on the test order.
        documents::forgetReports();
        provider.setArchive([this](const juce::String& name) { return archive.lookup(name); });
    }

    std::optional<std::string> get(const juce::String& path) { return body(provider.getResource(path)); }

    /** A show on a Core that refuses the connection: its trees and banks keep what the test puts in. */
    RemoteShow& openUnreachableRemoteShow()
    {
        rig.manager->openRemoteConnection("127.0.0.1", 1);
        auto* remote = dynamic_cast<RemoteShow*>(rig.manager->getCurrentShow());
        EXPECT_NE(remote, nullptr);
        return *remote;
    }

    // The provider refers to the manager of the rig, and its archive callback reaches into the
    // archive. Both are declared first, so they are still alive when the provider goes.
    test::ManagerRig rig;
    TestArchive archive;
    DocumentProvider provider{*rig.manager};
};

TEST_F(Provider, EveryDocumentNameIsDispatchedExactlyAndCaseSensitively)
{
    // These names get their content from the provider itself, so the test sets no writer for them
    // and checks only that they are answered as JSON.
    const std::set<std::string_view> hostWritten{"inputmetering.json",        "outputmetering.json",
                                                 "hardwarechannels.json",     "oscdata.json",
                                                 "availableRemoteShows.json", "recentlyOpenedShows.json"};
    for (const auto name : DocumentProvider::documentNames)
        if (!hostWritten.contains(name))
        {
            // Each stub writes its own name into its document, so an answer from the wrong writer
            // is noticed. The text is captured by value because the writer runs later, when this
            // loop variable is gone.
            const auto text = juce::String(std::string(name));
            // This document is supplied as finished JSON text rather than as a tree, hence the
            // other setter.
            if (name == "releases.json")
                provider.setTextDocument(name, [] { return juce::String("[\"releases\"]"); });
            else
                provider.setDocument(name,
                                     [text]
                                     {
                                         rapidjson::Document d;
                                         d.SetObject();
                                         d.AddMember("name", web::jsonText(text, d.GetAllocator()),
                                                     d.GetAllocator());
                                         return d;
                                     });
        }

    for (const auto name : DocumentProvider::documentNames)
    {
        const auto path = "/" + juce::String(std::string(name));
        const auto resource = provider.getResource(path);
        ASSERT_TRUE(resource.has_value()) << name;
        EXPECT_EQ(resource->mimeType, "application/json") << name;
        if (!hostWritten.contains(name))
        {
            EXPECT_EQ(body(resource), name == "releases.json" ? "[\"releases\"]"
                                                              : "{\"name\":\"" + std::string(name) + "\"}");
        }
        // A name in another case or with a query is not a document name. It gets no answer from
        // the archive either, which has no such entry.
        EXPECT_FALSE(provider.getResource(path.toUpperCase()).has_value()) << name;
        EXPECT_FALSE(provider.getResource(path + "?x=1").has_value()) << name;
    }
    EXPECT_FALSE(provider.getResource("/inputChannels.json?x=1").has_value());
    EXPECT_FALSE(provider.getResource("").has_value());
    // Without the leading slash even a known name is not answered.
    EXPECT_FALSE(provider.getResource("inputChannels.json").has_value());
}

TEST_F(Provider, TheArchiveAnswersTheRestWithTheTypeOfTheExtension)
{
    // The bare slash stands for the index page. Entry names are matched by case, as the upper-case
    // request below shows, whereas the type is found from the extension in either case.
    const auto index = provider.getResource("/");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(body(index), "<html></html>");
    EXPECT_EQ(index->mimeType, "text/html");
    EXPECT_FALSE(provider.getResource("/INDEX.HTML").has_value());
    EXPECT_FALSE(provider.getResource("/index.html?x=1").has_value());

    const auto logo = provider.getResource("/assets/LOGO.PNG");
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->mimeType, "image/png");
    const auto model = provider.getResource("/loudspeaker_models/point.stl");
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(body(model), "solid point");
    // An extension that is not in the table does not stop the file from being served; its type is
    // just left empty.
    EXPECT_EQ(model->mimeType, "");
    EXPECT_FALSE(provider.getResource("/assets/missing.js").has_value());

    const std::vector<std::pair<const char*, const char*>> table{
        {"htm", "text/html"},
        {"HTML", "text/html"},
        {"txt", "text/plain"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},
        {"ico", "image/vnd.microsoft.icon"},
        {"json", "application/json"},
        {"Png", "image/png"},
        {"css", "text/css"},
        {"map", "application/json"},
        {"js", "text/javascript"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"hdr", ""},
        {"stl", ""},
    };
    for (const auto& [extension, type] : table)
        EXPECT_EQ(getMimeTypeForExtension(extension), type) << extension;
    // Only the part after the last dot counts, and its case is kept. A name without a dot comes
    // back whole, so README is its own extension.
    EXPECT_EQ(getFileExtension("assets/a.b.CSS"), "CSS");
    EXPECT_EQ(getFileExtension("README"), "README");
}

TEST_F(Provider, AWriterThatFailsGivesNoAnswerAndOneErrorLine)
{
    const test::LogSince log;
    // sources.json fails in two ways in this test, first without a writer and then with a bad one.
    // Each reason gets its own log line, so the once-only rule goes by the message and not just by
    // the name.
    EXPECT_FALSE(provider.getResource("/sources.json").has_value()); // no writer given yet

    provider.setDocument("sources.json",
                         []
                         {
                             rapidjson::Document d;
                             d.SetArray();
                             // JSON has no form for NaN, so the writer stops part of the way. The
                             // provider must drop what was written so far instead of serving it.
                             d.PushBack(std::nan(""), d.GetAllocator());
                             return d;
                         });
    // An exception from a writer must not leave getResource. It becomes a missing answer, and its
    // text ends the log line.
    provider.setDocument("systems.json",
                         []() -> rapidjson::Document { throw std::out_of_range("no such text"); });
    for (int request = 0; request < 3; ++request)
    {
        EXPECT_FALSE(provider.getResource("/sources.json").has_value());
        EXPECT_FALSE(provider.getResource("/systems.json").has_value());
    }
    EXPECT_EQ(log.count("sources.json: no writer is given for it"), 1);
    EXPECT_EQ(log.count("sources.json: the document could not be written whole"), 1);
    EXPECT_EQ(log.count("systems.json: writing it failed: no such text"), 1);
}

TEST_F(Provider, HostDocumentsWithoutAShow)
{
    // Even without a show each of these answers is valid JSON of the shape the page expects: an
    // object stays an object and a list stays a list.
    EXPECT_EQ(get("/inputmetering.json"), "{}");
    EXPECT_EQ(get("/outputmetering.json"), "{}");
    EXPECT_EQ(get("/hardwarechannels.json"), R"({"numInputChannels":0,"numOutputChannels":0})");
    EXPECT_EQ(get("/oscdata.json"), "[]");
    EXPECT_EQ(get("/availableRemoteShows.json"), "[]");
    EXPECT_EQ(get("/recentlyOpenedShows.json"), "[]");
}

TEST_F(Provider, HostDocumentsOfALocalShow)
{
    rig.manager->openNewShow();
    auto modules = rig.manager->getCurrentShow()->getOscReader().getCustomModules();
    // The modules are added as "b" and then "a", but expected as "main", "a", "b". The main module
    // comes first and the custom ones follow by id, not in the order of adding.
    for (const auto* id : {"b", "a"})
        modules.findById(modules.addModule())->setId(id, nullptr);

    EXPECT_EQ(get("/inputmetering.json"), "{}");
    EXPECT_EQ(get("/hardwarechannels.json"), R"({"numInputChannels":512,"numOutputChannels":512})");
    EXPECT_EQ(get("/availableRemoteShows.json"), "[]");
    // No module has received anything: each is idle or could not open its port, without an age.
    const auto statuses = juce::JSON::parse(juce::String(get("/oscdata.json").value_or("")));
    ASSERT_EQ(statuses.size(), 3);
    const char* ids[]{"main", "a", "b"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(statuses[i]["id"].toString(), ids[i]);
        EXPECT_TRUE(statuses[i]["status"] == juce::var("idle") ||
                    statuses[i]["status"] == juce::var("portOpenError"));
        EXPECT_FALSE(statuses[i].hasProperty("lastMessageAge"));
    }
}

TEST_F(Provider, AConnectedModuleReportsTheAgeOfItsLastMessage)
{
    rig.manager->openNewShow();
    auto modules = rig.manager->getCurrentShow()->getOscReader().getCustomModules();
    auto module = *modules.findById(modules.addModule());
    module.setId("a", nullptr);
    int port = 0;
    {
        // Binding to port 0 lets the system pick a free one. The inner block closes the probe
        // again before the module is given the number, since the module could not open a port that
        // is still held.
        juce::DatagramSocket probe;
        ASSERT_TRUE(probe.bindToPort(0, "127.0.0.1"));
        port = probe.getBoundPort();
    }
    module.setPort(port, nullptr);
    module.setEnabled(true, nullptr);
    juce::OSCSender sender;
    // The sender uses datagrams, so connecting succeeds even though nobody listens on the port
    // yet.
    ASSERT_TRUE(sender.connect("127.0.0.1", port));

    auto customStatus = [this]
    {
        const auto statuses = juce::JSON::parse(juce::String(get("/oscdata.json").value_or("")));
        // Entry 0 is the main module, so the only custom one is entry 1.
        return statuses[1];
    };
    // The port opens a second after it is set; a message that passes the gate makes it connected.
    ASSERT_TRUE(test::pumpUntil(
        [&]
        {
            // Sent anew on each round, because a datagram that arrives before the port is open is
            // lost. A single message sent up front could leave the test waiting in vain.
            sender.send("/ping");
            return customStatus()["status"] == juce::var("connected");
        }));
    const auto status = customStatus();
    EXPECT_EQ(status["id"].toString(), "a");
    ASSERT_TRUE(status.hasProperty("lastMessageAge"));
    // The age has to be a whole number; a floating-point value would fail here.
    EXPECT_TRUE(status["lastMessageAge"].isInt() || status["lastMessageAge"].isInt64());
}

TEST_F(Provider, HardwareCountsOfACoreAreClamped)
{
    auto& remote = openUnreachableRemoteShow();
    auto hardware = remote.getAudioHardwareReader().getValueTree();
    // Each pair is the count in the Core's tree and the count expected in the document. 600 is cut
    // to 512, while 0 and 512 pass unchanged.
    for (const auto& [count, written] : std::vector<std::pair<int, int>>{{0, 0}, {512, 512}, {600, 512}})
    {
        hardware.setProperty(ids::AUDIO_HARDWARE::numHardwareInputs, count, nullptr);
        hardware.setProperty(ids::AUDIO_HARDWARE::numHardwareOutputs, count, nullptr);
        EXPECT_EQ(get("/hardwarechannels.json"), "{\"numInputChannels\":" + std::to_string(written) +
                                                     ",\"numOutputChannels\":" + std::to_string(written) +
                                                     "}");
    }
}

TEST_F(Provider, MeteringOfACoreWritesWhatIsNotANumberAsZero)
{
    auto& remote = openUnreachableRemoteShow();
    auto& data = remote.getMeteringClient().getMeterData();
    {
        // Write access lasts only for this block, so it is given up before the document is
        // requested and the bank is read.
        MeterBank::WriteAccess levels(data.getMeterData(MeterDataType::inputLevels));
        levels[0] = 0.1f;
        levels[1] = std::nanf("");
        levels[2] = -INFINITY;
    }
    {
        MeterBank::WriteAccess expander(data.getMeterData(MeterDataType::inputExpanderGainReduction));
        // Only the first value is spoilt. The next one still reads 1.0 below, which shows that a
        // bad value becomes 0.0 and not the value an untouched entry of this bank has.
        expander[0] = std::nanf("");
    }
    const auto text = get("/inputmetering.json");
    ASSERT_TRUE(text.has_value());
    // Searching backwards from position 0 matches only at the start, so this is a test of the
    // prefix. 0.1f is widened to double before it is written, hence the long number.
    EXPECT_EQ(text->rfind(R"({"levels":[0.10000000149011612,0.0,0.0,0.0,)", 0), 0u) << text->substr(0, 80);
    EXPECT_NE(text->find(R"("expanderGainReduction":[0.0,1.0,)"), std::string::npos);
    const auto parsed = juce::JSON::parse(juce::String(*text));
    for (const auto* key : {"levels", "expanderGainReduction", "compressorGainReduction"})
        EXPECT_EQ(parsed[key].size(), 512) << key;
    const auto output = juce::JSON::parse(juce::String(*get("/outputmetering.json")));
    EXPECT_EQ(static_cast<double>(output["levels"][0]), 0.0);
}

TEST_F(Provider, TextsOfACoreAreAnsweredAsTheyCameAndNeverEmpty)
{
    auto& remote = openUnreachableRemoteShow();
    EXPECT_EQ(get("/oscdata.json"), "[]");
    EXPECT_EQ(get("/availableRemoteShows.json"), "[]"); // the Core's tree has no list yet
    // The list is kept in the tree as ready JSON text. The answer must repeat it character by
    // character, without parsing it and writing it anew.
    remote.getCoreShowManagerInfo().getValueTree().setProperty(
        ids::CORE_SHOW_MANAGER_INFO::availableProjectsListJson, R"([{"id":"x"}])", nullptr);
    EXPECT_EQ(get("/availableRemoteShows.json"), R"([{"id":"x"}])");
}

} // namespace
} // namespace selvane
