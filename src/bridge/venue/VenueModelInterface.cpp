/*
 * Connects the page's model calls to the VENUE_MODEL tree of the show that is open. The native
 * functions registered in buildOptions pass their arguments to one VenueModelState, which writes
 * the tree and keeps the parsed record that getModelState and answerModelData read. The show
 * manager's callbacks switch that state between the show's tree and a default one, so a call made
 * after a show has been let go does not reach it.
 */
#include "bridge/venue/VenueModelInterface.h"

#include "bridge/venue/DocumentValues.h"
#include "show/access/Apps.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace selvane
{

namespace
{
ShowManager& applicationShowManager()
{
    // Expects ends the program when there is no Apps instance, so Apps must exist before the
    // default constructor runs.
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    return apps->getShowManager();
}

/** juce::var's own conversion, through double, narrowed to float; a value beyond the floats
    gives NaN, which the model's setter refuses with an ERROR line. */
float toFloat(const juce::var& value)
{
    const auto number = static_cast<double>(value);
    // Tested before the cast, because converting a double outside the float range is undefined:
    // 1e39 is above FLT_MAX (about 3.4e38) and becomes NaN, while 2.5 passes.
    if (!std::isfinite(number) || std::abs(number) > FLT_MAX)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(number);
}
} // namespace

VenueModelInterface::VenueModelInterface()
    : VenueModelInterface(applicationShowManager())
{
}

VenueModelInterface::VenueModelInterface(ShowManager& manager)
    : showManager(manager)
{
    showManager.addListener(this);
    // A show opened before this listener was added is taken up here, by the same path as a later
    // one.
    if (auto* show = showManager.getCurrentShow())
        showOpened(*show);
}

VenueModelInterface::~VenueModelInterface()
{
    showManager.removeListener(this);
}

web::Options VenueModelInterface::buildOptions(const web::Options& initialOptions)
{
    using Arguments = juce::Array<juce::var>;
    // The handlers capture this, so the object must outlive any use of the returned options.
    return initialOptions
        .withNativeFunction("getVenueModel",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion completion)
                            {
                                if (arguments.isEmpty())
                                    return completion(juce::var());
                                answerModelData(arguments[0].toString(), completion);
                            })
        .withNativeFunction("setVenueModel",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion completion)
                            {
                                // With fewer than three arguments nothing is stored, yet the call
                                // is still completed, so the page's wait ends either way.
                                if (arguments.size() >= 3)
                                    setModel(arguments[0].toString(), arguments[1].toString(),
                                             arguments[2].toString());
                                completion(juce::var());
                            })
        .withNativeFunction("setVenueModelScale",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                // The reader is a copy that shares the followed tree, so writes
                                // through it reach the show.
                                auto reader = state.getReader();
                                reader.setScaleX(toFloat(arguments[0]), nullptr);
                                reader.setScaleY(toFloat(arguments[1]), nullptr);
                                reader.setScaleZ(toFloat(arguments[2]), nullptr);
                            })
        .withNativeFunction("unsetVenueModel",
                            [this](const Arguments&, web::NativeFunctionCompletion) { state.clearModel(); });
}

void VenueModelInterface::showOpened(Show& show)
{
    state.setReader(show.getVenueReader().getVenueModel());
}

void VenueModelInterface::showAboutToClose(Show&)
{
    // Drops the hold on the closing show's tree and its model text.
    state.setReader(vt::VenueModelReader());
}

rapidjson::Document VenueModelInterface::getModelState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    const auto& model = state.getModel();
    document.AddMember("uuid", documents::text(model.uuid, allocator), allocator);
    document.AddMember("fileName", documents::text(model.fileName, allocator), allocator);

    const auto reader = state.getReader();
    rapidjson::Value scale(rapidjson::kObjectType);
    scale.AddMember("x", documents::number(reader.getScaleX()), allocator);
    scale.AddMember("y", documents::number(reader.getScaleY()), allocator);
    scale.AddMember("z", documents::number(reader.getScaleZ()), allocator);
    // AddMember moves scale into the document and leaves it null, so its members must be added
    // first.
    document.AddMember("scale", scale, allocator);
    return document;
}

void VenueModelInterface::answerModelData(const juce::String& uuid,
                                          const web::NativeFunctionCompletion& completion) const
{
    const auto& model = state.getModel();
    completion(uuid == model.uuid ? juce::var(model.data) : juce::var());
}

void VenueModelInterface::setModel(const juce::String& uuid, const juce::String& data,
                                   const juce::String& fileName)
{
    // The page sends no type, so the fixed one is filled in between uuid and data, in the record's
    // member order.
    state.setModel({uuid, VenueModelRecord::gltfType, data, fileName});
}

} // namespace selvane
