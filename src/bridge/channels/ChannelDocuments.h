#pragma once

// The records of "inputChannels.json" and "outputChannels.json": one object per channel, in
// child order, with its dynamics, equaliser and (outputs) direct inputs. Every member is always
// written; a missing property reads as 0, false or the empty text, and a missing sub-tree or
// collection gives zero values or an empty array, so no tree, not even one the Core sent, can
// make a document fail.

#include "bridge/kit/Json.h"
#include "model/show/ChannelsReader.h"

#include <rapidjson/document.h>

namespace selvane
{

rapidjson::Value writeInputChannels(const vt::InputChannelsReader& channels, web::JsonAllocator& allocator);
rapidjson::Value writeOutputChannels(const vt::OutputChannelsReader& channels, web::JsonAllocator& allocator);
/** "makeupGain_dB", "expander", "compressor". */
rapidjson::Value writeDynamics(const vt::DynamicsReader& dynamics, web::JsonAllocator& allocator);
/** "gain_dB", "enabled", "bands". */
rapidjson::Value writeEq(const vt::EqReader& eq, web::JsonAllocator& allocator);
/** "inputChannel", "gain_dB", "delay_ms" per direct input, in child order. */
rapidjson::Value writeDirectInputs(const vt::DirectInputsReader& directInputs, web::JsonAllocator& allocator);

} // namespace selvane
