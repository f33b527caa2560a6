#pragma once

#include <QString>

// The short type text a box shows for an engine field type and subtype; empty for a type
// the engine does not define.
QString FieldTypeCode(int FldType, int SubType);
