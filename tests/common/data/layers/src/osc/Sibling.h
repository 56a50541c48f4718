#pragma once

// OSC and the Core link are siblings: the layer check refuses either including the other.
#include "corelink/connection/Connection.h"
#include "model/Counting.h"
