/*
 * Reads the two inputs of the translation functions: the options text, once at creation, and the
 * arguments of each message. The options text passes a scan of its nesting and number lengths
 * before JUCE's parser sees it, and then every key is checked separately. ArgumentCursor splits
 * reading into takes, which advance, and peeks, which do not, so callers take the target and band
 * first and peek at the values last.
 */
#include "osc/translations/TranslationOptions.h"

#include "osc/OSCUtils.h"

#include <cmath>

namespace selvane::osc
{

namespace
{
/** An options object is flat; anything nested deeper is no options text. */
constexpr int maxNesting = 8;
/** JUCE's parser reads the digits before a fraction or exponent into a 64-bit integer, and
    an exponent into an int, without overflow checks; longer runs are refused before it sees
    them. */
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 6;

bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

/** True when JUCE's parser may be given the text: nesting, integer parts and exponents within
    bounds. Strings are skipped; the parser itself rejects whatever else is malformed. */
bool isSafeToParse(const juce::String& text)
{
    enum class Run
    {
        integer,
        fraction,
        exponent
    };

    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;
    // Together with beforeSign this is all the context needed to tell which part of a number a
    // digit run belongs to.
    juce::juce_wchar previous = 0; // last character outside strings, blanks skipped
    juce::juce_wchar beforeSign = 0;
    int digitRun = 0;
    auto run = Run::integer;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            // An escaped quote does not end the string. Brackets and digits inside strings count
            // toward no limit.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (isDigit(c))
        {
            // A run is classified once, at its first digit. In -1.5e-12 the 1 starts an integer
            // run, the 5 follows a point and starts a fraction, and the 1 of 12 follows a sign
            // with 'e' before it and starts an exponent of two digits.
            if (digitRun == 0)
            {
                const bool signed_ = previous == '-' || previous == '+';
                const auto mark = signed_ ? beforeSign : previous;
                if (mark == 'e' || mark == 'E')
                    run = Run::exponent;
                else if (previous == '.')
                    run = Run::fraction;
                else
                    run = Run::integer;
            }
            ++digitRun;
            // Eighteen digits stay below the 64-bit limit of about 9.2e18, which nineteen could
            // exceed. Fraction digits have no limit here.
            if ((run == Run::integer && digitRun > maxIntegerDigits) ||
                (run == Run::exponent && digitRun > maxExponentDigits))
                return false;
            previous = c;
            continue;
        }
        digitRun = 0;
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxNesting)
                return false;
        }
        else if (c == '}' || c == ']')
            --depth;
        if (!juce::CharacterFunctions::isWhitespace(c))
        {
            // The character before the sign must be saved before previous is overwritten, or the
            // exponent in 1e-5 would be taken for an integer part.
            if (c == '-' || c == '+')
                beforeSign = previous;
            previous = c;
        }
    }
    return true;
}

/** A JSON integer in int's range: written without fraction or exponent. */
std::optional<int> integerValue(const juce::var& value)
{
    // The parser yields a double for 2.0 and a 64-bit integer for 3000000000, so both are refused
    // rather than converted.
    if (value.isInt())
        return static_cast<int>(value);
    return std::nullopt;
}

std::optional<float> finiteNumber(const juce::var& value)
{
    // The type is checked first because a var would also convert texts and booleans to a number.
    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;
    // A number that fits a double but not a float, such as 1e300, becomes infinite here and is
    // refused.
    const auto number = static_cast<float>(static_cast<double>(value));
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}
} // namespace

TranslationOptions TranslationOptions::parse(const juce::String& json)
{
    TranslationOptions options;
    if (json.isEmpty() || !isSafeToParse(json))
        return options;

    const auto parsed = juce::JSON::parse(json);
    // The object belongs to parsed, so this pointer and the properties reference are valid only
    // while parsed lives.
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return options;
    const auto& properties = object->getProperties();

    // A refused value costs only its own key: {"channel": 3, "band": 9} gives channel 3 and no
    // band.
    if (const auto* value = properties.getVarPointer("channel"))
        if (const auto number = integerValue(*value); number && *number >= 1)
            options.channel = number;
    if (const auto* value = properties.getVarPointer("band"))
        if (const auto number = integerValue(*value); number && *number >= 1 && *number <= 8)
            options.band = number;
    if (const auto* value = properties.getVarPointer("property"); value != nullptr && value->isString())
        options.property = value->toString().toLowerCase();
    if (const auto* value = properties.getVarPointer("min"))
        options.min = finiteNumber(*value);
    if (const auto* value = properties.getVarPointer("max"))
        options.max = finiteNumber(*value);
    if (const auto* value = properties.getVarPointer("source"))
        if (const auto number = integerValue(*value); number && *number >= 1)
            options.source = number;
    return options;
}

std::optional<Target> ArgumentCursor::takeTarget()
{
    if (next >= message.size())
        return std::nullopt;
    // The position advances even when the argument proves unusable; the translation functions then
    // give up on the message.
    const auto& argument = message[next++];
    if (argument.isInt32())
        return Target(std::in_place_index<0>, argument.getInt32());
    if (argument.isFloat32())
    {
        if (const auto number = truncateToInt(argument.getFloat32()))
            return Target(std::in_place_index<0>, *number);
        return std::nullopt;
    }
    if (argument.isString())
        return Target(std::in_place_index<1>, argument.getString().toStdString());
    return std::nullopt;
}

std::optional<int> ArgumentCursor::takeWholeNumber()
{
    if (next >= message.size())
        return std::nullopt;
    const auto& argument = message[next++];
    if (argument.isInt32())
        return argument.getInt32();
    if (argument.isFloat32())
        return truncateToInt(argument.getFloat32());
    return std::nullopt;
}

bool ArgumentCursor::peekValues(float* values, int count) const
{
    // A take checks the size before it advances, so next never passes the end and this difference
    // is never negative.
    if (message.size() - next < count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        // Values are written as they are checked, so after a false return the array may be partly
        // filled and must not be used.
        const auto& argument = message[next + i];
        if (argument.isFloat32())
            values[i] = argument.getFloat32();
        else if (argument.isInt32())
            values[i] = static_cast<float>(argument.getInt32());
        else
            return false;
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

bool ArgumentCursor::isPropAt(int offset) const
{
    const auto index = next + offset;
    // The bounds test comes first, so a message that ends with its values simply has no marker.
    return index < message.size() && message[index].isString() && message[index].getString() == "prop";
}

} // namespace selvane::osc
