/*
 * Connects the page's OSC settings to the current show. The handlers registered by buildOptions
 * find modules and translations by id in the show's OSC tree and write through its readers;
 * getOscState turns the same tree into a document. showOpened takes over the reader they all
 * share, and showAboutToClose lets it go after leaving the forwarders. Subscriptions go one of two
 * ways: a remote show's Core is sent a request, while in a local show this object listens to the
 * module's forwarder and passes its messages to the page as events.
 */
#include "bridge/osc/OSCInterface.h"

#include "bridge/kit/Arguments.h"
#include "bridge/kit/Json.h"
#include "bridge/kit/ShowManagerAccess.h"
#include "common/log/Log.h"
#include "corelink/remote/RemoteShow.h"
#include "corelink/requests/RequestCatalogue.h"
#include "model/vocabulary/Vocabulary.h"
#include "show/local/LocalShow.h"

#include <cmath>
#include <functional>

namespace selvane
{
namespace
{

using Arguments = juce::Array<juce::var>;
namespace catalogue = v2::CoreConnection::RequestCatalogue;

/** Ids, names and texts: a string as it is, a number as its decimal text; nothing else. */
std::optional<juce::String> textOf(const Arguments& arguments, int index)
{
    const auto& value = web::argument(arguments, index);
    // An integer 12 reads as "12". A missing argument arrives as a void var and is refused here
    // like a boolean, an array or an object.
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString();
    return std::nullopt;
}

/** A collection the readers would insist on (a contract failure when missing). A tree that came
    from a file or a Core without it is treated as having no items. */
juce::ValueTree findCollection(const juce::ValueTree& parent, const juce::String& id)
{
    const auto tree = parent.getChildWithProperty(ids::_special::id, id);
    // The lookup matches on the id property alone, so the type is checked as well: a child with
    // the right id but another type counts as missing. An invalid parent also ends in an invalid
    // tree.
    return tree.getType() == vt::types::_special::UUID_COLLECTION ? tree : juce::ValueTree();
}

// The reader is built only on a valid tree. Callers must test the result, since an empty optional
// stands for a missing collection, not for a collection without modules.
std::optional<vt::CustomOscModulesReader> modulesOf(const vt::OscReader& osc)
{
    const auto tree = findCollection(osc.getValueTree(), vt::collections::CUSTOM_OSC_MODULES);
    if (!tree.isValid())
        return std::nullopt;
    return vt::CustomOscModulesReader(tree);
}

// Searches inside the module's own tree, so equal translation ids under two modules are not mixed
// up.
std::optional<vt::TranslationsReader> translationsOf(const vt::CustomOscModuleReader& module)
{
    const auto tree = findCollection(module.getValueTree(), vt::collections::CUSTOM_OSC_MODULE_TRANSLATIONS);
    if (!tree.isValid())
        return std::nullopt;
    return vt::TranslationsReader(tree);
}

std::optional<vt::CustomOscModuleReader> findModule(const vt::OscReader& osc, const juce::String& id)
{
    if (const auto modules = modulesOf(osc))
        return modules->findById(id);
    return std::nullopt;
}

// Walks from module to collection to translation; the first step that finds nothing ends the
// search with an empty result.
std::optional<vt::TranslationReader> findTranslation(const vt::OscReader& osc, const juce::String& moduleId,
                                                     const juce::String& translationId)
{
    if (const auto module = findModule(osc, moduleId))
        if (const auto translations = translationsOf(*module))
            return translations->findById(translationId);
    return std::nullopt;
}

// The returned value lives in the given allocator, which must be that of the document it is added
// to. Texts are copied, so later changes to the tree do not reach it.
rapidjson::Value moduleState(const vt::CustomOscModuleReader& module, web::JsonAllocator& allocator)
{
    rapidjson::Value state(rapidjson::kObjectType);
    state.AddMember("id", web::jsonText(module.getId(), allocator), allocator);
    state.AddMember("enabled", module.isEnabled(), allocator);
    state.AddMember("name", web::jsonText(module.getName(), allocator), allocator);
    state.AddMember("port", module.getPort(), allocator);
    state.AddMember("selvaneInterface", module.isSelvaneInterface(), allocator);

    rapidjson::Value translators(rapidjson::kArrayType);
    // A module without the collection still gets its "translators" key, with an empty array.
    if (const auto translations = translationsOf(module))
    {
        for (const auto& translation : *translations)
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("id", web::jsonText(translation.getId(), allocator), allocator);
            entry.AddMember("source", web::jsonText(translation.getSource(), allocator), allocator);
            entry.AddMember("translation", web::jsonText(translation.getTranslation(), allocator), allocator);
            entry.AddMember("properties", web::jsonText(translation.getProperties(), allocator), allocator);
            // PushBack moves the entry into the array and leaves it null, which is why each round
            // builds a new one.
            translators.PushBack(entry, allocator);
        }
    }
    state.AddMember("translators", translators, allocator);
    return state;
}

} // namespace

