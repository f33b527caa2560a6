#pragma once

#include "engine/paradox/PxVal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::paradox {

// Replaces the .VAL of the table at `tablePath` with one for `validity`, as
// one journaled change under the table's write lock. Returns the .VAL path.
std::string WriteValFile(const std::string& tablePath, const TPxValidity& validity);

// A new referential-integrity constraint between two existing tables.
struct TPxNewConstraint {
    std::string Name;
    std::vector<std::uint16_t> DependentFields; // in the master's key order
    TPxRiRule ModifyRule = TPxRiRule::Restrict;
    TPxRiRule DeleteRule = TPxRiRule::Restrict;
    // The engine keeps a maintained index on the foreign key: .Xnn for one
    // field, .XGn named after the constraint for several.
    bool CreateIndex = true;
};

// Adds the constraint to both tables' .VAL files (the dependent's child
// record, the master's dependent entry). Refuses (DBIERR_INVALIDPARAM) a
// master without a key, fields that do not match the key in number and
// type, a name either table uses already; refuses with "Master record
// missing." (EPxRuleError) when a dependent record names no master record.
void AddRefIntegrity(const std::string& dependentPath, const std::string& masterPath,
                     const TPxNewConstraint& constraint);

} // namespace engine::paradox
