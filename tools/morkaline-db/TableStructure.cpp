/*
 * Opens a table through the engine and copies what the engine reports about it into one structure,
 * turning failures into a line on an error stream and a false result. OpenTable leaves the cursor
 * in the caller's handle, and ReadTableStructure then works on that open cursor. The properties
 * are read first because their field and index counts steer the steps after them.
 */
#include "tools/morkaline-db/TableStructure.h"

#include "engine/driver/Cursor.h"
#include "engine/io/TablePath.h"

namespace morkalinedb {

using namespace engine;

bool OpenTable(const std::string& path, TCursorHandle& cursor, std::ostream& err) {
    std::string message;
    // Without an extension, as SQL's table names: NAME.DB, else NAME.DBF.
    const std::string found = FindTableFile(path);
    // The default mode of a table component; the tool itself never writes.
    DBIResult rc = DbiOpenTable(found.empty() ? path : found, "", dbiREADWRITE, dbiOPENSHARED, {},
                                cursor.Get(), &message);
    if (rc != DBIERR_NONE) {
        if (message.empty())
            message = path + ": cannot be opened (engine error " + std::to_string(rc) + ")";
        err << "morkaline-db: " << message << '\n';
        return false;
    }
    for (const std::string& notice : cursor->Notices())
        err << "morkaline-db: " << notice << '\n';
    return true;
}

bool ReadTableStructure(hDBICur cursor, const std::string& path, TTableStructure& out,
                        std::ostream& err) {
    // Results gather in a local and move to `out` only at the end, so a failed call leaves the
    // caller's structure untouched.
    TTableStructure s;
    if (DBIResult rc = DbiGetCursorProps(cursor, s.Props)) {
        err << "morkaline-db: " << path << ": cannot read the table properties (engine error " << rc
            << ")\n";
        return false;
    }
    // DbiGetFieldDescs gets a bare pointer without a length, so the vector must have its iFields
    // elements beforehand.
    s.Fields.resize(s.Props.iFields);
    if (DBIResult rc = DbiGetFieldDescs(cursor, s.Fields.data())) {
        err << "morkaline-db: " << path << ": cannot read the field descriptors (engine error "
            << rc << ")\n";
        return false;
    }
    s.FieldNames = cursor->FieldNames();
    // Names and descriptors are matched by position; a name missing here becomes empty and is then
    // taken from szName.
    s.FieldNames.resize(s.Fields.size());
    for (std::size_t i = 0; i < s.Fields.size(); ++i)
        if (s.FieldNames[i].empty())
            s.FieldNames[i] = NameOf(s.Fields[i].szName);
    // A field without an index still adds an entry, so field f is found at IndexForField[f - 1].
    for (UINT16 f = 1; f <= s.Props.iFields; ++f) {
        IDXDesc d{};
        if (DbiGetIndexForField(cursor, f, false, d) == DBIERR_NONE)
            s.IndexForField.emplace_back(d);
        else
            s.IndexForField.emplace_back(std::nullopt);
    }
    for (UINT16 i = 1; i <= s.Props.iIndexes; ++i) {
        IDXDesc d{};
        if (DbiGetIndexDesc(cursor, i, d) != DBIERR_NONE)
            break;
        s.Indexes.push_back(d);
    }
    // No count bounds this list or the next; the first failing number ends it. If 65535 succeeded
    // too, the UINT16 would wrap to 0 and the condition would stop the loop.
    for (UINT16 i = 1; i != 0; ++i) {
        VCHKDesc d{};
        if (DbiGetVchkDesc(cursor, i, d) != DBIERR_NONE)
            break;
        s.ValChecks.push_back(d);
    }
    for (UINT16 i = 1; i != 0; ++i) {
        RINTDesc d{};
        if (DbiGetRintDesc(cursor, i, d) != DBIERR_NONE)
            break;
        s.RefInts.push_back(d);
    }
    if (DBIResult rc = DbiGetRecordCount(cursor, s.RecordCount)) {
        err << "morkaline-db: " << path << ": cannot count the records (engine error " << rc
            << ")\n";
        return false;
    }
    out = std::move(s);
    return true;
}

} // namespace morkalinedb
