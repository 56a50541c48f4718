#pragma once

// The one place where OSC control writes to immersive sources.

#include "model/venue/VenueReader.h"
#include "osc/Handler.h"
#include "osc/handlers/immersive/SourceOSCIdMap.h"

#include <optional>

namespace selvane::osc
{

/** Applies the "Immersive" actions to the source they name, by "oscId" (through its own
    index) or by name (the first source whose name equals the text exactly). Positions in mode
    1 are normalised: -1 to +1 per axis span the venue's BOUNDARIES box, read afresh for every
    action, without clamping. Other values are written as they come. An unknown action for
    an existing source is logged at WARNING; an unknown target and values that are not
    finite (also after mapping) are dropped silently. Message thread only. */
class ImmersiveActionProcessor : public ActionProcessor
{
public:
    ImmersiveActionProcessor(const vt::immersive::SourcesReader& sourcesToUse,
                             const vt::BoundariesReader& boundariesToUse);

    void process(const Action& action) override;

    std::optional<vt::immersive::SourceReader> findSource(const Action& action) const;

private:
    vt::immersive::SourcesReader sources;
    vt::BoundariesReader boundaries;
    SourceOSCIdMap idMap;
};

} // namespace selvane::osc
