#pragma once

// Reads JUCE's binary stream forms (ValueTree::writeToStream, var::writeToStream, writeString,
// writeCompressedInt) from bytes that came from outside: a file or the Core. JUCE's own
// readFromStream trusts what it reads: it reserves whatever a count claims, reads past the end
// as zeros and recurses as deep as the data nests. This reader checks every count and length
// against the bytes that remain before it uses them, caps the nesting depth, refuses text that
// is not UTF-8 and names that are no identifiers, and never allocates more than the bytes at
// hand can fill. Once a read has failed, every later read fails too; `getError` says why.
//
// Numbers that are not finite are of no use to any reader of the model: a tree's property that
// holds one (also inside an array) is left out and counted. `readVar` hands such a value back
// as it is, for the caller to judge with `isFiniteValue`. An empty binary value reads as void
// (JUCE's comparison of empty blocks is undefined).

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace selvane::vt::io
{

/** True unless the value is, or is an array that holds, a number that is not finite. */
bool isFiniteValue(const juce::var& value);

class BoundedTreeReader
{
public:
    struct Limits
    {
        /** Trees nested in trees, and arrays in arrays, up to this many levels. */
        int maxDepth = 64;
    };

    BoundedTreeReader(const void* data, std::size_t size, Limits limits);
    BoundedTreeReader(const void* data, std::size_t size);
    /** Reads the block in place: it must outlive the reader. */
    explicit BoundedTreeReader(const juce::MemoryBlock& block);
    explicit BoundedTreeReader(juce::MemoryBlock&&) = delete;

    std::optional<std::uint8_t> readByte();
    /** The writeCompressedInt form. */
    std::optional<int> readCompressedInt();
    /** The writeString form: UTF-8 up to a zero byte, which must be there. */
    std::optional<juce::String> readString();
    /** A text in the writeString form that is a valid juce::Identifier (a type or property name). */
    std::optional<juce::String> readIdentifier(const char* what = "a name");
    /** The var stream form. */
    std::optional<juce::var> readVar();
    /** The ValueTree stream form: a tree with a type, its properties and its children. */
    std::optional<juce::ValueTree> readTree();

    std::size_t getRemaining() const noexcept { return end - position; }
    bool hasFailed() const noexcept { return failed; }
    /** What made the first failed read fail, with the offset where it happened. */
    const juce::String& getError() const noexcept { return error; }
    /** Properties left out of trees read so far because they held a number that is not finite. */
    int getDroppedNonFiniteNumbers() const noexcept { return droppedNonFinite; }

private:
    std::optional<juce::var> readVarAt(int depth);
    std::optional<juce::ValueTree> readTreeAt(int depth);
    bool fail(const juce::String& why);
    bool need(std::size_t bytes, const char* what);

    const std::uint8_t* const data;
    std::size_t position = 0;
    std::size_t end;
    const Limits limits;
    bool failed = false;
    juce::String error;
    int droppedNonFinite = 0;
};

} // namespace selvane::vt::io
