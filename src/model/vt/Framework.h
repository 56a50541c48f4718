#pragma once

// Everything a tree type's header needs: vocabulary, type nodes, readers, value forms,
// collections, counts and enum tables.

#include "model/Counting.h"
#include "model/enums/ModelEnums.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/CollectionReaders.h"
#include "model/vt/Navigation.h"
#include "model/vt/Reader.h"
#include "model/vt/TreeListeners.h"
#include "model/vt/TypeNode.h"
#include "model/vt/ValueForms.h"
