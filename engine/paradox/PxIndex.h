#pragma once

#include "engine/paradox/PxHeader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::paradox {

class TPxTable;

enum class TPxIndexKind : std::uint8_t {
    Primary,   // the key of a keyed table, .PX
    Single,    // .Xnn/.Ynn: one field, case-sensitive, named after the field
    Composite, // .XGn/.YGn: named; several fields, case-insensitive, unique or descending
};

// One index of a table, as its files describe it.
struct TPxIndexInfo {
    TPxIndexKind Kind = TPxIndexKind::Primary;
    std::string Name;     // primary: the table's file name; .Xnn: the field's name; .XGn: its own
    std::uint16_t Id = 0; // primary 0, .Xnn the field number, .XGn 256 + n
    std::vector<std::uint16_t> Fields; // table field numbers (from 1), in key order
    std::vector<bool> FieldDescending; // per key field
    bool Unique = false;
    bool Descending = false; // the whole index, or any of its fields
    bool Maintained = false; // kept up to date on every change
    bool CaseInsensitive = false;
    // The files cannot be used as they are: the tree file is missing, or the
    // index holds another number of records than the table.
    bool OutOfDate = false;
    // Why the index cannot be used at all, "" when it can: its fields are
    // no fields of the table (a restructure left it behind), or its files
    // are damaged. Such an index is listed, out of date and without fields,
    // and never used for order or seeks.
    std::string Problem;
    // Some fields were found by name: the index file's field numbers are old.
    bool Renumbered = false;
    std::uint16_t KeyLength = 0; // bytes of the key fields
    std::uint32_t BlockSize = 0; // bytes, of the index file
    std::string IndexFile;       // .PX, .Xnn or .XGn ("" for a primary key without .PX)
    std::string TreeFile;        // the B-tree: .PX, .Ynn or .YGn ("" when missing)
    // Records of a non-maintained .X* point at the table by block and offset
    // (record number, block, offset); maintained ones carry the primary key
    // and the block.
    bool TupleLayout = false;

    bool Primary() const { return Kind == TPxIndexKind::Primary; }
    bool Usable() const { return Problem.empty(); }
};

// The indexes of a table: the primary key first (when the table is keyed),
// then the .Xnn files by field number, then the .XGn files by number.
class TPxIndexSet {
public:
    TPxIndexSet() = default;
    explicit TPxIndexSet(std::vector<TPxIndexInfo> indexes) : FIndexes(std::move(indexes)) {}

    const std::vector<TPxIndexInfo>& Indexes() const { return FIndexes; }
    const TPxIndexInfo* Primary() const;
    // By name, ignoring ASCII case; nothing when there is none.
    const TPxIndexInfo* Find(const std::string& name) const;
    // The index to order or search by for a field: one whose first key field
    // it is, an up-to-date one before an out-of-date one, in set order.
    const TPxIndexInfo* ForField(std::uint16_t fieldNumber) const;
    // The index whose key is exactly these fields, in this order (same preference).
    const TPxIndexInfo* ForFields(const std::vector<std::uint16_t>& fieldNumbers) const;
    // The index whose key begins with these fields, in this order (same preference).
    const TPxIndexInfo* LeadingFields(const std::vector<std::uint16_t>& fieldNumbers) const;

private:
    // The first wanted index that is up to date, else the first wanted one.
    const TPxIndexInfo* Pick(const std::function<bool(const TPxIndexInfo&)>& wanted) const;

    std::vector<TPxIndexInfo> FIndexes;
};

// Finds and reads the index files of an open table (.PX, .X*/.Y*, matched
// case-insensitively in its folder). Throws TEngineError naming the file when
// the .PX is damaged or does not fit the table; a secondary index that is
// damaged or does not fit is listed as unusable instead (Problem).
TPxIndexSet LoadIndexes(const TPxTable& table);

// What one .X* header says, checked against the table's fields; the part of
// LoadIndexes that works on a header alone. Each index field is the table
// field of its number when the type (and the name, unless no other field of
// that type bears it) agrees, else the field of the same name and type;
// when some field is neither, the index has a Problem. Throws TEngineError
// naming `context` for a header that is no index record.
TPxIndexInfo DescribeSecondary(const TPxHeader& table, const TPxHeader& x,
                               const std::string& context);

// A secondary index file of a table (.Xnn or .XGn), read and described
// without throwing: a file that cannot be read or described gives an index
// with its Problem, named after the file when its header says nothing.
struct TPxSecondaryFile {
    TPxIndexInfo Info;
    std::optional<TPxHeader> Header; // when it could be read
};
TPxSecondaryFile ReadSecondaryFile(const TPxHeader& table, const std::string& path);

} // namespace engine::paradox