const juce::Identifier OSCInterface::oscDataEvent{"osc-data"};

// The application object must exist before this constructor runs, because the manager is fetched
// through it.
OSCInterface::OSCInterface(web::EventSink& oscDataToUse)
    : OSCInterface(oscDataToUse, applicationShowManager())
{
}

// Both arguments are kept as pointers, not owned. The manager must outlive the bridge, whose
// destructor still calls it.
OSCInterface::OSCInterface(web::EventSink& oscDataToUse, ShowManager& manager)
    : oscData(&oscDataToUse)
    , showManager(&manager)
{
    showManager->addListener(this);
    // A show that is already open was announced before this bridge began to listen, so it is taken
    // over by hand.
    if (showManager->hasShow())
        showOpened(showManager->getShow());
}

OSCInterface::~OSCInterface()
{
    // Ends the manager's callbacks first, then undoes whatever subscriptions the current show may
    // still hold. With no show open both casts below give null and nothing more is done.
    showManager->removeListener(this);
    auto* show = showManager->getCurrentShow();
    // A forwarder must not keep a pointer to a bridge that is gone.
    if (auto* local = dynamic_cast<LocalShow*>(show))
        leaveEveryForwarder(*local);
    // Nor should the Core go on sending traffic that no page asked for any more.
    if (remoteSubscriptionsMayBeLive && dynamic_cast<RemoteShow*>(show) != nullptr)
        changeSubscription(Subscription::unsubscribeAll, {});
}

