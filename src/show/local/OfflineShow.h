#pragma once

// The one class of show the show manager makes offline: a new show, a show opened from a file
// and an example show are all offline shows (a local show of ShowType 1).

#include "show/local/LocalShow.h"

namespace selvane
{

class OfflineShow : public LocalShow
{
public:
    /** `juce::File()` for a show without a file (a new show, an example show); `document`, when
        given, is the file's content already read. */
    explicit OfflineShow(const juce::File& file, std::shared_ptr<const juce::XmlElement> document = nullptr)
        : LocalShow(ShowType::local, file, std::move(document))
    {
    }
};

} // namespace selvane
