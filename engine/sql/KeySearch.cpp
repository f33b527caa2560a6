#include "engine/sql/KeySearch.h"

#include "engine/value/FieldType.h"
#include "engine/value/ValueText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sqlite3.h>

namespace engine {

namespace {

std::string IsoText(const TValue& v) {
    switch (v.Kind()) {
    case TValueKind::Date:
        return FormatDate(v.AsDate());
    case TValueKind::Time:
        return FormatTime(v.AsTime());
    case TValueKind::Timestamp:
        return FormatTimestamp(v.AsTimestamp());
    default:
        return v.AsText();
    }
}

constexpr unsigned KeysAfterSearches = 16;
constexpr std::size_t MaxKeptBytes = std::size_t{16} << 20;

std::string ValueText(sqlite3_value* value) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
}

// 2^63: the first double past every int64.
constexpr double TwoTo63 = 9223372036854775808.0;

int Order(auto a, auto b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

bool TKeySearch::SameOrderAsSql(const FLDDesc& key) {
    switch (FieldTypeOf(key)) {
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBoolean:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return true;
    default:
        return false;
    }
}

bool TKeySearch::CanSearch(const FLDDesc& key) {
    return SameOrderAsSql(key) || FieldTypeOf(key) == TFieldType::ftString;
}

TKeySearch::TKeySearch(TDbiCursor& cursor, UINT16 keyFieldNumber)
    : FCursor(cursor), FField(keyFieldNumber - 1u) {
    const FLDDesc& key = cursor.FieldDescs().at(FField);
    switch (FieldTypeOf(key)) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        FMode = TMode::IsoText;
        break;
    case TFieldType::ftString:
        FMode = TMode::Alpha;
        break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        FMode = TMode::Real;
        break;
    default:
        FMode = TMode::Integer;
        break;
    }
}

const TValue& TKeySearch::KeyValue(UINT32 position) {
    FCursor.ReadField(position, FField, FKey);
    return FKey;
}

bool TKeySearch::MakeProbe(sqlite3_value* value, TProbe& probe) const {
    if (FMode == TMode::IsoText) {
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_BLOB || type == SQLITE_NULL)
            return false;
        probe.Text = ValueText(value);
        return true;
    }
    // The column's numeric affinity applies to the value it is compared with;
    // text or bytes never equal a number. A value is turned into the key's
    // kind only where that is exact: a fraction never equals an integer key.
    switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(value);
        if (FMode == TMode::Integer) {
            probe.Int = i;
            return true;
        }
        probe.Real = static_cast<double>(i);
        return probe.Real < TwoTo63 && static_cast<sqlite3_int64>(probe.Real) == i;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        if (FMode == TMode::Real) {
            probe.Real = d;
            return true;
        }
        if (!(d >= -TwoTo63 && d < TwoTo63))
            return false;
        probe.Int = static_cast<std::int64_t>(d);
        return static_cast<double>(probe.Int) == d;
    }
    default:
        return false;
    }
}

namespace {

// What SQLite holds NULL: blank keys come first in the index.
bool NullToSql(const TValue& v) {
    return v.IsNull() || (v.Kind() == TValueKind::Float && std::isnan(v.AsFloat()));
}

} // namespace

int TKeySearch::CompareAt(UINT32 position, const TProbe& probe) {
    const TValue& v = KeyValue(position);
    if (NullToSql(v))
        return -1;
    switch (FMode) {
    case TMode::Integer:
        return Order(v.AsInt(), probe.Int);
    case TMode::Real:
        return Order(v.AsFloat(), probe.Real);
    default:
        return Order(IsoText(v), probe.Text);
    }
}

void TKeySearch::KeepKeys(UINT32 count) {
    // Read in full before any is kept: a failed read keeps nothing.
    std::vector<std::int64_t> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    for (UINT32 p = 0; p < count; ++p) {
        const TValue& v = KeyValue(p);
        switch (FMode) {
        case TMode::Integer:
            ints.push_back(NullToSql(v) ? INT64_MIN : v.AsInt());
            break;
        case TMode::Real:
            reals.push_back(NullToSql(v) ? -HUGE_VAL : v.AsFloat());
            break;
        default:
            texts.push_back(v.IsNull() ? std::string() : IsoText(v));
            break;
        }
    }
    FConsecutive = !ints.empty();
    for (std::size_t i = 1; i < ints.size() && FConsecutive; ++i)
        FConsecutive = ints[i - 1] != INT64_MAX && ints[i] == ints[i - 1] + 1;
    FInts = std::move(ints);
    FReals = std::move(reals);
    FTexts = std::move(texts);
    FKept = true;
}

