#pragma once

// The venue bridges in tests: a show manager with scripted dialogs, listeners that count each
// data set's announcements, documents as text with their uuids masked, and the venue's trees as
// text to tell that a call changed nothing.

#include "bridge/notifiers/DataChangedListener.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/venue/DocumentValues.h"
#include "show/support/ManagerTestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <regex>
#include <string>
#include <vector>

namespace selvane::test
{

/** Counts the announcements it hears and keeps the identifiers. */
class AnnouncementCounter : public DataChangedListener
{
public:
    void dataChanged(const juce::Identifier& identifier) override { heard.push_back(identifier); }
    int count() const { return static_cast<int>(heard.size()); }
    void clear() { heard.clear(); }

    std::vector<juce::Identifier> heard;
};

/** The document on one line. */
inline std::string documentText(const rapidjson::Value& document)
{
    return documents::toCompactJson(document);
}

/** The text with every uuid (32 hexadecimal digits, dashed or not) replaced by "<uuid>". */
inline std::string maskUuids(const std::string& text)
{
    static const std::regex uuid(
        "[0-9a-fA-F]{8}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{12}");
    return std::regex_replace(text, uuid, "<uuid>");
}

/** A tree with everything below it, as XML text. */
inline std::string treeText(const juce::ValueTree& tree)
{
    return tree.toXmlString().toStdString();
}

/** The names of an object's members in order, from a JSON text. */
inline std::vector<std::string> memberNames(const juce::var& object)
{
    std::vector<std::string> names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.push_back(property.name.toString().toStdString());
    return names;
}

/** A checked-in golden text of tests/bridge/data. */
inline std::string goldenText(const juce::String& name)
{
    return juce::File(SELVANE_TEST_DATA_DIR).getChildFile(name).loadFileAsString().trim().toStdString();
}

} // namespace selvane::test

namespace selvane::test
{

/** Runs a step of the show manager that may ask to save the current show, answering "Discard
    changes" when it asks. */
template <typename Step>
void withoutSaving(ManagerRig& rig, Step&& step)
{
    const auto asked = rig.prompt.count();
    step();
    if (rig.prompt.count() > asked)
        rig.prompt.answer(SaveAnswer::discard);
}

inline void closeWithoutSaving(ManagerRig& rig)
{
    withoutSaving(rig, [&] { rig.manager->closeShow(); });
}

inline void openNewShowWithoutSaving(ManagerRig& rig)
{
    withoutSaving(rig, [&] { rig.manager->openNewShow(); });
}

} // namespace selvane::test
