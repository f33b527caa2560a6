#pragma once

#include "engine/Dbi.h"
#include "tools/morkaline-db/JsonWriter.h"

namespace morkalinedb {

// Each record as one JSON object, every member under its own name: numbers as
// numbers, BOOL16 members as true/false (a BOOL16 holding another value, such
// as TODAYVAL, as its number), texts up to their zero, arrays in full.
void WriteJson(TJsonWriter& json, const engine::CURProps& props);
void WriteJson(TJsonWriter& json, const engine::FLDDesc& field);
void WriteJson(TJsonWriter& json, const engine::IDXDesc& index);
void WriteJson(TJsonWriter& json, const engine::VCHKDesc& check);
void WriteJson(TJsonWriter& json, const engine::RINTDesc& constraint);

} // namespace morkalinedb
