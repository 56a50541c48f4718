/*
 * Brings a single node from version 1 or 2 up to version 3, in place and without an undo manager.
 * upgradeTree reads the node's version once and runs the steps from there in ascending order; the
 * step to version 2 chooses its change by the node's type and, for a collection, by its id. Each
 * step ends by stamping its number, which keeps a second upgradeTree from repeating it. As
 * descendants are not visited, applyTree upgrades parents before children.
 */
#include "model/upgrade/TreeUpgrade.h"

#include "model/Counting.h"
#include "model/enums/ModelEnums.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/ValueForms.h"

#include <array>
#include <utility>
#include <vector>

namespace selvane::vt
{

namespace
{

/** The version a node was written with: 1 without "treeVersion"; unreadable values read as
    JUCE reads a var as an int, without overflowing. */
int storedVersion(const juce::ValueTree& tree)
{
    // A missing property would read as 0, which upgradeTree leaves alone, so the oldest nodes
    // would never be upgraded without this test.
    if (!tree.hasProperty(ids::_special::treeVersion))
        return 1;
    return counting::toIntSaturated(tree.getProperty(ids::_special::treeVersion));
}

// Done at the collection because the number comes from a source's position in it.
void assignMissingOscIds(juce::ValueTree sources)
{
    for (int i = 0; i < sources.getNumChildren(); ++i)
    {
        auto source = sources.getChild(i);
        // A number already there is kept; otherwise the position counted from 1 is used, so the
        // third source gets 3.
        if (!source.hasProperty(ids::SOURCE::oscId))
            source.setProperty(ids::SOURCE::oscId, i + 1, nullptr);
    }
}

void upgradeSourceToVersion2(juce::ValueTree source)
{
    // Before version 2 one pan mode served both systems.
    static const juce::Identifier legacyPanMode{"panMode"};

    // The defaults are written first and overwrite what is there; only the old mode "amp" replaces
    // them below. A source without "panMode", or with another text in it, ends with wav and
    // precedence.
    source.setProperty(ids::SOURCE::spatialPanMode, toVar(SpatialPanMode::wav), nullptr);
    source.setProperty(ids::SOURCE::performerPanMode, toVar(PerformerPanMode::precedence), nullptr);
    source.setProperty(ids::SOURCE::nearGain_db, 0.0, nullptr);

    if (source.hasProperty(legacyPanMode))
    {
        if (source.getProperty(legacyPanMode).toString() == "amp")
        {
            source.setProperty(ids::SOURCE::spatialPanMode, toVar(SpatialPanMode::amp), nullptr);
            source.setProperty(ids::SOURCE::performerPanMode, toVar(PerformerPanMode::minDelay), nullptr);
        }
        // The old name has to go, because applyTree can copy every property the source node holds
        // onto the live one.
        source.removeProperty(legacyPanMode, nullptr);
    }
}

using Rename = std::pair<juce::Identifier, juce::Identifier>;

/** The fades of spatial systems before version 2. On the lower side of an axis "zero" is now
    the stop and "fade" the start; on the upper side it is the other way round. */
const std::vector<Rename>& spatialSystemRenames()
{
    namespace fades = ids::VENUE_SYSTEMS;
    // Only names change, values do not: an x "lower-zero" of -4 becomes the lower stop -4, while
    // an x "upper-zero" of 4 becomes the upper start 4. The list is built once, on the first call.
    static const std::vector<Rename> renames{
        {"speaker-spatial-x-lower-enabled", fades::fade_x_lower_enabled},
        {"speaker-spatial-x-lower-zero", fades::fade_x_lower_stop},
        {"speaker-spatial-x-lower-fade", fades::fade_x_lower_start},
        {"speaker-spatial-x-upper-enabled", fades::fade_x_upper_enabled},
        {"speaker-spatial-x-upper-zero", fades::fade_x_upper_start},
        {"speaker-spatial-x-upper-fade", fades::fade_x_upper_stop},
        {"speaker-spatial-y-lower-enabled", fades::fade_y_lower_enabled},
        {"speaker-spatial-y-lower-zero", fades::fade_y_lower_stop},
        {"speaker-spatial-y-lower-fade", fades::fade_y_lower_start},
        {"speaker-spatial-y-upper-enabled", fades::fade_y_upper_enabled},
        {"speaker-spatial-y-upper-zero", fades::fade_y_upper_start},
        {"speaker-spatial-y-upper-fade", fades::fade_y_upper_stop},
        {"speaker-spatial-z-lower-enabled", fades::fade_z_lower_enabled},
        {"speaker-spatial-z-lower-zero", fades::fade_z_lower_stop},
        {"speaker-spatial-z-lower-fade", fades::fade_z_lower_start},
        {"speaker-spatial-z-upper-enabled", fades::fade_z_upper_enabled},
        {"speaker-spatial-z-upper-zero", fades::fade_z_upper_start},
        {"speaker-spatial-z-upper-fade", fades::fade_z_upper_stop},
    };
    return renames;
}

void upgradeSpatialSystemToVersion2(juce::ValueTree system)
{
    system.setProperty(ids::SPATIAL_SYSTEM::sizeMultiplier, 1.0, nullptr);
    for (const auto& [oldName, newName] : spatialSystemRenames())
    {
        // Without this test an absent fade would be stored under its new name as an empty value.
        if (!system.hasProperty(oldName))
            continue;
        // The value must be copied before the old property is removed, as it is read from there.
        system.setProperty(newName, system.getProperty(oldName), nullptr);
        system.removeProperty(oldName, nullptr);
    }
}

} // namespace

void upgradeTree(juce::ValueTree tree)
{
    if (!tree.isValid())
        return;
    switch (storedVersion(tree))
    {
    // The version is not read again between the steps, so each case lists all steps from its
    // version on. A new step has to be added to both cases.
    case 1:
        upgradeTreeToVersion2(tree);
        upgradeTreeToVersion3(tree);
        break;
    case 2:
        upgradeTreeToVersion3(tree);
        break;
    default:
        // The current version, or one this program does not know: left as it is.
        break;
    }
}

// Does not check the version itself: run on a source that is already at version 2, it would set
// the pan modes and the near gain back to their defaults. upgradeTree calls it for version 1 only.
void upgradeTreeToVersion2(juce::ValueTree tree)
{
    if (!tree.isValid())
        return;
    const auto& type = tree.getType();
    // Other uuid collections match no branch and just get the new version number.
    if (type == types::_special::UUID_COLLECTION &&
        tree.getProperty(ids::_special::id) == juce::var(collections::SOURCES))
        assignMissingOscIds(tree);
    else if (type == types::SOURCE)
        upgradeSourceToVersion2(tree);
    else if (type == types::SPATIAL_SYSTEM)
        upgradeSpatialSystemToVersion2(tree);

    // Set for every type, also where nothing else changed. applyTree may upgrade the same copy
    // twice, and this number keeps the second pass from resetting a source's pan modes.
    tree.setProperty(ids::_special::treeVersion, 2, nullptr);
}

void upgradeTreeToVersion3(juce::ValueTree tree)
{
    if (!tree.isValid())
        return;
    // With 3 stored, upgradeTree takes its default branch the next time and leaves the node as it
    // is.
    tree.setProperty(ids::_special::treeVersion, 3, nullptr);
}

} // namespace selvane::vt
