#pragma once

#include "engine/value/Value.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine::paradox {

class TPxRules;
class TPxWriter;

// Posting a record under its table's rules: the checks run first and a
// refused post (EPxRuleError) writes nothing anywhere. A master key that
// changes or goes under a cascade rule carries the change to the dependent
// records: their tables are changed in batches that commit right after this
// table's change, and roll back when it fails. `rules` must be those of the
// writer's table. Numbers are the writer's (chain order).
//
// A modify or delete takes the table's lock first and only then asks `find`
// which record it is: under the lock no other process moves it between
// finding and changing it. `find` throws to refuse.
using TRecordFinder = std::function<std::uint64_t(TPxWriter& writer)>;
std::uint64_t PostInsert(TPxWriter& writer, const TPxRules& rules, std::vector<TValue> values);
std::uint64_t PostModify(TPxWriter& writer, const TPxRules& rules, const TRecordFinder& find,
                         std::vector<TValue> values);
void PostDelete(TPxWriter& writer, const TPxRules& rules, const TRecordFinder& find);

} // namespace engine::paradox