// The handlers capture this bridge, so the returned options and their copies must not be called
// once it is gone. Only the functions that add a module or a translation use their completion; the
// others end without an answer even when they succeed.
web::Options OSCInterface::buildOptions(const web::Options& initialOptions)
{
    // A module, or a translation of one, found by the ids at the front of the arguments; the
    // call changes nothing when either is missing or names nothing.
    const auto onModule = [this](std::function<void(vt::CustomOscModuleReader&, const Arguments&)> change)
    {
        // The change is captured by value because the handler outlives this local lambda and its
        // parameter.
        return [this, change](const Arguments& arguments, web::NativeFunctionCompletion)
        {
            // The module is looked up afresh on each call, so the same handler works on whichever
            // show osc belongs to at that moment.
            if (const auto id = textOf(arguments, 0))
                if (auto module = findModule(osc, *id))
                    change(*module, arguments);
        };
    };
    const auto onTranslation = [this](std::function<void(vt::TranslationReader&, const juce::String&)> change)
    {
        return [this, change](const Arguments& arguments, web::NativeFunctionCompletion)
        {
            // The order is module id, translation id, new value, and all three must be usable
            // before anything is looked up. Numbers count as text: a third argument of 5 writes
            // "5".
            const auto moduleId = textOf(arguments, 0);
            const auto translationId = textOf(arguments, 1);
            const auto value = textOf(arguments, 2);
            if (!moduleId || !translationId || !value)
                return;
            if (auto translation = findTranslation(osc, *moduleId, *translationId))
                change(*translation, *value);
        };
    };
    const auto subscription = [this](Subscription change)
    {
        return [this, change](const Arguments& arguments, web::NativeFunctionCompletion)
        {
            // Leaving everything needs no id. The other two changes are dropped when the first
            // argument is no usable id.
            if (change == Subscription::unsubscribeAll)
                changeSubscription(change, {});
            else if (const auto id = textOf(arguments, 0))
                changeSubscription(change, *id);
        };
    };
    // Appends a translation to the module named first and answers its id; no answer when the
    // module is missing.
    const auto addTranslation = [this](bool withSource)
    {
        return [this, withSource](const Arguments& arguments, web::NativeFunctionCompletion completion)
        {
            const auto id = textOf(arguments, 0);
            // Returning without calling the completion lets go of it, and that is how
            // invokeNativeFunction comes to report a call without an answer.
            if (!id)
                return;
            const auto module = findModule(osc, *id);
            if (!module)
                return;
            auto translations = translationsOf(*module);
            if (!translations)
            {
                LOG_ERROR("OSC module \"{}\" has no translations collection; no translation added", *id);
                return;
            }
            juce::String source;
            if (withSource)
            {
                // Read before anything is added, so a call that lacks its source leaves the module
                // as it was.
                const auto given = textOf(arguments, 1);
                if (!given)
                    return;
                source = *given;
            }
            completion(translations->addTranslation(source));
        };
    };

    // Each step returns new options, so the result of the whole chain has to be returned. A name
    // that the initial options already carry is a contract failure.
    return initialOptions.withNativeFunction("oscSubscribe", subscription(Subscription::subscribe))
        .withNativeFunction("oscUnsubscribe", subscription(Subscription::unsubscribe))
        .withNativeFunction("oscUnsubscribeAll", subscription(Subscription::unsubscribeAll))
        .withNativeFunction("setMainOSCPort",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                const auto port = readPort(web::argument(arguments, 0));
                                // Refused values are logged and the stored port stays as it was.
                                if (!port)
                                {
                                    LOG_WARNING("setMainOSCPort refused: \"{}\" is no port",
                                                web::argument(arguments, 0).toString());
                                    return;
                                }
                                osc.getMainOsc().setPort(*port, nullptr);
                            })
        .withNativeFunction("setMainOSCEnabled",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                // Tests whether a value was read, not what it is, so a given false
                                // is written too.
                                if (const auto on = web::boolArgument(arguments, 0))
                                    osc.getMainOsc().setEnabled(*on, nullptr);
                            })
        .withNativeFunction("addCustomOSCModule",
                            [this](const Arguments&, web::NativeFunctionCompletion completion)
                            {
                                auto modules = modulesOf(osc);
                                // With no collection to add to, the page's call ends without an
                                // answer.
                                if (!modules)
                                {
                                    LOG_ERROR(
                                        "The OSC tree has no custom module collection; no module added");
                                    return;
                                }
                                completion(modules->addModule());
                            })
        .withNativeFunction("removeCustomOSCModule",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                const auto id = textOf(arguments, 0);
                                auto modules = modulesOf(osc);
                                // Both must be there: a call without a usable id, or a tree
                                // without the collection, removes nothing.
                                if (id && modules)
                                    modules->removeById(*id);
                            })
        .withNativeFunction("setCustomOSCPort",
                            onModule(
                                [](vt::CustomOscModuleReader& module, const Arguments& arguments)
                                {
                                    // Argument 0 was used by onModule to find the module, so the
                                    // new value is at position 1.
                                    const auto port = readPort(web::argument(arguments, 1));
                                    if (!port)
                                    {
                                        LOG_WARNING("setCustomOSCPort refused: \"{}\" is no port",
                                                    web::argument(arguments, 1).toString());
                                        return;
                                    }
                                    module.setPort(*port, nullptr);
                                }))
        .withNativeFunction("setCustomOSCName",
                            onModule(
                                [](vt::CustomOscModuleReader& module, const Arguments& arguments)
                                {
                                    if (const auto name = textOf(arguments, 1))
                                        module.setName(*name, nullptr);
                                }))
        .withNativeFunction("setCustomOSCEnabled",
                            onModule(
                                [](vt::CustomOscModuleReader& module, const Arguments& arguments)
                                {
                                    if (const auto on = web::boolArgument(arguments, 1))
                                        module.setEnabled(*on, nullptr);
                                }))
        .withNativeFunction("setCustomOSCSelvaneInterface",
                            onModule(
                                [](vt::CustomOscModuleReader& module, const Arguments& arguments)
                                {
                                    if (const auto on = web::boolArgument(arguments, 1))
                                        module.setSelvaneInterface(*on, nullptr);
                                }))
        .withNativeFunction("addCustomOSCModuleTranslation", addTranslation(false))
        .withNativeFunction("addCustomOSCModuleTranslationWithSource", addTranslation(true))
        .withNativeFunction("removeCustomOSCModuleTranslation",
                            onModule(
                                [](vt::CustomOscModuleReader& module, const Arguments& arguments)
                                {
                                    const auto translationId = textOf(arguments, 1);
                                    auto translations = translationsOf(module);
                                    // The module is known to exist here, but its collection and
                                    // the translation id still have to be checked.
                                    if (translationId && translations)
                                        translations->removeById(*translationId);
                                }))
        .withNativeFunction("setCustomOSCModuleTranslationSource",
                            onTranslation([](vt::TranslationReader& translation, const juce::String& source)
                                          { translation.setSource(source, nullptr); }))
        .withNativeFunction("setCustomOSCModuleTranslationTranslation",
                            onTranslation([](vt::TranslationReader& translation, const juce::String& target)
                                          { translation.setTranslation(target, nullptr); }))
        .withNativeFunction(
            "setCustomOSCModuleTranslationProperties",
            onTranslation([](vt::TranslationReader& translation, const juce::String& properties)
                          { translation.setProperties(properties, nullptr); }));
}

