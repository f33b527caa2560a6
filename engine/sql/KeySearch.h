#pragma once

#include "engine/driver/Cursor.h"

#include <cstdint>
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
// know, so they are found through a map built on the first searches.
class TKeySearch {
public:
    // Whether a key field of this descriptor can be searched (and SQLite's
    // order of its values is the index's).
    static bool CanSearch(const FLDDesc& key);
    static bool SameOrderAsSql(const FLDDesc& key);

    TKeySearch(TDbiCursor& cursor, UINT16 keyFieldNumber);
    // Whether a search finds exactly the records whose key SQLite holds
    // equal to the value (numbers, compared as SQLite compares them), so
    // that SQLite need not check them again. Otherwise it may find a few
    // more (a NULL key among dates), which SQLite then leaves out.
    bool Exact() const { return FMode == TMode::Integer || FMode == TMode::Real; }

    // What a search found: the positions First..Last-1 in the cursor's order,
    // or, where equal keys need not lie together, those it put in a list.
    struct TFound {
        UINT32 First = 0;
        UINT32 Last = 0;
        bool Listed = false;
    };
    // Into `found`; `list` is the caller's, so that two scans of one table
    // keep theirs.
    void Find(sqlite3_value* value, std::vector<UINT32>& list, TFound& found);
    // Drops what earlier searches kept, so that a new statement sees the
    // table as it is now.
    void Forget();

private:
    enum class TMode { Integer, Real, IsoText, Alpha };
    // A value in the key field's own terms.
    struct TProbe {
        std::int64_t Int = 0;
        double Real = 0;
        std::string Text;
    };

    // False when no key of the field can equal the value.
    bool MakeProbe(sqlite3_value* value, TProbe& probe) const;
    // The key at a position against the probe, reading the record; a NULL
    // key is below every value, as in the index.
    int CompareAt(UINT32 position, const TProbe& probe);
    void SearchKept(const TProbe& probe, TFound& found) const;
    TFound SearchRecords(const TProbe& probe, UINT32 count);
    void KeepKeys(UINT32 count);
    TFound FindAlpha(sqlite3_value* value, std::vector<UINT32>& list);
    const TValue& KeyValue(UINT32 position);

    TDbiCursor& FCursor;
    std::size_t FField;
    TMode FMode;
    TValue FKey; // the key field alone is read
    // The keys of every record in order, read once a statement has searched
    // often (a join): its searches then read nothing. NULL keys (and NaN,
    // which SQLite holds NULL) are kept as the lowest value of their kind, so
    // a search for that value reads the records instead.
    unsigned FSearches = 0;
    bool FKept = false;
    // The kept integer keys are one run of consecutive values (numbered
    // records): a key's place is its distance from the first.
    bool FConsecutive = false;
    std::vector<std::int64_t> FInts;
    std::vector<double> FReals;
    std::vector<std::string> FTexts;
    std::optional<std::unordered_map<std::string, std::vector<UINT32>>> FAlpha;
};

} // namespace engine
