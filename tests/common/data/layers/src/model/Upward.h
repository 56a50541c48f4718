#pragma once

// The model reaching up into the OSC layer: the layer check refuses it.
#include "osc/OSCManager.h"