// Also called by the constructor for a show that is already open, so it must not rely on an
// earlier close.
void OSCInterface::showOpened(Show& show)
{
    // The flag speaks of the current show only; this bridge has not yet asked the new one for
    // anything.
    remoteSubscriptionsMayBeLive = false;
    osc = show.getOscReader();
}

void OSCInterface::showAboutToClose(Show& show)
{
    // The show's modules and their forwarders go with it; leaving them now means no forwarder
    // can reach this bridge during the teardown, whatever its order.
    if (auto* local = dynamic_cast<LocalShow*>(&show))
        leaveEveryForwarder(*local);
    // A remote show's subscriptions end with its link.
    remoteSubscriptionsMayBeLive = false;
    // Replaces the closing show's reader, so that handlers called from now on no longer write to
    // its tree.
    osc = vt::OscReader();
}

// Called by the forwarders this bridge listens to. Only the address goes on, not the message's
// values: module "m1" and address "/a/b" give "m1 /a/b".
void OSCInterface::forwardedMessageReceived(const juce::String& moduleId, const juce::OSCMessage& message)
{
    oscData->emitEventIfBrowserIsVisible(oscDataEvent,
                                         moduleId + " " + message.getAddressPattern().toString());
}

// Reads the tree anew on each call and keeps nothing between calls. Every nested value uses this
// document's allocator, as RapidJSON frees that memory together with the document.
rapidjson::Document OSCInterface::getOscState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();

    const auto mainOsc = osc.getMainOsc();
    rapidjson::Value main(rapidjson::kObjectType);
    main.AddMember("enabled", mainOsc.isEnabled(), allocator);
    main.AddMember("port", mainOsc.getPort(), allocator);
    // Moves the object into the document; main is null afterwards and must not be filled any
    // further.
    document.AddMember("main", main, allocator);

    rapidjson::Value customModules(rapidjson::kArrayType);
    // Without the collection the page still gets "customModules", as an empty array.
    if (const auto modules = modulesOf(osc))
        for (const auto& module : *modules)
            customModules.PushBack(moduleState(module, allocator), allocator);
    document.AddMember("customModules", customModules, allocator);
    return document;
}

