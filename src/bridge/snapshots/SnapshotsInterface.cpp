/*
 * Turns the page's snapshot calls into operations on the show that is current, and lists that
 * show's snapshots as JSON. Deleting, loading and storing pass through one shared step that checks
 * the address, finds the show and wraps the completion so that it fires at most once; the show
 * then replies through that wrapper. A fade time is written straight into the show's snapshot list
 * and gets no answer. Before a section's collection is read, its presence is checked, because a
 * remote show's list may lack it.
 */
#include "bridge/snapshots/SnapshotsInterface.h"

#include "bridge/kit/Arguments.h"
#include "bridge/kit/Json.h"
#include "bridge/kit/Replies.h"
#include "bridge/kit/ShowManagerAccess.h"
#include "bridge/snapshots/SnapshotTransfer.h"
#include "common/helpers/Helpers.h"
#include "model/vocabulary/Vocabulary.h"
#include "show/local/OfflineShow.h"
#include "show/manager/ShowManager.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace selvane
{
namespace
{

using Arguments = juce::Array<juce::var>;

/** The section and the name of a snapshot as the page gives them: two texts first. */
struct SnapshotAddress
{
    juce::String section;
    juce::String name;
};

// Only the kind of the first two arguments is checked here. Whether the texts will do as file
// names is settled in buildOptions, where a bad one is answered with an error; a call that fails
// here gets no answer.
std::optional<SnapshotAddress> readAddress(const Arguments& arguments)
{
    auto section = web::textArgument(arguments, 0);
    auto name = web::textArgument(arguments, 1);
    if (!section || !name)
        return std::nullopt;
    return SnapshotAddress{std::move(*section), std::move(*name)};
}

/** A uuid the page names: 32 hexadecimal digits, dashes anywhere allowed, not the null uuid.
    juce::Uuid would read any text into some uuid, so the text is checked first. */
std::optional<juce::Uuid> readUuid(const juce::String& text)
{
    // A dashed uuid of 36 characters loses its 4 dashes and leaves 32 digits. A text one digit
    // short, or one with braces around it, is refused.
    const auto digits = text.removeCharacters("-");
    if (digits.length() != 32 || !digits.containsOnly("0123456789abcdefABCDEF"))
        return std::nullopt;
    const juce::Uuid uuid(digits);
    if (uuid.isNull())
        return std::nullopt;
    return uuid;
}

/** The section's collection, when the list holds one its reader accepts. A remote show's list
    is the Core's copy: reading a collection it lacks would end the program. */
std::optional<vt::SnapshotsReader> findSection(const vt::SnapshotsListReader& list, const juce::String& id)
{
    // An invalid tree comes back when no child has this id. The type is compared too, since a
    // child with the right id may still be of a kind the reader cannot be built on.
    const auto collection = list.getValueTree().getChildWithProperty(ids::_special::id, id);
    if (!collection.isValid() || collection.getType() != vt::types::_special::UUID_COLLECTION)
        return std::nullopt;
    return vt::SnapshotsReader(collection);
}

struct SectionCollection
{
    // Both members are addresses, not copies, so the strings must live as long as the table, which
    // stays until the program ends.
    const juce::String* section;
    const juce::String* collectionId;
};

// Must match the number of rows below: with a row too few, the last entry would hold null pointers
// that getSnapshotsState dereferences; a row too many does not compile.
constexpr std::size_t sectionCount = 4;

const std::array<SectionCollection, sectionCount>& sectionCollections()
{
    // The order of the rows is the order of the sections in the JSON when a collection is missing.
    static const std::array<SectionCollection, sectionCount> table{{
        {&vt::sections::input, &vt::collections::INPUT_SNAPSHOTS},
        {&vt::sections::output, &vt::collections::OUTPUT_SNAPSHOTS},
        {&vt::sections::venue, &vt::collections::VENUE_SNAPSHOTS},
        {&vt::sections::immersive, &vt::collections::IMMERSIVE_SNAPSHOTS},
    }};
    return table;
}

rapidjson::Value snapshotItems(const vt::SnapshotsReader& snapshots, web::JsonAllocator& allocator)
{
    rapidjson::Value items(rapidjson::kArrayType);
    // Reserving once spares the array from growing step by step, which could leave outgrown blocks
    // in the allocator until the document goes.
    items.Reserve(static_cast<rapidjson::SizeType>(snapshots.size()), allocator);
    for (const auto& snapshot : snapshots)
    {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("uuid", web::jsonText(snapshot.getUuid().toString(), allocator), allocator);
        item.AddMember("name", web::jsonText(snapshot.getName(), allocator), allocator);
        item.AddMember("transitionTime_s", web::jsonNumber(snapshot.getTransitionTime()), allocator);
        // PushBack moves the item and leaves it null, so each round builds a new one. Its texts
        // must come from the allocator of the document the array ends up in.
        items.PushBack(item, allocator);
    }
    return items;
}

} // namespace

SnapshotsInterface::SnapshotsInterface()
    : SnapshotsInterface(applicationShowManager())
{
}

// The manager is kept as a pointer and must outlive this object. An empty `reveal` is replaced in
// the body, so openLocalSnapshotFolder can call the function without testing it.
SnapshotsInterface::SnapshotsInterface(ShowManager& manager, RevealFolder reveal)
    : showManager(&manager)
    , revealFolder(std::move(reveal))
{
    if (!revealFolder)
        revealFolder = [](const juce::File& folder) { folder.revealToUser(); };
}

// The registered functions capture this object, so they must not be called once it is gone.
web::Options SnapshotsInterface::buildOptions(const web::Options& initialOptions)
{
    // The three that reach the show answer with the show's reply text as a string, at most once;
    // the page parses it. A name or section that could lead a path astray never reaches a show.
    const auto askShow = [this](const SnapshotAddress& address, web::NativeFunctionCompletion completion,
                                const std::function<void(Show&, const SnapshotAddress&, Reply)>& operation)
    {
        // A Reply can be copied, and the copies share this one flag on the heap. A plain captured
        // bool would let each copy answer once.
        auto answered = std::make_shared<bool>(false);
        auto answer = [completion = std::move(completion), answered](const juce::String& reply)
        {
            // The flag is set before the completion runs, so a second reply made from within the
            // completion is dropped as well.
            if (std::exchange(*answered, true))
                return;
            completion(juce::var(reply));
        };
        // This and the check for a show reply through the same wrapper, so the page gets the
        // general error for either and cannot tell them apart.
        if (!Helpers::isValidFileName(address.section) || !Helpers::isValidFileName(address.name))
            return answer(web::replies::error());
        auto* show = showManager->getCurrentShow();
        if (show == nullptr)
            return answer(web::replies::error());
        // Nothing is answered here: the page hears of the outcome only when the operation calls
        // the reply it is given.
        operation(*show, address, std::move(answer));
    };

    return initialOptions
        .withNativeFunction("openLocalSnapshotFolder", [this](const Arguments&, web::NativeFunctionCompletion)
                            { openLocalSnapshotFolder(); })
        .withNativeFunction("deleteSnapshot",
                            [askShow](const Arguments& arguments, web::NativeFunctionCompletion completion)
                            {
                                // A call without two texts ends here, and its completion is not
                                // called.
                                if (const auto address = readAddress(arguments))
                                    askShow(*address, std::move(completion),
                                            [](Show& show, const SnapshotAddress& a, Reply reply)
                                            { show.deleteSnapshot(a.section, a.name, std::move(reply)); });
                            })
        .withNativeFunction(
            "loadSnapshot",
            [askShow](const Arguments& arguments, web::NativeFunctionCompletion completion)
            {
                const auto address = readAddress(arguments);
                // Only a real boolean counts. A number such as 1 in this place ends the call with
                // nothing loaded and no answer.
                const auto& instant = web::argument(arguments, 2);
                if (!address || !instant.isBool())
                    return;
                // Instant: positions and sizes jump; otherwise the snapshot's own
                // transition time applies.
                const auto transitionTime =
                    static_cast<bool>(instant) ? std::optional<double>(0.0) : std::nullopt;
                // The time is captured by value, and an empty one is not the same as 0: it is
                // handed to the show as empty.
                askShow(*address, std::move(completion),
                        [transitionTime](Show& show, const SnapshotAddress& a, Reply reply)
                        { show.loadSnapshot(a.section, a.name, transitionTime, std::move(reply)); });
            })
        .withNativeFunction("storeSnapshot",
                            [askShow](const Arguments& arguments, web::NativeFunctionCompletion completion)
                            {
                                if (const auto address = readAddress(arguments))
                                    askShow(*address, std::move(completion),
                                            [](Show& show, const SnapshotAddress& a, Reply reply)
                                            { show.saveSnapshot(a.section, a.name, std::move(reply)); });
                            })
        .withNativeFunction("setSnapshotTransitionTime",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                const auto section = web::textArgument(arguments, 0);
                                const auto uuid = web::textArgument(arguments, 1);
                                // Numbers only (no boolean, no text); a value that is no finite
                                // float changes nothing.
                                const auto seconds = web::floatArgument(arguments, 2);
                                // One bad argument drops the whole call. The uuid is still plain
                                // text at this point; setSnapshotTransitionTime checks its form.
                                if (section && uuid && seconds)
                                    setSnapshotTransitionTime(*section, *uuid, *seconds);
                            });
}

