#include "snapshots/file/SnapshotDocument.h"

#include "common/text/Utf8.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace selvane::snapshots
{

namespace
{

constexpr std::string_view byteOrderMark{"\xEF\xBB\xBF"};

/** How much of a file is read when only its outermost element is wanted: far more than the
    declaration and the root's start tag of any show or snapshot file need. */
constexpr std::size_t outerElementReadBytes = 64 * 1024;

/** The start of the file up to the last '>' among its first outerElementReadBytes bytes (a '>'
    never lies inside a UTF-8 sequence, so the cut leaves whole characters), or no value when the
    file cannot be read. A file that is no longer than that comes whole. */
std::optional<juce::MemoryBlock> readHead(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return std::nullopt;
    juce::MemoryBlock head;
    head.setSize(outerElementReadBytes);
    const auto read = in.read(head.getData(), static_cast<int>(head.getSize()));
    if (read < 0)
        return std::nullopt;
    head.setSize(static_cast<std::size_t>(read));
    if (!in.isExhausted())
    {
        const std::string_view text(static_cast<const char*>(head.getData()), head.getSize());
        head.setSize(text.rfind('>') + 1); // npos + 1 is 0: nothing of use in the head
    }
    return head;
}

/** Moves `i` past the next `end`; false when there is none. */
bool skipPast(std::string_view text, std::size_t& i, std::string_view end)
{
    const auto found = text.find(end, i);
    if (found == std::string_view::npos)
        return false;
    i = found + end.size();
    return true;
}

} // namespace

float storedTransitionTime(const juce::XmlElement& document)
{
    const auto seconds = document.getDoubleAttribute(document::transitionTime_s, 0.0);
    if (!std::isfinite(seconds) || std::abs(seconds) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(seconds);
}

std::optional<juce::String> findXmlTextFault(const juce::String& xmlText, int maxDepth)
{
    // JUCE parses elements (and frees them) recursively, one level per nested element: count
    // the levels the way it opens and closes them, without building anything.
    const std::string_view text(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos)
    {
        const auto rest = text.substr(i);
        bool closed = true;
        if (rest.starts_with("<?"))
            closed = skipPast(text, i, "?>");
        else if (rest.starts_with("<!--"))
            closed = skipPast(text, i, "-->");
        else if (rest.starts_with("<![CDATA["))
            closed = skipPast(text, i, "]]>");
        else if (rest.starts_with("<!"))
            return juce::String("a document type declaration is not accepted");
        else if (rest.starts_with("</"))
        {
            depth = juce::jmax(0, depth - 1);
            closed = skipPast(text, i, ">");
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (j >= text.size())
                break; // unterminated: the parser stops there
            if (text[j - 1] != '/' && ++depth > maxDepth)
                return "elements nest deeper than " + juce::String(maxDepth) + " levels";
            i = j + 1;
        }
        if (!closed)
            break;
    }
    return std::nullopt;
}

std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file, bool outerElementOnly,
                                              juce::String& fault)
{
    fault.clear();
    if (!file.existsAsFile())
    {
        fault = "the file does not exist";
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error))
    {
        fault = "it is no regular file";
        return nullptr;
    }
    if (file.getSize() > maxDocumentBytes)
    {
        fault = "the file is larger than " + juce::String(maxDocumentBytes) + " bytes";
        return nullptr;
    }

    // The root's attributes lie at the start: a whole show file is not read for them.
    if (outerElementOnly)
    {
        if (const auto head = readHead(file); head.has_value() && head->getSize() > 0)
            return readXmlBytes(head->getData(), head->getSize(), true, fault);
    }

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
    {
        fault = "the file cannot be read";
        return nullptr;
    }
    // The size may have changed since it was looked at.
    if (static_cast<juce::int64>(bytes.getSize()) > maxDocumentBytes)
    {
        fault = "the file is larger than " + juce::String(maxDocumentBytes) + " bytes";
        return nullptr;
    }

    return readXmlBytes(bytes.getData(), bytes.getSize(), outerElementOnly, fault);
}

std::unique_ptr<juce::XmlElement> readXmlBytes(const void* data, std::size_t size, bool outerElementOnly,
                                               juce::String& fault)
{
    fault.clear();
    if (static_cast<juce::int64>(size) > maxDocumentBytes)
    {
        fault = "the document is larger than " + juce::String(maxDocumentBytes) + " bytes";
        return nullptr;
    }

    auto view = std::string_view(static_cast<const char*>(data), size);
    if (view.starts_with(byteOrderMark))
        view.remove_prefix(byteOrderMark.size());
    const auto text = stringFromUtf8(view.data(), view.size());
    if (!text.has_value())
    {
        fault = "the file is not UTF-8 text";
        return nullptr;
    }
    if (auto found = findXmlTextFault(*text))
    {
        fault = *found;
        return nullptr;
    }

    // Parsed from the text: without an input source JUCE resolves no external entities.
    juce::XmlDocument parser(*text);
    auto element = parser.getDocumentElement(outerElementOnly);
    if (element == nullptr)
        fault = "no XML element: " + parser.getLastParseError();
    return element;
}

bool writeXmlFile(const juce::XmlElement& document, const juce::File& file,
                  const juce::XmlElement::TextFormat& format)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    juce::TemporaryFile temporary(file, file.getSiblingFile(".saving-" + juce::Uuid().toString() + ".tmp"));
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        document.writeTo(out, format);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace selvane::snapshots
