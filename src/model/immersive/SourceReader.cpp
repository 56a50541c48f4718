#include "model/immersive/SourceReader.h"

#include "common/log/Log.h"

#include <cmath>
#include <limits>

namespace selvane::vt::immersive
{

namespace
{

constexpr long long intMax = std::numeric_limits<int>::max();
constexpr long long intMin = std::numeric_limits<int>::min();

/** The integer a text starts with, read as atol reads it (leading white space, an optional
    sign, the digits up to the first other character; 0 without digits), or empty when that
    integer lies beyond int. */
std::optional<int> leadingInt(juce::String::CharPointerType p)
{
    p = p.findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    long long value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        value = value * 10 + (c - '0');
        if (value > intMax + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < intMin || value > intMax)
        return std::nullopt;
    return static_cast<int>(value);
}

bool isSpace(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Tokens that hold only zeros are the stored form of "no input". */
bool isNoInputToken(const juce::String& token)
{
    return token.containsOnly("0");
}

juce::String sourceName(const juce::ValueTree& tree)
{
    return tree.getProperty(ids::_special::uuid).toString();
}

} // namespace

template <TableEnum E>
E SourceReader::readEnum(const juce::Identifier& property, E fallback) const
{
    const auto& value = getValueTree().getProperty(property);
    if (const auto known = tryFromVar<E>(value))
        return *known;
    if (isValid())
        LOG_WARNING("Source {}: \"{}\" holds \"{}\", which is none of its values; reading it as \"{}\"",
                    sourceName(getValueTree()), property.toString(), value.toString(),
                    enumTable<E>().toString(fallback));
    return fallback;
}

juce::Uuid SourceReader::getUuid() const
{
    return getProperty<juce::Uuid>(ids::_special::uuid);
}

juce::String SourceReader::getName() const
{
    return getProperty<juce::String>(ids::SOURCE::name);
}

void SourceReader::setName(const juce::String& name, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::name, name, undoManager);
}

Vec3 SourceReader::getPosition() const
{
    return {getX(), getY(), getZ()};
}

float SourceReader::getX() const
{
    return getProperty<float>(ids::SOURCE::x);
}

float SourceReader::getY() const
{
    return getProperty<float>(ids::SOURCE::y);
}

float SourceReader::getZ() const
{
    return getProperty<float>(ids::SOURCE::z);
}

void SourceReader::setX(float x, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::x, x, undoManager);
}

void SourceReader::setY(float y, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::y, y, undoManager);
}

void SourceReader::setZ(float z, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::z, z, undoManager);
}

void SourceReader::setPosition(Vec3 position, juce::UndoManager* undoManager)
{
    setX(position.x, undoManager);
    setY(position.y, undoManager);
    setZ(position.z, undoManager);
}

float SourceReader::getSize() const
{
    return getProperty<float>(ids::SOURCE::size);
}

float SourceReader::getWidth() const
{
    return getProperty<float>(ids::SOURCE::width);
}

float SourceReader::getGain() const
{
    return getProperty<float>(ids::SOURCE::gain_db);
}

float SourceReader::getNearGain() const
{
    return getProperty<float>(ids::SOURCE::nearGain_db);
}

void SourceReader::setSize(float size, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::size, size, undoManager);
}

void SourceReader::setWidth(float width, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::width, width, undoManager);
}

void SourceReader::setGain(float gainDb, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::gain_db, gainDb, undoManager);
}

void SourceReader::setNearGain(float gainDb, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::nearGain_db, gainDb, undoManager);
}

double SourceReader::getYaw() const
{
    return getProperty<double>(ids::SOURCE::yaw);
}

double SourceReader::getPitch() const
{
    return getProperty<double>(ids::SOURCE::pitch);
}

double SourceReader::getRoll() const
{
    return getProperty<double>(ids::SOURCE::roll);
}

void SourceReader::setYaw(double yaw, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::yaw, yaw, undoManager);
}

