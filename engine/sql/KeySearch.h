#pragma once

#include "engine/Cursor.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_value;

namespace engine {

// Finds the records whose first key field equals a value, on a cursor that
// follows its primary index. Numbers, dates and times are in the same order
// in the index and in SQLite, so they are found by binary search over the
// key order; alpha keys sort by the table's sort order, which SQLite does not
// know, so they are found through a map built on the first search. SQLite
// checks the constraint again on every record returned.
class TKeySearch {
public:
    // Whether a key field of this descriptor can be searched (and SQLite's
    // order of its values is the index's).
    static bool CanSearch(const FLDDesc& key);
    static bool SameOrderAsSql(const FLDDesc& key);

    TKeySearch(TDbiCursor& cursor, UINT16 keyFieldNumber);
    // Positions in the cursor's order, ascending.
    std::vector<UINT32> Find(sqlite3_value* value);

private:
    enum class TMode { Number, IsoText, Alpha };

    int CompareAt(UINT32 position, long double number, const std::string& text);

    TDbiCursor& FCursor;
    std::size_t FField;
    TMode FMode;
    TFieldMask FKeyMask; // only the key field is read
    std::vector<TValue> FRecord;
    std::optional<std::unordered_map<std::string, std::vector<UINT32>>> FAlpha;
};

} // namespace engine
