/*
 * Turns var trees into compact JSON text and page text back into vars. On the way out, writeJson
 * starts the recursive write at depth 0, which appends to one string and counts the values it had
 * to replace. On the way in, parsePageJson runs its checks in a fixed order: encoding, bracket
 * depth, JUCE's parser, then a walk over the parsed numbers. The depth scan has to come before the
 * parser because it is what limits the parser's recursion. Nothing is kept between calls.
 */
#include "webhost/server/PageJson.h"

#include "common/text/Utf8.h"

#include <array>
#include <charconv>
#include <cmath>

namespace selvane::web
{
namespace
{

// The root is depth 0, so levels 0 to 256 are written and a value at 257 becomes null. An object
// that holds itself therefore ends there instead of exhausting the stack.
constexpr int maxWriteDepth = 256;

// Works byte by byte up to the terminating zero. The bytes of a multi-byte UTF-8 character are all
// 0x80 or above, so they match no case below and pass through unchanged.
void writeString(std::string& out, const juce::String& text)
{
    out += '"';
    const auto* raw = text.toRawUTF8();
    for (const auto* p = raw; *p != 0; ++p)
    {
        // Where char is signed, 0xC3 would be -61 and pass the c < 0x20 test as a control
        // character; unsigned it is 195.
        const auto c = static_cast<unsigned char>(*p);
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
            {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            }
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}

void writeDouble(std::string& out, double value)
{
    // to_chars gives the shortest text that reads back as the same double, whatever the locale:
    // 0.1 gives 0.1 and 1.0 gives 1. The longest such text has 24 characters, so 32 are enough. No
    // terminator is written, hence the length taken from end.
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

void write(std::string& out, const juce::var& value, int depth, int& replaced)
{
    const auto writeNull = [&]
    {
        out += "null";
        ++replaced;
    };
    if (depth > maxWriteDepth)
        return writeNull();

    // A void var is JSON's own null, so it does not count as replaced.
    if (value.isVoid())
        out += "null";
    else if (value.isBool())
        out += static_cast<bool>(value) ? "true" : "false";
    else if (value.isInt())
        out += std::to_string(static_cast<int>(value));
    else if (value.isInt64())
        out += std::to_string(static_cast<juce::int64>(value));
    else if (value.isDouble())
    {
        const auto d = static_cast<double>(value);
        // to_chars would write inf or nan here, which JSON does not know.
        if (!std::isfinite(d))
            return writeNull();
        writeDouble(out, d);
    }
    else if (value.isString())
        writeString(out, value.toString());
    else if (const auto* array = value.getArray())
    {
        out += '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ',';
            write(out, array->getReference(i), depth + 1, replaced);
        }
        out += ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out += '{';
        bool first = true;
        for (const auto& property : object->getProperties())
        {
            if (!first)
                out += ',';
            first = false;
            writeString(out, property.name.toString());
            out += ':';
            write(out, property.value, depth + 1, replaced);
        }
        out += '}';
    }
    else
        writeNull(); // undefined, methods, binary data, other objects
}

} // namespace

JsonText writeJson(const juce::var& value)
{
    JsonText result;
    write(result.text, value, 0, result.replacedValues);
    return result;
}

// One pass without recursion, so the depth of the text costs no stack. {"a":[1,"]"]} goes 1, 2, 1,
// 0 and gives 2; a text without brackets gives 0. It counts both bracket kinds alike and leaves
// matching them to the parser.
int jsonNestingDepth(std::string_view text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text)
    {
        if (inString)
        {
            // A backslash covers exactly one character: in "a\"" the middle quote does not end the
            // string, while after two backslashes the next quote does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

bool isFiniteDeep(const juce::var& value)
{
    if (value.isDouble())
        return std::isfinite(static_cast<double>(value));
    if (const auto* array = value.getArray())
    {
        for (const auto& item : *array)
            if (!isFiniteDeep(item))
                return false;
        return true;
    }
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            if (!isFiniteDeep(property.value))
                return false;
    }
    // Reached by objects that passed and by values that are neither double, array nor object.
    return true;
}

// Writes error only on a refusal, so after success the caller's string is as it was.
std::optional<juce::var> parsePageJson(std::string_view text, juce::String& error)
{
    // A zero byte is valid UTF-8 and so needs its own test; juce::String ends at the first one.
    if (!isValidUtf8(text) || text.find('\0') != std::string_view::npos)
    {
        error = "not UTF-8 text";
        return std::nullopt;
    }
    if (jsonNestingDepth(text) > maxJsonNesting)
    {
        error = "nested deeper than " + juce::String(maxJsonNesting) + " levels";
        return std::nullopt;
    }
    juce::var parsed;
    const auto result =
        juce::JSON::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), parsed);
    if (result.failed())
    {
        error = "not JSON: " + result.getErrorMessage();
        return std::nullopt;
    }
    // JSON syntax allows 1e999, which no double can hold, so passing the parser does not yet mean
    // that the numbers are finite.
    if (!isFiniteDeep(parsed))
    {
        error = "a number is not finite";
        return std::nullopt;
    }
    return parsed;
}

} // namespace selvane::web
