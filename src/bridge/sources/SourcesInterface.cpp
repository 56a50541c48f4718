/*
 * Lets the page edit, add and remove the immersive sources of the open show. Most functions are
 * rows of a table: a name, the number of values and a writer, all run by one wrapper that checks
 * the arguments, finds the source by uuid and calls the writer. The sources reader they share is
 * taken when a show opens and emptied before it closes, so the listener calls must arrive for the
 * functions to reach the right show. The page gets no answer from these functions; refused
 * arguments go to the log.
 */
#include "bridge/sources/SourcesInterface.h"

#include "bridge/kit/Arguments.h"
#include "bridge/kit/ShowManagerAccess.h"
#include "common/log/Log.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace selvane
{
namespace
{

using Arguments = juce::Array<juce::var>;
using vt::immersive::SourceReader;

/** Every value is read and checked before the first write, so a refused call leaves the source
    as it was; false refuses. */
using SourceWrite = std::function<bool(SourceReader&, const Arguments&)>;

/** A function whose first argument names the source: how many values follow the uuid (at least
    this many when `moreAllowed`) and how they are written. */
struct SourceFunction
{
    const char* name;
    // Counted without the uuid: a position has 3 values, so its call carries four arguments.
    int valueCount;
    bool moreAllowed;
    // Runs only after the argument count was checked and the source found. The values start at
    // index 1, behind the uuid.
    SourceWrite write;
};

void logRefusal(const juce::String& function, const Arguments& arguments, const char* reason)
{
    // The arguments become one line of JSON, the uuid included, so the log shows exactly what the
    // page sent.
    LOG_ERROR("{} refused: {} (arguments {})", function, reason,
              juce::JSON::toString(juce::var(arguments), true));
}

bool hasArgumentCount(const SourceFunction& function, const Arguments& arguments)
{
    // The uuid is taken off first: with 4 arguments there are 3 values, which fits
    // "setSourcePosition", while "setSourceInputs" accepts 1 or more. An empty call would give -1,
    // but the caller has already refused it for lack of a uuid.
    const auto values = arguments.size() - 1;
    return function.moreAllowed ? values >= function.valueCount : values == function.valueCount;
}

template <TableEnum E>
std::optional<E> enumArgument(const Arguments& arguments, int index)
{
    // Text that is not in the enum's table gives nothing, just like an argument that is no text,
    // so the writer refuses both alike.
    if (const auto text = web::textArgument(arguments, index))
        return enumTable<E>().tryFromString(*text);
    return std::nullopt;
}

/** Arguments from `first` on as a position, all three finite, or nothing. */
std::optional<Vec3> positionArguments(const Arguments& arguments, int first)
{
    const auto x = web::floatArgument(arguments, first);
    const auto y = web::floatArgument(arguments, first + 1);
    const auto z = web::floatArgument(arguments, first + 2);
    if (!x || !y || !z)
        return std::nullopt;
    return Vec3{*x, *y, *z};
}

/** A channel number from 1 to 512, or an empty entry for any other whole number. */
std::optional<std::optional<Number<512>>> inputArgument(const Arguments& arguments, int index)
{
    // The two optionals mean different things. Nothing at all refuses the call; an empty entry is
    // a valid value for an input without a channel. So 512 gives a channel, while 0 and 513 give
    // an empty entry.
    if (const auto value = web::intArgument(arguments, index))
        return vt::immersive::toInputNumber(*value);
    return std::nullopt;
}

// The enum type is deduced from the setter, so the table that reads the text always belongs to the
// value being written.
template <TableEnum E>
SourceFunction enumFunction(const char* name, void (SourceReader::*setter)(E, juce::UndoManager*))
{
    return {name, 1, false,
            [setter](SourceReader& source, const Arguments& arguments)
            {
                const auto value = enumArgument<E>(arguments, 1);
                // Returning false makes the wrapper log the refusal. The nullptr means the write
                // has no undo manager, here and in the other writers.
                if (value)
                    (source.*setter)(*value, nullptr);
                return value.has_value();
            }};
}

// The value must be a finite number, but no range is applied here; the setter receives it as it
// came.
SourceFunction floatFunction(const char* name, void (SourceReader::*setter)(float, juce::UndoManager*))
{
    return {name, 1, false,
            [setter](SourceReader& source, const Arguments& arguments)
            {
                const auto value = web::floatArgument(arguments, 1);
                if (value)
                    (source.*setter)(*value, nullptr);
                return value.has_value();
            }};
}

SourceFunction textFunction(const char* name,
                            void (SourceReader::*setter)(const juce::String&, juce::UndoManager*))
{
    return {name, 1, false,
            [setter](SourceReader& source, const Arguments& arguments)
            {
                const auto value = web::textArgument(arguments, 1);
                if (value)
                    (source.*setter)(*value, nullptr);
                return value.has_value();
            }};
}

/** true is "enabled", false "disabled" in both tables. */
template <typename E>
SourceFunction enabledFunction(const char* name, void (SourceReader::*setter)(E, juce::UndoManager*))
{
    // Works for any enum that has the enumerators enabled and disabled. The page sends a boolean,
    // so the enum's text table is not consulted.
    return {name, 1, false,
            [setter](SourceReader& source, const Arguments& arguments)
            {
                const auto enabled = web::boolArgument(arguments, 1);
                if (enabled)
                    (source.*setter)(*enabled ? E::enabled : E::disabled, nullptr);
                return enabled.has_value();
            }};
}

bool writePosition(SourceReader& source, const Arguments& arguments)
{
    // The three coordinates come as one value or not at all, so a bad z cannot leave a source with
    // a new x and y.
    const auto position = positionArguments(arguments, 1);
    if (position)
        source.setPosition(*position, nullptr);
    return position.has_value();
}

bool writeOrientation(SourceReader& source, const Arguments& arguments)
{
    // The page's angles are single precision; the tree keeps them as doubles.
    const auto angles = positionArguments(arguments, 1);
    if (!angles)
        return false;
    // The position type only carries the three angles here: x is yaw, y is pitch and z is roll, in
    // the order the page sends them.
    source.setYaw(angles->x, nullptr);
    source.setPitch(angles->y, nullptr);
    source.setRoll(angles->z, nullptr);
    return true;
}

bool writeInputs(SourceReader& source, const Arguments& arguments)
{
    vt::dtos::immersive::SourceInputs inputs;
    // Starts behind the uuid and collects the whole list before writing it. The values 3, 0, 5
    // become channel 3, an empty entry and channel 5; one bad value refuses them all.
    for (int index = 1; index < arguments.size(); ++index)
    {
        const auto input = inputArgument(arguments, index);
        if (!input)
            return false;
        inputs.push_back(*input);
    }
    // Replaces the source's whole input list, so its new length is the number of values in the
    // call.
    source.setInputs(inputs, nullptr);
    return true;
}

/** An index outside the layout's inputs is no fault of the arguments: nothing is written. */
bool writeInputByIndex(SourceReader& source, const Arguments& arguments)
{
    const auto index = web::intArgument(arguments, 1);
    const auto input = inputArgument(arguments, 2);
    if (!index || !input)
        return false;
    // The list is changed as a local copy and written back whole, because the setter takes the
    // complete list. Indexes start at 0: with two inputs, 0 and 1 are written, while 2 and -1
    // change nothing.
    auto inputs = source.getInputs();
    if (juce::isPositiveAndBelow(*index, static_cast<int>(inputs.size())))
    {
        inputs[static_cast<std::size_t>(*index)] = *input;
        source.setInputs(inputs, nullptr);
    }
    return true;
}

bool writeOscId(SourceReader& source, const Arguments& arguments)
{
    // An id can only be set here; a missing or non-whole number is refused rather than taken as a
    // wish to clear it. Clearing has its own function, "unsetSourceOscId".
    const auto oscId = web::intArgument(arguments, 1);
    if (oscId)
        source.setOscId(*oscId, nullptr);
    return oscId.has_value();
}

} // namespace

SourcesInterface::SourcesInterface()
    : SourcesInterface(applicationShowManager())
{
}

SourcesInterface::SourcesInterface(ShowManager& manager)
    : showManager(&manager)
{
    // Being a listener covers the shows opened from now on; one that is already open is taken over
    // directly below. getShow returns a reference, so hasShow is asked first.
    showManager->addListener(this);
    if (showManager->hasShow())
        showOpened(showManager->getShow());
}

SourcesInterface::~SourcesInterface()
{
    // The manager holds a plain pointer to this listener and would call into a destroyed object if
    // it stayed registered. The manager must therefore outlive this object.
    showManager->removeListener(this);
}

web::Options SourcesInterface::buildOptions(const web::Options& initialOptions)
{
    // Registration order is the page's fixed order: the setters, then adding and removing, then
    // the input channel copy and the OSC ids.
    const std::vector<SourceFunction> setters{
        textFunction("setSourceName", &SourceReader::setName),
        enabledFunction("setSourceStatus", &SourceReader::setStatus),
        enabledFunction("setSourceLock", &SourceReader::setLock),
        enumFunction("setSourceControl", &SourceReader::setControl),
        floatFunction("setSourceGain", &SourceReader::setGain),
        floatFunction("setSourceNearGain", &SourceReader::setNearGain),
        enumFunction("setSourceIcon", &SourceReader::setIcon),
        enumFunction("setSourceType", &SourceReader::setType),
        textFunction("setSourceColor", &SourceReader::setColour),
        {"setSourcePosition", 3, false, writePosition},
        enumFunction("setSourceAutoZ", &SourceReader::setAutoZ),
        enumFunction("setSourceSpatialPanMode", &SourceReader::setSpatialPanMode),
        enumFunction("setSourcePerformerPanMode", &SourceReader::setPerformerPanMode),
        enumFunction("setSourceDistanceMode", &SourceReader::setDistanceMode),
        floatFunction("setSourceSize", &SourceReader::setSize),
        enumFunction("setSourceLayout", &SourceReader::setLayout),
        {"setSourceOrientation", 3, false, writeOrientation},
        floatFunction("setSourceWidth", &SourceReader::setWidth),
        {"setSourceInputs", 1, true, writeInputs},
        {"setSourceInputByIndex", 2, false, writeInputByIndex},
    };
    // Kept apart from the setters only for the order: these are registered after the functions
    // that add and remove sources.
    const std::vector<SourceFunction> late{
        {"setSourceColorAndNameFromInputChannel", 1, false,
         [this](SourceReader& source, const Arguments& arguments)
         {
             const auto position = web::intArgument(arguments, 1);
             // A position without a channel is a warning, not a refusal. The return value depends
             // only on whether the argument was a whole number, so the wrapper does not log the
             // same call a second time.
             if (position && !copyFromInputChannel(source, *position))
                 LOG_WARNING("setSourceColorAndNameFromInputChannel: no input channel at position {}; "
                             "the source is left as it is",
                             *position);
             return position.has_value();
         }},
        {"setSourceOscId", 1, false, writeOscId},
        {"unsetSourceOscId", 0, false,
         [](SourceReader& source, const Arguments&)
         {
             // An empty optional takes the id away. The function has no values, so a call with
             // anything besides the uuid is refused before it gets here.
             source.setOscId(std::nullopt, nullptr);
             return true;
         }},
    };

    // The table row is captured by value because the vectors it comes from are gone once
    // buildOptions returns. The object itself is captured by pointer and must outlive the options.
    const auto withSourceFunction = [this](web::Options options, const SourceFunction& function)
    {
        return options.withNativeFunction(
            function.name,
            [this, function](const Arguments& arguments, web::NativeFunctionCompletion)
            {
                const auto uuid = web::textArgument(arguments, 0);
                if (!uuid || !hasArgumentCount(function, arguments))
                {
                    logRefusal(function.name, arguments, "it takes a source's uuid and its values");
                    return;
                }
                // The reader is used as it stands when the call runs, not when the function was
                // registered, so the same options serve one show after another.
                auto source = sourcesReader.findByUuid(juce::Uuid(*uuid));
                // A uuid that matches no source is ignored without a log entry, unlike wrong
                // arguments: the source may have been removed in the meantime.
                if (!source)
                    return;
                if (!function.write(*source, arguments))
                    logRefusal(function.name, arguments,
                               "a value is of the wrong kind, not finite or unknown");
            });
    };

    auto options = initialOptions;
    // Each step returns new options that hold one more function, so the result has to be assigned
    // back or the function would be lost.
    for (const auto& function : setters)
        options = withSourceFunction(std::move(options), function);

    options =
        options
            .withNativeFunction("addSource", [this](const Arguments&, web::NativeFunctionCompletion)
                                { sourcesReader.addSource(); })
            .withNativeFunction("removeSource",
                                [this](const Arguments& arguments, web::NativeFunctionCompletion)
                                {
                                    const auto uuid = web::textArgument(arguments, 0);
                                    if (!uuid || arguments.size() != 1)
                                    {
                                        logRefusal("removeSource", arguments, "it takes a source's uuid");
                                        return;
                                    }
                                    sourcesReader.removeSource(juce::Uuid(*uuid));
                                })
            .withNativeFunction("addSourceWithPosition",
                                [this](const Arguments& arguments, web::NativeFunctionCompletion)
                                {
                                    // There is no uuid in this call, so the coordinates start at
                                    // index 0 and the count must be exactly 3.
                                    const auto position = positionArguments(arguments, 0);
                                    if (!position || arguments.size() != 3)
                                    {
                                        logRefusal("addSourceWithPosition", arguments,
                                                   "it takes three finite numbers");
                                        return;
                                    }
                                    sourcesReader.addSourceWithPosition(*position);
                                });

    for (const auto& function : late)
        options = withSourceFunction(std::move(options), function);
    return options;
}

void SourcesInterface::showOpened(Show& show)
{
    // Only the reader is kept, not the show, and it replaces that of an earlier show.
    sourcesReader = show.getImmersiveReader().getSources();
}

void SourcesInterface::showAboutToClose(Show&)
{
    // An empty reader takes the place of the closing show's, so a later call from the page cannot
    // write into sources that are on their way out.
    sourcesReader = vt::immersive::SourcesReader();
}

bool SourcesInterface::copyFromInputChannel(SourceReader& source, int position) const
{
    auto* show = showManager->getCurrentShow();
    if (show == nullptr)
        return false;
    // The position is an index into the list of input channels and starts at 0, not a channel
    // number: with 8 channels, 0 to 7 are valid.
    const auto channels = show->getChannelsReader().getInputChannels();
    if (!juce::isPositiveAndBelow(position, channels.size()))
        return false;
    const auto channel = channels[position];
    // Both checks lie behind, so name and colour are either both copied or both left. They are
    // copied once and do not follow later changes of the channel.
    source.setName(channel.getName(), nullptr);
    source.setColour(channel.getColour(), nullptr);
    return true;
}

} // namespace selvane
