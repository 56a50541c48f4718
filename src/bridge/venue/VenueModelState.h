#pragma once

// The parsed venue model of the VENUE_MODEL tree being followed, kept up to date whoever changes
// "data" (the page, a snapshot recall, the Core), so that the model text is parsed only when it
// changes and never for a document.

#include "bridge/venue/VenueModelRecord.h"
#include "model/venue/VenueTrees.h"

namespace selvane
{

class VenueModelState : public vt::VenueModelReader::Listener
{
public:
    /** Follows a new default VENUE_MODEL tree of its own. */
    VenueModelState();
    ~VenueModelState() override;

    VenueModelState(const VenueModelState&) = delete;
    VenueModelState& operator=(const VenueModelState&) = delete;

    /** Follows the reader's tree from now on and parses its "data". */
    void setReader(const vt::VenueModelReader& newReader);
    /** A reader sharing the followed tree. */
    vt::VenueModelReader getReader() const { return reader; }
    const VenueModelRecord& getModel() const { return model; }

    /** Stores the record's text in "data" and resets scale (1), position and orientation (0). */
    void setModel(const VenueModelRecord& record);
    /** The empty record and an empty "data"; the placement stays. */
    void clearModel();

    void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    vt::VenueModelReader reader;
    VenueModelRecord model;
};

} // namespace selvane