// Reads a whole number from -1 to 65535, given as an integer, a double or a text. 8000, 8000.0 and
// " 8000 " all give 8000, while 8000.5, "80a", 65536, a boolean and a missing argument give
// nothing.
std::optional<int> OSCInterface::readPort(const juce::var& value)
{
    constexpr juce::int64 lowest = -1;
    constexpr juce::int64 highest = 65535;
    std::optional<juce::int64> number;
    if (value.isInt() || value.isInt64())
    {
        number = static_cast<juce::int64>(value);
    }
    else if (value.isDouble())
    {
        const auto real = static_cast<double>(value);
        // The size is limited before the cast because converting a double beyond the range of
        // int64 is undefined. One million lies above the highest port, so the exact limits are
        // left to the check at the end.
        if (std::isfinite(real) && real == std::trunc(real) && std::abs(real) <= 1.0e6)
            number = static_cast<juce::int64>(real);
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        // One minus sign is taken off for the digit test only; the conversion still reads the
        // signed text. "-1" leaves "1" and converts to -1, whereas "--1" leaves "-1" and is
        // refused, as is "+80".
        const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
        // Short texts only, so that the conversion cannot overflow.
        if (digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly("0123456789"))
            number = text.getLargeIntValue();
    }
    // The one range check for all three kinds of input: the text "999999999" passes the length
    // test above and is turned away here. Both limits themselves are accepted.
    if (!number || *number < lowest || *number > highest)
        return std::nullopt;
    return static_cast<int>(*number);
}

// The type of the current show decides the way taken. With no show open both casts give null and
// the call does nothing. The module id is not used when everything is unsubscribed.
void OSCInterface::changeSubscription(Subscription change, const juce::String& moduleId)
{
    auto* show = showManager->getCurrentShow();
    if (auto* remote = dynamic_cast<RemoteShow*>(show))
    {
        // The Core's answer is not waited for: its traffic, not its reply, is what the page sees.
        const auto entry = change == Subscription::subscribe     ? catalogue::oscSubscribe(moduleId)
                           : change == Subscription::unsubscribe ? catalogue::oscUnsubscribe(moduleId)
                                                                 : catalogue::oscUnsubscribeAll();
        // A request that cannot be sent is only logged; the page is not told.
        if (!v2::CoreConnection::sendRequest(remote->getConnection(), catalogue::makeRequest(entry)))
            LOG_WARNING("The Core request \"{}\" could not be sent", entry.name);
        // Set on a subscribe even if sending failed, so at worst the destructor sends one needless
        // request. Leaving a single module does not clear it, because others may still be
        // subscribed.
        if (change == Subscription::subscribe)
            remoteSubscriptionsMayBeLive = true;
        else if (change == Subscription::unsubscribeAll)
            remoteSubscriptionsMayBeLive = false;
        return;
    }

    auto* local = dynamic_cast<LocalShow*>(show);
    if (local == nullptr)
        return;
    if (change == Subscription::unsubscribeAll)
    {
        leaveEveryForwarder(*local);
        return;
    }
    // The id may name no module, and a module may have no forwarder; either way there is nothing
    // to listen to.
    auto* module = local->getOSCManager().getCustomModule(moduleId);
    if (module == nullptr || module->getMessageForwarder() == nullptr)
        return;
    // The forwarder is handed a plain pointer to this bridge, so each add must be undone before
    // the bridge or the show goes; leaveEveryForwarder sees to that.
    if (change == Subscription::subscribe)
        module->getMessageForwarder()->addListener(this);
    else
        module->getMessageForwarder()->removeListener(this);
}

// Goes through all modules instead of a record of the subscribed ones, so no such list has to be
// kept in step. It relies on removeListener accepting a listener that was not added.
void OSCInterface::leaveEveryForwarder(LocalShow& show)
{
    for (const auto& [id, module] : show.getOSCManager().getCustomModuleManager().getModules())
        if (auto* forwarder = module->getMessageForwarder())
            forwarder->removeListener(this);
}

} // namespace selvane
