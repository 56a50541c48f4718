#pragma once

// The open show as the rest of the program sees it: the six top-level trees through their
// readers, a bare "DEBUG" tree, and the operations whose meaning depends on where the show
// lives. A local show (src/show) and the Core link's remote show derive from it; only the local
// show keeps its channel-dependent trees in line with the channel counts (ChannelCountUpkeep).

#include "model/immersive/ImmersiveReader.h"
#include "model/osc/OscReaders.h"
#include "model/show/ShowEnums.h"
#include "model/show/ShowTrees.h"
#include "model/snapshotlist/SnapshotsList.h"
#include "model/venue/VenueReader.h"

#include <functional>
#include <optional>

namespace selvane
{

/** The type of the show's scratch tree. It is no show-tree type: it has no type node, no
    reader and no "treeVersion". (Named so because JUCE defines a DEBUG macro.) */
inline const juce::Identifier debugTreeType{"DEBUG"};

/** The one open show. Every member and operation belongs to the message thread. The readers
    handed out share the show's trees, so a change through any copy is a change of the show, and
    copies keep their trees alive after the show is gone. */
class Show
{
public:
    using SaveCallback = std::function<void(SaveResult)>;
    /** Receives a JSON reply text such as {"status" : "success"}. */
    using ReplyCallback = std::function<void(const juce::String& reply)>;
    using SectionFunction = vt::SnapshotsListReader::SectionFunction;

    /** Builds the default trees in this order: SHOW (128 input and 128 output channels), OSC,
        CHANNELS sized from SHOW, VENUE, IMMERSIVE, SNAPSHOTS_LIST, then the empty DEBUG tree. */
    explicit Show(ShowType type);
    /** Releases the trees in the reverse order; tells nobody and writes nothing. */
    virtual ~Show();

    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    /** Stores the show where it lives; onDone gets success or failure. */
    virtual void save(SaveCallback onDone) = 0;
    /** Calls fn for "input", "output", "venue" and "immersive", in this order, each with that
        section's snapshot list (both kinds of show pass it to SnapshotsListReader::forEachSection). */
    virtual void forEachSnapshotSection(SectionFunction fn) const = 0;
    /** Recalls snapshot `name` of section `type`, gliding over transitionTime seconds when given. */
    virtual void loadSnapshot(const juce::String& type, const juce::String& name,
                              std::optional<double> transitionTime, ReplyCallback onDone) = 0;
    /** Stores the current state of section `type` as snapshot `name`. */
    virtual void saveSnapshot(const juce::String& type, const juce::String& name, ReplyCallback onDone) = 0;
    /** Deletes snapshot `name` of section `type`. */
    virtual void deleteSnapshot(const juce::String& type, const juce::String& name, ReplyCallback onDone) = 0;
    // Callbacks of these operations run on the message thread, before the call returns or later.

    ShowType getType() const { return kind; }

    vt::ShowReader getShowReader() const { return showReader; }
    vt::OscReader getOscReader() const { return oscReader; }
    vt::ChannelsReader getChannelsReader() const { return channelsReader; }
    vt::VenueReader getVenueReader() const { return venueReader; }
    vt::ImmersiveReader getImmersiveReader() const { return immersiveReader; }
    vt::SnapshotsListReader getSnapshotsListReader() const { return snapshotsListReader; }
    juce::ValueTree getDebugTree() const { return debugTree; }

    /** SHOW "isDirty"; false when missing. */
    bool isDirty() const { return showReader.isDirty(); }
    /** Sets SHOW "isDirty" to false, without an undo manager. */
    void clearDirtyFlag() { showReader.setIsDirty(false, nullptr); }

private:
    // Declaration order is construction order; the channels are sized from the SHOW tree.
    ShowType kind;
    vt::ShowReader showReader;
    vt::OscReader oscReader;
    vt::ChannelsReader channelsReader;
    vt::VenueReader venueReader;
    vt::ImmersiveReader immersiveReader;
    vt::SnapshotsListReader snapshotsListReader;
    juce::ValueTree debugTree;
};

} // namespace selvane