void SnapshotsInterface::openLocalSnapshotFolder() const
{
    // The cast gives null for a remote show as well as for none, so nothing is revealed for
    // either.
    auto* offline = dynamic_cast<OfflineShow*>(showManager->getCurrentShow());
    if (offline == nullptr)
        return;
    const auto folder = offline->getSnapshotDirectory();
    // A default File is an empty path. A folder that is not on the disk is not created, and
    // nothing is shown for it.
    if (folder != juce::File() && folder.isDirectory())
        revealFolder(folder);
}

// The files come from the folder in the user's documents, not from the offline show's own folder
// that openLocalSnapshotFolder reveals.
void SnapshotsInterface::uploadSnapshot(const juce::String& type, const juce::String& name,
                                        std::function<void(juce::var)> callback)
{
    snapshotTransfer::upload(showManager->getCurrentShow(), snapshotTransfer::userSnapshotFolder(), type,
                             name, std::move(callback));
}

// The show is looked up once, when the call is made. The handler that waits for the answer holds
// the callback and the file, not the show.
void SnapshotsInterface::downloadSnapshot(const juce::String& type, const juce::String& name,
                                          std::function<void(juce::var)> callback)
{
    snapshotTransfer::download(showManager->getCurrentShow(), snapshotTransfer::userSnapshotFolder(), type,
                               name, std::move(callback));
}

