#pragma once

#include "engine/dbase/DbfHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::dbase {

class TMdxFile;

// A tag of a production index as the writer keeps it: a key that is one
// plain field of the table (the only expression it evaluates).
struct TDbfTagDef {
    std::string Name;        // up to 10 characters
    std::string Expression;  // the field's name
    std::uint16_t Field = 0; // 1-based
    bool Descending = false;
    bool Unique = false;
    std::uint8_t Counter = 0; // the tag's change counter, bumped on each rebuild
};

// Key type ('C', 'N', 'D') and key length of a tag on a field; 0 type when the
// field type cannot be a key.
char MdxKeyType(const TDbfFieldInfo& field);
std::uint16_t MdxKeyLength(const TDbfFieldInfo& field);

// Resolves a tag on a field of the table; throws
// TEngineError(DBIERR_INVALIDPARAM) for an unknown field, a type that cannot
// be a key, or a name that does not fit.
TDbfTagDef MdxTagOnField(const TDbfHeader& header, const std::string& tagName,
                         const std::string& fieldName, bool descending = false,
                         bool unique = false);

// Builds a whole production index (dBASE IV layout, version 2) over the live
// and deleted records alike, as dBASE keeps them: `records` is every record
// in file order, `recordLength` bytes each. Tag trees are packed full, so the
// file is as small as the keys allow.
class TDbfMdxBuilder {
public:
    TDbfMdxBuilder(const TDbfHeader& header, std::string baseName);
    std::vector<std::byte> Build(const std::vector<TDbfTagDef>& tags,
                                 std::span<const std::byte> records) const;

private:
    const TDbfHeader& FHeader;
    std::string FBaseName;
};

// The tags of a production index as the writer rebuilds them. Throws
// TEngineError(DBIERR_NOTSUPPORTED) for a tag whose key is not one plain
// field of the table or that has a FOR condition, and for an index in the
// dBASE 7 layout (version 3): this writer cannot keep those valid, so it does
// not change the table.
std::vector<TDbfTagDef> MdxTagDefs(const TMdxFile& mdx, const TDbfHeader& header);

} // namespace engine::dbase
