/*
 * Prepares what a page needs to use the bridge: the script text with its start data filled in, and
 * HTML that loads that script. The data is written as JSON over a placeholder in the template. For
 * the HTML, a lower-cased copy is searched while the original is cut, so the case of tags does not
 * matter and the page's own text stays as it was.
 */
#include "webhost/server/BridgeScript.h"

#include "webhost/server/PageJson.h"

#include "common/log/Log.h"

#include <algorithm>
#include <cctype>

namespace selvane::web
{
namespace
{

constexpr std::string_view placeholder = "__SELVANE_INITIALISATION_DATA__";

std::string lowerCase(std::string_view text)
{
    // Changes the text byte for byte, so a position found in the result is the same position in
    // the original.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

/** Position just past the '>' of the first tag `<name ...>` (not `<nameX`), or npos. */
std::size_t endOfOpeningTag(const std::string& lower, std::string_view name)
{
    const auto opening = "<" + std::string(name);
    for (auto at = lower.find(opening); at != std::string::npos; at = lower.find(opening, at + 1))
    {
        const auto next = at + opening.size();
        // In a search for head, a header tag matches the prefix but goes on with 'e', so the
        // search moves on.
        if (next < lower.size() && lower[next] != '>' &&
            !std::isspace(static_cast<unsigned char>(lower[next])))
            continue;
        const auto close = lower.find('>', next);
        return close == std::string::npos ? std::string::npos : close + 1;
    }
    return std::string::npos;
}

} // namespace

std::string makeBridgeScript(const Options& options, const juce::StringArray& functionNames)
{
    auto* data = new juce::DynamicObject();
    juce::var initialisationData(data);
    for (const auto& [name, values] : options.getInitialisationData())
        if (name.isNotEmpty())
            data->setProperty(name, values);
    juce::Array<juce::var> names;
    for (const auto& name : functionNames)
        names.add(name);
    // Set after the options' own entries, so that an entry of this name cannot replace the
    // function list.
    data->setProperty("__juce__functions", names);

    const auto json = writeJson(initialisationData);
    if (json.replacedValues > 0)
        LOG_WARNING("The page's initialisation data held {} values without a JSON form; they read as null",
                    json.replacedValues);

    std::string script(bridgeScriptTemplate());
    const auto at = script.find(placeholder);
    if (at != std::string::npos)
        script.replace(at, placeholder.size(), json.text);
    return script;
}

std::string injectBridgeScript(std::string_view html)
{
    const std::string text(html);
    const auto lower = lowerCase(html);
    auto at = endOfOpeningTag(lower, "head");
    if (at == std::string::npos)
        at = endOfOpeningTag(lower, "html");
    if (at == std::string::npos)
        at = lower.rfind("<!doctype", 0) == 0 ? endOfOpeningTag(lower, "!doctype") : 0;
    // A doctype without its closing bracket gives npos, with which appending the rest of the text
    // would throw.
    if (at == std::string::npos)
        at = 0;
    std::string result;
    result.reserve(text.size() + bridgeScriptElement.size());
    result.append(text, 0, at).append(bridgeScriptElement).append(text, at);
    return result;
}

} // namespace selvane::web
