#pragma once

// The venue's 3-D model as the VENUE_MODEL "data" text holds it: one line of JSON with the
// model's uuid, its type, the model text the page sent (never decoded here) and its file name.

#include <juce_core/juce_core.h>

namespace selvane
{

struct VenueModelRecord
{
    /** The only type the page makes. */
    static inline const juce::String gltfType{"base64GzipCompressedGLTFBinary"};

    juce::String uuid;
    juce::String type;
    juce::String data;
    juce::String fileName;

    /** {"uuid": ..., "type": ..., "data": ..., "fileName": ...} on one line. */
    juce::String toJson() const;

    /** The record of a "data" text. Anything but a JSON object (the empty text, a text that is no
        JSON, an array, a number) gives the empty record; a missing member gives the empty text.
        Never throws, whatever the text: it may come from a file or the Core. */
    static VenueModelRecord fromJson(const juce::String& json);

    friend bool operator==(const VenueModelRecord&, const VenueModelRecord&) = default;
};

} // namespace selvane