void SnapshotsInterface::setSnapshotTransitionTime(const juce::String& section, const juce::String& uuidText,
                                                   float seconds) const
{
    // Sections other than the immersive one leave here, before the uuid is even read, so their
    // snapshots keep their times.
    auto* show = showManager->getCurrentShow();
    if (show == nullptr || section != vt::sections::immersive)
        return;
    const auto uuid = readUuid(uuidText);
    if (!uuid)
        return;
    const auto snapshots = findSection(show->getSnapshotsListReader(), vt::collections::IMMERSIVE_SNAPSHOTS);
    if (!snapshots)
        return;
    // The uuid may be well formed and still name no snapshot, for instance one deleted since the
    // page read the list. Nothing is written then.
    if (auto snapshot = snapshots->get(*uuid))
        snapshot->setTransitionTime(seconds, nullptr);
}

rapidjson::Document SnapshotsInterface::getSnapshotsState() const
{
    rapidjson::Document document;
    // A new document is null in rapidjson. It is made an object before the show is looked up, so
    // the page gets {} and not null when no show is open.
    document.SetObject();
    const auto* show = showManager->getCurrentShow();
    if (show == nullptr)
        return document;
    auto& allocator = document.GetAllocator();
    const auto list = show->getSnapshotsListReader();

    // The show's own walk over its sections is used only when all four collections are there. If
    // the venue collection is missing, the table is walked instead: "venue" becomes an empty array
    // and the other three keep their items.
    bool complete = true;
    for (const auto& entry : sectionCollections())
        complete = complete && findSection(list, *entry.collectionId).has_value();

    if (complete)
    {
        show->forEachSnapshotSection(
            [&](const juce::String& section, vt::SnapshotsReader snapshots)
            {
                // AddMember takes a value by reference and moves it, so the array needs a name of
                // its own. It uses this document's allocator because it becomes part of the
                // document.
                auto items = snapshotItems(snapshots, allocator);
                document.AddMember(web::jsonText(section, allocator), items, allocator);
            });
    }
    else
    {
        // A Core's list without some collection: its section is listed empty.
        for (const auto& entry : sectionCollections())
        {
            const auto snapshots = findSection(list, *entry.collectionId);
            auto items =
                snapshots ? snapshotItems(*snapshots, allocator) : rapidjson::Value(rapidjson::kArrayType);
            document.AddMember(web::jsonText(*entry.section, allocator), items, allocator);
        }
    }

    // Added on both paths above, so "lastLoaded" is there whenever a show is open, even if some
    // section is listed empty.
    rapidjson::Value lastLoaded(rapidjson::kObjectType);
    lastLoaded.AddMember("input", web::jsonText(list.getLastLoadedInputSnapshot(), allocator), allocator);
    lastLoaded.AddMember("output", web::jsonText(list.getLastLoadedOutputSnapshot(), allocator), allocator);
    lastLoaded.AddMember("venue", web::jsonText(list.getLastLoadedVenueSnapshot(), allocator), allocator);
    lastLoaded.AddMember("immersive", web::jsonText(list.getLastLoadedImmersiveSnapshot(), allocator),
                         allocator);
    document.AddMember("lastLoaded", lastLoaded, allocator);
    return document;
}

} // namespace selvane