// The positions of the keys equal to `wanted` in sorted `keys`. The halving
// picks its side without a branch: a join's lookups go everywhere, and a
// mispredicted branch per step costs more than the step.
template <typename T> TKeySearch::TFound EqualRun(const std::vector<T>& keys, T wanted) {
    const T* base = keys.data();
    std::size_t n = keys.size();
    if (n == 0)
        return {};
    // Keys spread evenly (numbered records, most often) are found at the
    // place their value points to, without a search.
    const double low = static_cast<double>(keys.front()), high = static_cast<double>(keys.back());
    const double guess =
        (static_cast<double>(wanted) - low) / (high - low) * static_cast<double>(n - 1);
    if (guess >= 0 && guess <= static_cast<double>(n - 1)) {
        const auto at = static_cast<std::size_t>(guess + 0.5);
        if (!(keys[at] < wanted) && !(wanted < keys[at]) && (at == 0 || keys[at - 1] < wanted))
            n = 1, base += at;
    }
    while (n > 1) {
        const std::size_t half = n / 2;
        // Arithmetic, not `?:`, so that the compiler keeps it free of a branch.
        base += half * static_cast<std::size_t>(base[half - 1] < wanted);
        n -= half;
    }
    auto first = static_cast<UINT32>(base - keys.data() + (*base < wanted ? 1 : 0));
    auto last = first;
    while (last < keys.size() && !(wanted < keys[last]))
        ++last;
    return {first, last, false};
}

void TKeySearch::SearchKept(const TProbe& probe, TFound& found) const {
    switch (FMode) {
    case TMode::Integer:
        if (FConsecutive) {
            // Unsigned, so that a value below the first wraps past the end.
            const std::uint64_t at =
                static_cast<std::uint64_t>(probe.Int) - static_cast<std::uint64_t>(FInts.front());
            const bool in = at < FInts.size();
            found.First = in ? static_cast<UINT32>(at) : 0;
            found.Last = in ? static_cast<UINT32>(at + 1) : 0;
            found.Listed = false;
            return;
        }
        found = EqualRun(FInts, probe.Int);
        return;
    case TMode::Real:
        found = EqualRun(FReals, probe.Real);
        return;
    default: {
        const auto [from, to] = std::equal_range(FTexts.begin(), FTexts.end(), probe.Text);
        found = {static_cast<UINT32>(from - FTexts.begin()),
                 static_cast<UINT32>(to - FTexts.begin()), false};
        return;
    }
    }
}

TKeySearch::TFound TKeySearch::SearchRecords(const TProbe& probe, UINT32 count) {
    // The first position whose key is not below the value, then the run of
    // equal ones.
    UINT32 lo = 0, hi = count;
    while (lo < hi) {
        const UINT32 mid = lo + (hi - lo) / 2;
        if (CompareAt(mid, probe) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    UINT32 last = lo;
    while (last < count && CompareAt(last, probe) == 0)
        ++last;
    return {lo, last, false};
}

void TKeySearch::Forget() {
    FAlpha.reset();
    FKept = false;
    FConsecutive = false;
    FInts = {};
    FReals = {};
    FTexts = {};
    FSearches = 0;
}

TKeySearch::TFound TKeySearch::FindAlpha(sqlite3_value* value, std::vector<UINT32>& list) {
    list.clear();
    const TFound listed{0, 0, true};
    if (sqlite3_value_type(value) == SQLITE_BLOB)
        return listed;
    const UINT32 count = FCursor.RecordCount();
    const std::string wanted = ValueText(value);
    // Alpha keys sort by the table's sort order, not SQLite's: a point
    // lookup reads the key column once; a statement that searches again
    // and again gets a map of the keys.
    if (!FAlpha && ++FSearches <= KeysAfterSearches) {
        for (UINT32 p = 0; p < count; ++p) {
            const TValue& v = KeyValue(p);
            if (v.Kind() == TValueKind::Text && v.AsText() == wanted)
                list.push_back(p);
        }
        return listed;
    }
    if (!FAlpha) {
        FAlpha.emplace();
        for (UINT32 p = 0; p < count; ++p) {
            const TValue& v = KeyValue(p);
            if (v.Kind() == TValueKind::Text)
                (*FAlpha)[v.AsText()].push_back(p);
        }
    }
    const auto it = FAlpha->find(wanted);
    if (it != FAlpha->end())
        list = it->second;
    return listed;
}

void TKeySearch::Find(sqlite3_value* value, std::vector<UINT32>& list, TFound& found) {
    // Written in place: a join's every lookup comes through here, and a
    // result handed back by value was put together through the stack.
    if (FMode == TMode::Alpha) {
        found = sqlite3_value_type(value) == SQLITE_NULL ? TFound{} : FindAlpha(value, list);
        return;
    }
    // NULL never equals a key (MakeProbe refuses it).
    TProbe probe;
    if (!MakeProbe(value, probe)) {
        found = {};
        return;
    }
    // The kept keys cannot tell a NULL from the value that stands for it.
    const bool standIn = (FMode == TMode::Integer && probe.Int == INT64_MIN) ||
                         (FMode == TMode::Real && probe.Real == -HUGE_VAL);
    if (FKept && !standIn) {
        SearchKept(probe, found);
        return;
    }
    const UINT32 count = FCursor.RecordCount();
    // A point lookup reads a few keys; a statement that searches again and
    // again reads each key once.
    const std::size_t keyBytes = FMode == TMode::Integer ? sizeof(std::int64_t)
                                 : FMode == TMode::Real  ? sizeof(double)
                                                         : sizeof(std::string);
    if (!FKept && ++FSearches > KeysAfterSearches &&
        std::size_t{count} * keyBytes <= MaxKeptBytes) {
        KeepKeys(count);
        if (!standIn) {
            SearchKept(probe, found);
            return;
        }
    }
    found = SearchRecords(probe, count);
}

} // namespace engine
