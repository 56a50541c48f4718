#pragma once

// The SOURCE properties, each declared once. `defaults` lists the 24 that a new tree gets, in
// their tree order; "uuid" and "venueLayer" come only from the record or the setters.

#include "model/enums/ModelEnums.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/Property.h"

#include <optional>
#include <tuple>

namespace selvane::vt::props::source
{

namespace id = ids::SOURCE;

inline const Property<float> x{id::x, 0.0f};
inline const Property<float> y{id::y, 0.0f};
inline const Property<float> z{id::z, 0.0f};
inline const Property<juce::String> name{id::name, juce::String()};
inline const Property<SourceLock> lock{id::lock, SourceLock::disabled};
inline const Property<SourceControl> control{id::control, SourceControl::osc};
inline const Property<SourceIcon> icon{id::icon, SourceIcon::mic};
/** An int, or a void value for none (the default). */
inline const Property<juce::var> oscId{id::oscId, juce::var()};
inline const Property<SourceKind> type{id::type, SourceKind::spatial};
inline const Property<AutoZ> autoZ{id::autoZ, AutoZ::off};
inline const Property<SourceLayout> layout{id::layout, SourceLayout::mono};
/** Free text, stored as given. */
inline const Property<juce::String> colour{id::colour, juce::String("#3399FF")};
inline const Property<float> size{id::size, 80.0f};
inline const Property<SourceStatus> status{id::status, SourceStatus::enabled};
inline const Property<float> gain{id::gain_db, 0.0f};
inline const Property<float> nearGain{id::nearGain_db, 0.0f};
/** Input channel numbers, 0 for none, one per channel of the layout, single spaces apart. */
inline const Property<juce::String> inputs{id::inputs, juce::String()};
inline const Property<SpatialPanMode> spatialPanMode{id::spatialPanMode, SpatialPanMode::wav};
inline const Property<PerformerPanMode> performerPanMode{id::performerPanMode, PerformerPanMode::precedence};
inline const Property<DistanceMode> distanceMode{id::distanceMode, DistanceMode::off};
inline const Property<double> yaw{id::yaw, 0.0};
inline const Property<double> pitch{id::pitch, 0.0};
inline const Property<double> roll{id::roll, 0.0};
inline const Property<float> width{id::width, 80.0f};
/** Record-only: no layer is stored as a void value. */
inline const Property<std::optional<juce::Uuid>> venueLayer{id::venueLayer, std::nullopt};

inline const auto defaults =
    std::tie(x, y, z, name, lock, control, icon, oscId, type, autoZ, layout, colour, size, status, gain,
             nearGain, inputs, spatialPanMode, performerPanMode, distanceMode, yaw, pitch, roll, width);

} // namespace selvane::vt::props::source
