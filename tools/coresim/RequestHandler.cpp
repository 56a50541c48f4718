/*
 * Answers client requests from a simulated show store and from OSC subscription lists kept by
 * client index. An incoming payload is split into strings and recorded, then acted on to produce a
 * JSON text, which is sent as the answer mode dictates. Acting and sending are separate steps, so
 * a mode that withholds or delays the answer does not hold back the request's effect. The show
 * store is shared by the clients, and the records of requests and answers grow for the handler's
 * lifetime.
 */
#include "coresim/RequestHandler.h"

#include "corelink/requests/Request.h"
#include "corelink/requests/RequestCatalogue.h"

#include "common/log/Log.h"

#include <juce_events/juce_events.h>

namespace selvane::coresim
{

using namespace v2::CoreConnection;
namespace catalogue = v2::CoreConnection::RequestCatalogue;

namespace
{

// Builds a one-line JSON object. The var takes over the released object through its reference
// count, so nothing is deleted by hand. A member called "status" would overwrite the one set
// first.
juce::String success(std::initializer_list<std::pair<const char*, juce::var>> members = {})
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("status", "success");
    for (const auto& [key, value] : members)
        object->setProperty(key, value);
    return juce::JSON::toString(juce::var(object.release()), true);
}

juce::String failure(const juce::String& message)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("status", "error");
    object->setProperty("message", message);
    return juce::JSON::toString(juce::var(object.release()), true);
}

const juce::String noShowLoaded = "No show is loaded.";

} // namespace

RequestHandler::RequestHandler(CoreSimulator& simulator_)
    : simulator(simulator_)
{
}

// The flag is shared with delayed answers still waiting on a timer; they outlive this object and
// must find it false.
RequestHandler::~RequestHandler()
{
    *alive = false;
}

void RequestHandler::setAnswerMode(AnswerMode newMode, int newLateByMs)
{
    mode = newMode;
    lateByMs = newLateByMs;
}

juce::StringArray RequestHandler::getOscSubscriptions(int clientIndex) const
{
    const auto found = subscriptions.find(clientIndex);
    return found == subscriptions.end() ? juce::StringArray() : found->second;
}

int RequestHandler::getStopAllForwardingCount(int clientIndex) const
{
    const auto found = stopAllCounts.find(clientIndex);
    return found == stopAllCounts.end() ? 0 : found->second;
}

void RequestHandler::messageReceived(SimulatedClient& client, std::uint32_t group, Payload payload)
{
    if (group != toUint(MessageGroup::request))
        return;
    const auto strings = readNulTerminatedStrings(payload);
    // One string is a request without an id; three or more are id, name and payload, with extras
    // recorded but otherwise unused. Two strings fit neither form, so they are dropped before
    // being recorded.
    if (!strings || strings->empty() || strings->size() == 2)
    {
        LOG_WARNING("Core simulator: ignored a malformed request of {} bytes from {}", payload.size(),
                    client.getPeerName());
        return;
    }

    ReceivedRequest received;
    received.clientIndex = client.getIndex();
    received.raw = juce::MemoryBlock(payload.data(), payload.size());
    for (const auto& s : *strings)
        received.strings.add(s);
    // Recorded before it is acted on, so requests that are then ignored or left unanswered are
    // listed too.
    requests.push_back(received);

    // Without an id no answer can be matched to the request, so this branch sends none, even for
    // the stop-all request it carries out.
    if (strings->size() == 1)
    {
        if ((*strings)[0] == catalogue::names::oscForwardingStopAll)
        {
            subscriptions.erase(client.getIndex());
            ++stopAllCounts[client.getIndex()];
            LOG_INFO("Core simulator: {} stopped all OSC forwarding", client.getPeerName());
        }
        else
            LOG_WARNING("Core simulator: ignored the request \"{}\" without an id from {}", (*strings)[0],
                        client.getPeerName());
        return;
    }

    const auto id = received.id();
    // A set answer text bypasses answer(), leaving store and subscriptions untouched. Otherwise
    // the request takes effect here, once, whatever the mode: under twice a show is uploaded once
    // and reported two times, and under none it is still uploaded.
    const auto json =
        answerText ? *answerText : answer(client.getIndex(), received.name(), received.payload());
    LOG_DEBUG("Core simulator: request {} \"{}\" {} from {}", id, received.name(), received.payload(),
              client.getPeerName());

    switch (mode)
    {
    case AnswerMode::normal:
        send(client, id, json);
        break;
    case AnswerMode::twice:
        send(client, id, json);
        send(client, id, json);
        break;
    case AnswerMode::foreignId:
        // The answer record holds this new id too, not the one the client sent.
        send(client, juce::Uuid().toString(), json);
        break;
    case AnswerMode::late:
        // The lambda owns a share of the flag and tests it before touching this. It keeps the
        // client's index instead of a reference and looks the client up when the timer fires. The
        // JSON is the one made on arrival, so changes during the delay do not show in it.
        juce::Timer::callAfterDelay(lateByMs,
                                    [this, guard = alive, index = client.getIndex(), id, json]
                                    {
                                        if (*guard)
                                            send(simulator.getClient(index), id, json);
                                    });
        break;
    case AnswerMode::none:
        break;
    }
}

