#pragma once

// The SHOW and CHANNELS trees with their type nodes and readers.

#include "model/show/ChannelCount.h"
#include "model/show/ChannelReaders.h"
#include "model/show/ChannelsReader.h"
#include "model/show/ShowReader.h"
