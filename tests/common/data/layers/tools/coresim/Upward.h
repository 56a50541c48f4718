#pragma once

// The Core simulator links the Core link only: the layer check refuses the show.
#include "coresim/Other.h"
#include "show/manager/ShowManager.h"
