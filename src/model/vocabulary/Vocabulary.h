#pragma once

// The whole vocabulary of the show model: tree types, collection ids and property names.

#include "model/vocabulary/Ids.h"
#include "model/vocabulary/Types.h"
