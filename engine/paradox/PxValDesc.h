#pragma once

#include "engine/Dbi.h"
#include "engine/paradox/PxVal.h"

namespace engine::paradox {

// A field check of the .VAL as the engine's record; values in the field's
// logical form (`field` is the descriptor of the checked field).
VCHKDesc MakeVchkDesc(const TPxFieldCheck& check, const FLDDesc& field);

// A constraint as the engine's record, numbered `number` (from 1); the other
// table named by its path in this table's folder.
RINTDesc MakeRintDesc(const TPxRefIntegrity& constraint, UINT16 number);

} // namespace engine::paradox
