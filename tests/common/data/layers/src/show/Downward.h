#pragma once

// The show builds on every layer below it: the layer check allows these.
#include "common/log/Log.h"
#include "corelink/connection/Connection.h"
#include "osc/OSCManager.h"