void SourceReader::setPitch(double pitch, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::pitch, pitch, undoManager);
}

void SourceReader::setRoll(double roll, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::roll, roll, undoManager);
}

SourceStatus SourceReader::getStatus() const
{
    return readEnum(ids::SOURCE::status, SourceStatus::enabled);
}

SourceLock SourceReader::getLock() const
{
    return readEnum(ids::SOURCE::lock, SourceLock::disabled);
}

SourceControl SourceReader::getControl() const
{
    return readEnum(ids::SOURCE::control, SourceControl::osc);
}

SourceIcon SourceReader::getIcon() const
{
    return readEnum(ids::SOURCE::icon, SourceIcon::mic);
}

SourceKind SourceReader::getType() const
{
    return readEnum(ids::SOURCE::type, SourceKind::spatial);
}

AutoZ SourceReader::getAutoZ() const
{
    return readEnum(ids::SOURCE::autoZ, AutoZ::off);
}

DistanceMode SourceReader::getDistanceMode() const
{
    return readEnum(ids::SOURCE::distanceMode, DistanceMode::off);
}

SpatialPanMode SourceReader::getSpatialPanMode() const
{
    return readEnum(ids::SOURCE::spatialPanMode, SpatialPanMode::wav);
}

PerformerPanMode SourceReader::getPerformerPanMode() const
{
    return readEnum(ids::SOURCE::performerPanMode, PerformerPanMode::precedence);
}

SourceLayout SourceReader::getLayout() const
{
    return readEnum(ids::SOURCE::layout, SourceLayout::mono);
}

std::optional<SourceControl> SourceReader::tryGetControl() const
{
    return tryGetProperty<SourceControl>(ids::SOURCE::control);
}

std::optional<SourceLayout> SourceReader::tryGetLayout() const
{
    return tryGetProperty<SourceLayout>(ids::SOURCE::layout);
}

void SourceReader::setStatus(SourceStatus status, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::status, status, undoManager);
}

void SourceReader::setLock(SourceLock lock, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::lock, lock, undoManager);
}

void SourceReader::setControl(SourceControl control, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::control, control, undoManager);
}

void SourceReader::setIcon(SourceIcon icon, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::icon, icon, undoManager);
}

void SourceReader::setType(SourceKind type, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::type, type, undoManager);
}

void SourceReader::setAutoZ(AutoZ autoZ, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::autoZ, autoZ, undoManager);
}

void SourceReader::setDistanceMode(DistanceMode mode, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::distanceMode, mode, undoManager);
}

void SourceReader::setSpatialPanMode(SpatialPanMode mode, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::spatialPanMode, mode, undoManager);
}

void SourceReader::setPerformerPanMode(PerformerPanMode mode, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::performerPanMode, mode, undoManager);
}

void SourceReader::setLayout(SourceLayout layout, juce::UndoManager* undoManager)
{
    if (tryGetLayout() == layout)
        return;
    setProperty(ids::SOURCE::layout, layout, undoManager);
    const auto count = static_cast<std::size_t>(channelsInLayout(layout).get());
    setInputs(dtos::immersive::SourceInputs(count), undoManager);
}

juce::String SourceReader::getColour() const
{
    return getProperty<juce::String>(ids::SOURCE::colour);
}

void SourceReader::setColour(const juce::String& colour, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::colour, colour, undoManager);
}

std::optional<int> SourceReader::getOscId() const
{
    const auto& value = getValueTree().getProperty(ids::SOURCE::oscId);
    if (value.isVoid())
        return std::nullopt;
    if (value.isInt() || value.isBool())
        return static_cast<int>(value);

    std::optional<int> number;
    if (value.isString())
    {
        const auto text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        number = leadingInt(text.getCharPointer());
    }
    else if (value.isInt64())
    {
        const auto wide = static_cast<juce::int64>(value);
        if (wide >= intMin && wide <= intMax)
            number = static_cast<int>(wide);
    }
    else if (value.isDouble())
    {
        const auto d = static_cast<double>(value);
        if (std::isfinite(d) && d > static_cast<double>(intMin) - 1.0 &&
            d < static_cast<double>(intMax) + 1.0)
            number = static_cast<int>(d);
    }

    if (!number)
        LOG_WARNING("Source {}: \"oscId\" \"{}\" is no OSC number; the source has none",
                    sourceName(getValueTree()), value.toString());
    return number;
}