void RequestHandler::clientDisconnected(SimulatedClient& client)
{
    // The stop-all count and the recorded traffic are kept, so they can still be read after the
    // client has gone.
    subscriptions.erase(client.getIndex());
}

void RequestHandler::send(SimulatedClient& client, const juce::String& id, const juce::String& json)
{
    // An answer is recorded once sendMessage reports success, so the list leaves out failed sends
    // and holds two entries for a doubled answer.
    if (!client.sendMessage(toUint(MessageGroup::response), encodeResponse({id, json})))
        return;
    answers.push_back({client.getIndex(), id, json});
}

juce::String RequestHandler::answer(int clientIndex, const juce::String& name, const juce::String& payload)
{
    if (name == catalogue::names::manageShows || name == catalogue::names::manageSnapshots)
    {
        // Text that does not parse yields a void var, so this one check catches broken JSON as
        // well as a bare number.
        const auto request = juce::JSON::parse(payload);
        if (!request.isObject())
            return failure("The request is not a JSON object.");
        return name == catalogue::names::manageShows ? manageShows(request) : manageSnapshots(request);
    }

    // Creates an empty list for a new client, even if the request turns out to be unknown;
    // getOscSubscriptions reports that the same as no entry.
    auto& list = subscriptions[clientIndex];
    if (name == catalogue::names::oscSubscribe)
    {
        // Subscribing twice to the same text keeps one entry and still succeeds, as does
        // unsubscribing from something not in the list.
        list.addIfNotAlreadyThere(payload);
        return success();
    }
    if (name == catalogue::names::oscUnsubscribe)
    {
        list.removeString(payload);
        return success();
    }
    if (name == catalogue::names::oscUnsubscribeAll)
    {
        list.clear();
        return success();
    }
    return failure("Unknown request: " + name);
}

juce::String RequestHandler::manageShows(const juce::var& request)
{
    // A missing field reads as an empty string, so it ends in the unknown action or unknown id
    // answer.
    const auto action = request["action"].toString();
    const auto id = request["id"].toString();

    if (action == "save")
        return store.save() ? success() : failure(noShowLoaded);
    if (action == "close")
        return store.unload() ? success() : failure(noShowLoaded);
    if (action == "open")
    {
        if (!store.load(id))
            return failure("Unknown show id: " + id);
        // The lookup result is used without a null check because load has just accepted the same
        // id.
        return success({{"id", id}, {"name", store.findShow(id)->name}});
    }
    if (action == "download")
    {
        const auto* show = store.findShow(id);
        if (show == nullptr)
            return failure("Unknown show id: " + id);
        // The program reads the archive from "message"; "data" carries the same text.
        const auto base64 = juce::Base64::toBase64(show->archive.getData(), show->archive.getSize());
        return success({{"id", id}, {"name", show->name}, {"data", base64}, {"message", base64}});
    }
    if (action == "upload")
    {
        juce::MemoryOutputStream decoded;
        // The type is tested first because toString would turn a missing field or a number into
        // text that might decode.
        if (!request["data"].isString() ||
            !juce::Base64::convertFromBase64(decoded, request["data"].toString()))
            return failure("The upload is not Base64.");
        auto archive = decoded.getMemoryBlock();
        // The archive is checked before it is moved into the store, so a bad upload adds nothing.
        // The show's name comes from the archive, not from the request.
        const auto contents = ShowStore::readShowArchive(archive);
        if (!contents)
            return failure("The upload is not a show archive.");
        const auto newId = store.addShow(contents->name, std::move(archive));
        return success({{"id", newId}, {"name", contents->name}});
    }
    return failure("Unknown action: " + action);
}

juce::String RequestHandler::manageSnapshots(const juce::var& request)
{
    const auto action = request["action"].toString();
    const auto type = request["type"].toString();
    const auto name = request["name"].toString();

    // These checks run before the action is looked at, so with no show loaded even an unknown
    // action is answered with that error.
    if (store.getLoadedShow() == nullptr)
        return failure(noShowLoaded);
    if (!getSnapshotSections().contains(type))
        return failure("Unknown snapshot type: " + type);
    if (name.isEmpty())
        return failure("The snapshot has no name.");

    if (action == "load")
    {
        // Stays empty unless the field is a JSON number: 3 becomes 3.0 and 0 is passed on as a
        // real override, while the string "3" or true counts as no override.
        std::optional<double> transition;
        if (const auto& value = request["transitionTimeOverride"];
            value.isDouble() || value.isInt() || value.isInt64())
            transition = static_cast<double>(value);
        return store.loadSnapshot(type, name, transition) ? success()
                                                          : failure("Snapshot not found: " + name);
    }
    if (action == "createAndStore")
        return store.storeSnapshot(type, name) ? success() : failure(noShowLoaded);
    if (action == "delete")
        return store.deleteSnapshot(type, name) ? success() : failure("Snapshot not found: " + name);
    return failure("Unknown action: " + action);
}

} // namespace selvane::coresim
