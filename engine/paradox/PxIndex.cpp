/*
 * Finds the indexes that belong to a table, checks them against its header and picks one for given
 * fields. LoadIndexes takes the primary index from DescribePrimary and passes each secondary file
 * to ReadSecondaryFile, which reads its header and lets DescribeSecondary match it to the table;
 * LoadIndexes then adds the tree file and decides whether the index is out of date. A secondary
 * index that fails its checks stays in the list with a Problem, while a primary index file that
 * does not fit the key raises an error. The resulting order (primary, single, composite) matters,
 * since the lookups in TPxIndexSet go through it from the front.
 */
#include "engine/paradox/PxIndex.h"

#include "engine/EngineError.h"
#include "engine/io/Companion.h"
#include "engine/io/File.h"
#include "engine/io/PathResolve.h"
#include "engine/paradox/PxLayout.h"
#include "engine/paradox/PxTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

namespace engine::paradox {

namespace {

// A single-field index uses its field number as Id, which is at most 255, so composite Ids from
// 256 up cannot collide with it. .XG3 gets 259.
constexpr std::uint16_t CompositeIdBase = 256;

// Thrown for a secondary index, this ends up as the Problem text in ReadSecondaryFile; thrown for
// the primary index, it leaves LoadIndexes.
[[noreturn]] void Corrupt(const std::string& context, const std::string& what) {
    throw TEngineError(DBIERR_CORRUPT, context + ": " + what);
}

bool SameType(const TPxFieldInfo& a, const TPxFieldInfo& b) {
    // The size counts as well: an index over an Alpha 10 field no longer matches once the table
    // has that field as Alpha 12.
    return a.TypeCode == b.TypeCode && a.SizeByte == b.SizeByte;
}

bool IsType(const TPxFieldInfo& f, std::uint8_t type, std::uint8_t size) {
    return f.TypeCode == type && f.SizeByte == size;
}

bool SameName(const std::string& a, const std::string& b) {
    return UpperAscii(a) == UpperAscii(b);
}

// The table field an index field of the .X* stands for (see DescribeSecondary).
std::optional<std::uint16_t> ResolveIndexField(const TPxHeader& table, const TPxFieldInfo& xField,
                                               std::uint16_t number) {
    // The name is looked up first because the number alone can mislead: after a field is inserted
    // in front, the old number may point to a neighbour of the same type.
    const TPxFieldInfo* named = nullptr;
    for (const TPxFieldInfo& f : table.Fields)
        if (SameType(f, xField) && SameName(f.Name, xField.Name)) {
            named = &f;
            break;
        }
    if (number >= 1 && number <= table.NumFields) {
        const TPxFieldInfo& f = table.Fields[number - 1u];
        // The number wins if its field has the right type and either the same name or no rival of
        // that name. City, indexed as 2 and now field 3, gives 3; City renamed to Town but still
        // field 2 gives 2.
        if (SameType(f, xField) && (!named || SameName(f.Name, xField.Name)))
            return number;
    }
    if (named)
        return named->Number;
    return std::nullopt;
}

// An index file name's extension: "X02" gives a single-field index, "XG0" a
// composite one; the rest is its number, in hexadecimal (.X0C indexes field 12).
struct TIndexFileName {
    bool Composite = false;
    std::string Suffix; // after "X" or "XG", as written
    unsigned Number = 0;
};

// Gives nullopt for a name that is not a secondary index, which LoadIndexes uses to tell index
// files from their trees.
std::optional<TIndexFileName> ParseIndexExtension(const std::string& extension) {
    std::string ext = UpperAscii(extension);
    if (ext.size() < 3 || ext[0] != '.' || ext[1] != 'X')
        return std::nullopt;
    TIndexFileName name;
    // G is no hexadecimal digit, so it cannot be the start of a single-field number.
    name.Composite = ext[2] == 'G';
    std::string digits = ext.substr(name.Composite ? 3 : 2);
    // Three digits give at most 0xFFF = 4095, which still fits 16 bits after CompositeIdBase is
    // added.
    if (digits.empty() || digits.size() > 3)
        return std::nullopt;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        // The text is in upper case here, so a letter can only be A to F. For "0C" the number goes
        // from 0 to 0 * 16 + 12 = 12.
        name.Number = name.Number * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    name.Suffix = extension.substr(name.Composite ? 3 : 2);
    return name;
}

TPxIndexInfo DescribePrimary(const TPxTable& table) {
    const TPxHeader& h = table.Header();
    TPxIndexInfo info;
    info.Kind = TPxIndexKind::Primary;
    info.Name = FileNameOf(table.Path());
    info.Unique = info.Maintained = true;
    // The primary key needs no field list of its own: it is the first NumKeyFields fields of the
    // table in order, ascending.
    for (std::uint16_t i = 1; i <= h.NumKeyFields; ++i) {
        info.Fields.push_back(i);
        info.FieldDescending.push_back(false);
        info.KeyLength = static_cast<std::uint16_t>(info.KeyLength + h.Fields[i - 1].Size);
    }
    auto px = FindCompanion(table.Path(), ".PX");
    if (!px) {
        // The key exists even if its file is gone, so the index is still listed with its fields,
        // but marked as not to be relied on.
        info.OutOfDate = true;
        return info;
    }
    TFile file(*px);
    TPxHeader ph = ReadPxHeader(file);
    if (ph.FileType != TPxFileType::PrimaryIndex)
        Corrupt(*px, "not a primary index (file type " +
                         std::to_string(static_cast<int>(ph.FileType)) + ")");
    // Only types can be compared, since a .PX header holds no names. Testing fits in the loop
    // condition keeps it from running when the counts differ.
    bool fits = ph.NumFields == h.NumKeyFields;
    for (std::size_t i = 0; fits && i < ph.NumFields; ++i)
        fits = SameType(ph.Fields[i], h.Fields[i]);
    if (!fits)
        Corrupt(*px, "its key fields are not the table's key");
    // The primary index is itself the tree; a secondary index has its tree in a separate .Y file.
    info.IndexFile = info.TreeFile = *px;
    info.BlockSize = ph.BlockSize;
    return info;
}

} // namespace

// Two kinds of trouble end differently: a record layout that makes no sense throws, while an index
// field that the table no longer has only sets Problem and returns.
TPxIndexInfo DescribeSecondary(const TPxHeader& table, const TPxHeader& x,
                               const std::string& context) {
    TPxIndexInfo info;
    switch (x.FileType) {
    case TPxFileType::SecondaryX:
    case TPxFileType::MaintainedX:
        info.Kind = TPxIndexKind::Single;
        break;
    case TPxFileType::SecondaryXG:
    case TPxFileType::MaintainedXG:
        info.Kind = TPxIndexKind::Composite;
        break;
    default:
        Corrupt(context, "not a secondary index (file type " +
                             std::to_string(static_cast<int>(x.FileType)) + ")");
    }
    info.Maintained =
        x.FileType == TPxFileType::MaintainedX || x.FileType == TPxFileType::MaintainedXG;
    info.TupleLayout = !info.Maintained;

    // After the index fields: record number, block and offset in the table,
    // or the table's primary key and the block.
    const std::size_t n = x.NumFields;
    const std::size_t k = table.NumKeyFields;
    // A maintained index on one field of a table with a two-field key has 4 fields: tail is 1 + 2
    // = 3, which leaves m = 1 index field.
    std::size_t tail = info.TupleLayout ? 3 : 1 + k;
    if (!info.TupleLayout && k == 0)
        Corrupt(context, "a maintained index on a table without a key");
    // The first test protects the second: n - tail is unsigned and would wrap for a record with
    // too few fields.
    if (n <= tail || n - tail > MaxKeyFields)
        Corrupt(context, std::to_string(n) + " fields do not make an index record");
    const std::size_t m = n - tail;
    if (info.TupleLayout) {
        if (!IsType(x.Fields[m], fldtype::Long, 4) || !IsType(x.Fields[m + 1], fldtype::Short, 2) ||
            !IsType(x.Fields[m + 2], fldtype::Short, 2))
            Corrupt(context, "the record does not end in record number, block and offset");
    } else {
        // The key copy starts right after the m index fields and must match the table's leading
        // fields one by one, leaving the last field for the block number.
        for (std::size_t i = 0; i < k; ++i)
            if (!SameType(x.Fields[m + i], table.Fields[i]))
                Corrupt(context, "the record does not carry the table's key");
        if (!IsType(x.Fields[n - 1], fldtype::Short, 2))
            Corrupt(context, "the record does not end in a block number");
    }

    // Without an extension the only field number is the single one in the fixed header, which can
    // describe just one field.
    if (!x.HasExtension && m != 1)
        Corrupt(context, "an index of several fields without field numbers");
    std::vector<std::uint16_t> stored(m);
    for (std::size_t i = 0; i < m; ++i) {
        // A stored number can also carry DescendingFieldBit, so it has to be masked before it is
        // used as a field number.
        stored[i] = x.HasExtension ? x.Fields[i].StoredNumber : x.IndexFieldNumber;
        info.KeyLength = static_cast<std::uint16_t>(info.KeyLength + x.Fields[i].Size);
    }
    if (x.IndexFieldNumber != (stored[0] & ~DescendingFieldBit))
        Corrupt(context, "the header names field " + std::to_string(x.IndexFieldNumber) +
                             ", the field list field " +
                             std::to_string(stored[0] & ~DescendingFieldBit));
    for (std::size_t i = 0; i < m && info.Problem.empty(); ++i) {
        const std::uint16_t number = static_cast<std::uint16_t>(stored[i] & ~DescendingFieldBit);
        const auto field = ResolveIndexField(table, x.Fields[i], number);
        if (!field) {
            info.Problem = context + ": index field " + std::to_string(i + 1) + " (" +
                           x.Fields[i].Name + ", type " + std::string(1, x.Fields[i].Letter) +
                           ") is no field of the table: the table was changed after the index " +
                           "was made";
            break;
        }
        // The index remains usable when a field has moved; this records that its stored numbers no
        // longer agree with the table's.
        info.Renumbered = info.Renumbered || *field != number;
        info.Fields.push_back(*field);
        info.FieldDescending.push_back((stored[i] & DescendingFieldBit) != 0);
    }
    // Fields matched before the failure are dropped too. Pick passes over an index with an empty
    // list, so half an index cannot be chosen for a search.
    if (!info.Problem.empty()) {
        info.Fields.clear();
        info.FieldDescending.clear();
        info.Renumbered = false;
        info.OutOfDate = true;
    }

    info.CaseInsensitive = (x.Flags55 & IndexCaseInsensitive) != 0;
    info.Unique = (x.Flags55 & IndexUnique) != 0;
    bool anyDescending = std::find(info.FieldDescending.begin(), info.FieldDescending.end(),
                                   true) != info.FieldDescending.end();
    // The flag without any field bit means that all fields descend. With three fields and a bit on
    // the second, the list stays false, true, false, and Descending is true either way.
    if ((x.Flags55 & IndexDescending) != 0 && !anyDescending)
        std::fill(info.FieldDescending.begin(), info.FieldDescending.end(), true);
    info.Descending = (x.Flags55 & IndexDescending) != 0 || anyDescending;

    if (info.Kind == TPxIndexKind::Single) {
        // Fields is empty when the match failed, so Usable must be asked before its first entry is
        // read; the index's own field name and number then stand in.
        info.Name = info.Usable() ? table.Fields[info.Fields[0] - 1].Name : x.Fields[0].Name;
        info.Id = info.Usable() ? info.Fields[0] : x.IndexFieldNumber;
    } else {
        // Id is left open here, because the number of a composite index comes from its file name,
        // which LoadIndexes knows.
        info.Name = x.IndexName;
    }
    info.BlockSize = x.BlockSize;
    return info;
}

TPxSecondaryFile ReadSecondaryFile(const TPxHeader& table, const std::string& path) {
    TPxSecondaryFile out;
    // Taken from the name before the file is opened, so that a file that cannot be read is still
    // listed under the right kind.
    const bool composite =
        ParseIndexExtension(ExtensionOf(path)).value_or(TIndexFileName{}).Composite;
    try {
        TFile file(path);
        out.Header = ReadPxHeader(file);
        out.Info = DescribeSecondary(table, *out.Header, path);
        if (composite != (out.Info.Kind == TPxIndexKind::Composite))
            Corrupt(path, "the file type does not match the file name");
    } catch (const TEngineError& e) {
        // Listed, so that the user sees it, and refused wherever it would be used.
        TPxIndexInfo info;
        info.Kind = composite ? TPxIndexKind::Composite : TPxIndexKind::Single;
        info.Problem = e.what();
        info.OutOfDate = true;
        info.Name = FileNameOf(path);
        // Set if the failure came after the header was read, in which case its type and index name
        // can still be used.
        if (out.Header) {
            const TPxFileType type = out.Header->FileType;
            info.Maintained = type == TPxFileType::MaintainedX || type == TPxFileType::MaintainedXG;
            if (composite && !out.Header->IndexName.empty())
                info.Name = out.Header->IndexName;
        } else {
            // Unknown: taken as one every change must keep, so that none is let through.
            info.Maintained = true;
        }
        // Replaces whatever DescribeSecondary had filled in, which matters when only the
        // comparison of type and name failed.
        out.Info = std::move(info);
    }
    out.Info.IndexFile = path;
    return out;
}

TPxIndexSet LoadIndexes(const TPxTable& table) {
    std::vector<TPxIndexInfo> indexes;
    if (table.Header().NumKeyFields > 0)
        indexes.push_back(DescribePrimary(table));

    // Upper-case name -> file: the table's own (CompanionFilesOf).
    std::map<std::string, std::string> found;
    std::map<std::string, std::string> trees; // upper-case extension -> file
    for (const std::string& path : CompanionFilesOf(table.Path())) {
        // Whatever is not an index name goes into trees, but only .Y extensions are looked up
        // there later.
        if (ParseIndexExtension(ExtensionOf(path)))
            found[UpperAscii(FileNameOf(path))] = path;
        else
            trees[UpperAscii(ExtensionOf(path))] = path;
    }

    std::vector<std::pair<std::pair<bool, unsigned>, TPxIndexInfo>> secondaries;
    for (const auto& [key, path] : found) {
        // The dereference holds because found takes only paths whose extension has already been
        // parsed.
        TIndexFileName fileName = *ParseIndexExtension(ExtensionOf(path));
        TPxSecondaryFile read = ReadSecondaryFile(table.Header(), path);
        TPxIndexInfo& info = read.Info;
        if (info.Kind == TPxIndexKind::Composite)
            info.Id = static_cast<std::uint16_t>(CompositeIdBase + fileName.Number);
        // The companions found above hold the tree, by the same rule as
        // FindCompanion.
        const auto treeAt = trees.find(
            UpperAscii(std::string(".Y") + (fileName.Composite ? "G" : "") + fileName.Suffix));
        const std::optional<std::string> tree =
            treeAt == trees.end() ? std::nullopt : std::optional(treeAt->second);
        info.TreeFile = tree.value_or("");
        // The order of the tests matters: an index whose header could not be read has no
        // read.Header to look into, and Usable has to stop it first.
        info.OutOfDate = !info.Usable() || !tree || read.Header->NumRecords != table.RecordCount();
        secondaries.push_back({{fileName.Composite, fileName.Number}, std::move(info)});
    }
    // The map gave text order, in which X10 comes before X2. Sorting by kind and number puts 2
    // before 16, and single indexes before composite ones.
    std::stable_sort(secondaries.begin(), secondaries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& s : secondaries)
        indexes.push_back(std::move(s.second));
    return TPxIndexSet(std::move(indexes));
}

const TPxIndexInfo* TPxIndexSet::Primary() const {
    // The pointer returned here and by the other lookups points into FIndexes, so it must not
    // outlive the set.
    for (const auto& i : FIndexes)
        if (i.Primary())
            return &i;
    return nullptr;
}

const TPxIndexInfo* TPxIndexSet::Find(const std::string& name) const {
    const std::string wanted = UpperAscii(name);
    // Unlike Pick, this also returns an index that has a Problem or no fields, so the caller has
    // to look at its state.
    for (const auto& i : FIndexes)
        if (UpperAscii(i.Name) == wanted)
            return &i;
    return nullptr;
}

const TPxIndexInfo* TPxIndexSet::ForField(std::uint16_t fieldNumber) const {
    // Only the first field counts, so a composite index starting with it also matches. front()
    // relies on Pick having skipped empty lists.
    return Pick([&](const TPxIndexInfo& i) { return i.Fields.front() == fieldNumber; });
}

const TPxIndexInfo* TPxIndexSet::ForFields(const std::vector<std::uint16_t>& fieldNumbers) const {
    // Order counts as well: an index on 1, 2 is not found for 2, 1.
    return Pick([&](const TPxIndexInfo& i) { return i.Fields == fieldNumbers; });
}

const TPxIndexInfo*
TPxIndexSet::LeadingFields(const std::vector<std::uint16_t>& fieldNumbers) const {
    return Pick([&](const TPxIndexInfo& i) {
        // The length test must come first, as std::equal reads as many entries from Fields as
        // fieldNumbers has. An index on 2, 3, 5 serves 2, 3 but not 3, 5.
        return i.Fields.size() >= fieldNumbers.size() &&
               std::equal(fieldNumbers.begin(), fieldNumbers.end(), i.Fields.begin());
    });
}

const TPxIndexInfo*
TPxIndexSet::Pick(const std::function<bool(const TPxIndexInfo&)>& wanted) const {
    // Remembers the first match that is out of date, in case no current one turns up. Callers
    // therefore need to check OutOfDate on the result, and null means that nothing matched.
    const TPxIndexInfo* outOfDate = nullptr;
    for (const auto& i : FIndexes) {
        if (i.Fields.empty() || !wanted(i))
            continue;
        if (!i.OutOfDate)
            return &i;
        if (!outOfDate)
            outOfDate = &i;
    }
    return outOfDate;
}

} // namespace engine::paradox