void SourceReader::setOscId(std::optional<int> oscId, juce::UndoManager* undoManager)
{
    if (oscId)
        setProperty(ids::SOURCE::oscId, *oscId, undoManager);
    else
        setProperty(ids::SOURCE::oscId, juce::var(), undoManager);
}

std::optional<juce::Uuid> SourceReader::getVenueLayer() const
{
    return getProperty<std::optional<juce::Uuid>>(ids::SOURCE::venueLayer);
}

void SourceReader::setVenueLayer(std::optional<juce::Uuid> layer, juce::UndoManager* undoManager)
{
    setProperty(ids::SOURCE::venueLayer, layer, undoManager);
}

dtos::immersive::SourceInputs SourceReader::getInputs() const
{
    const auto count = static_cast<std::size_t>(channelsInLayout(getLayout()).get());
    dtos::immersive::SourceInputs inputs;
    inputs.reserve(count);

    // Only the tokens the layout takes are read; the rest of the text is cut off anyway.
    const auto text = getProperty<juce::String>(ids::SOURCE::inputs);
    auto p = text.getCharPointer();
    while (inputs.size() < count)
    {
        while (isSpace(*p))
            ++p;
        if (p.isEmpty())
            break;
        auto end = p;
        while (!end.isEmpty() && !isSpace(*end))
            ++end;
        const juce::String token(p, end);
        p = end;

        const auto value = leadingInt(token.getCharPointer());
        auto number = value ? toInputNumber(*value) : std::nullopt;
        if (!number && !isNoInputToken(token))
            LOG_WARNING("Source {}: input \"{}\" is no input channel from 1 to 512; reading it as none",
                        sourceName(getValueTree()), token);
        inputs.push_back(number);
    }
    inputs.resize(count);

    Ensures(inputs.size() == count);
    return inputs;
}

void SourceReader::setInputs(const dtos::immersive::SourceInputs& inputs, juce::UndoManager* undoManager)
{
    juce::StringArray entries;
    for (const auto& input : inputs)
        entries.add(juce::String(input ? input->get() : 0));
    setProperty(ids::SOURCE::inputs, entries.joinIntoString(" "), undoManager);
}

void SourceReader::setFromDto(const dtos::immersive::SourceDto& dto, juce::UndoManager* undoManager)
{
    setUuid(dto.uuid, undoManager);
    setName(dto.name, undoManager);
    setStatus(dto.status, undoManager);
    setLock(dto.lock, undoManager);
    setControl(dto.control, undoManager);
    setIcon(dto.icon, undoManager);
    setType(dto.type, undoManager);
    setColour(dto.colour, undoManager);
    setX(dto.position.x, undoManager);
    setY(dto.position.y, undoManager);
    setZ(dto.position.z, undoManager);
    setAutoZ(dto.autoZ, undoManager);
    setPerformerPanMode(dto.performerPanMode, undoManager);
    setSpatialPanMode(dto.spatialPanMode, undoManager);
    setDistanceMode(dto.distanceMode, undoManager);
    setSize(dto.size, undoManager);
    setGain(dto.gain, undoManager);
    setNearGain(dto.nearGain, undoManager);
    setOscId(dto.oscId, undoManager);
    setLayout(dto.layout, undoManager);
    setInputs(dto.inputs, undoManager);
    setYaw(dto.yaw, undoManager);
    setPitch(dto.pitch, undoManager);
    setRoll(dto.roll, undoManager);
    setWidth(dto.width, undoManager);
    setVenueLayer(dto.venueLayer, undoManager);
}

} // namespace selvane::vt::immersive
