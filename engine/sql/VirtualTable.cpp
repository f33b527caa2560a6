#include "engine/sql/VirtualTable.h"

#include "engine/Dbi.h"
#include "engine/driver/Cursor.h"
#include "engine/io/PathResolve.h"
#include "engine/sql/KeySearch.h"
#include "engine/sql/LocalSql.h"
#include "engine/sql/SqlValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace engine {

namespace {

thread_local int gDeclaring = 0;

struct TDeclaring {
    TDeclaring() { ++gDeclaring; }
    ~TDeclaring() { --gDeclaring; }
};

constexpr int kScan = 0;
constexpr int kKeyEquals = 1;

struct TVirtualTable : sqlite3_vtab {
    std::unique_ptr<TDbiCursor> Cursor;
    std::vector<UINT16> Key; // field numbers of the order the records come in
    std::unique_ptr<TKeySearch> Search;
};

struct TVirtualCursor : sqlite3_vtab_cursor {
    TVirtualTable* Table() const { return static_cast<TVirtualTable*>(pVtab); }
    // The positions to visit: Found.First..Found.Last-1 (a scan, or equal
    // keys side by side), or those in List.
    TKeySearch::TFound Found;
    std::vector<UINT32> List;
    std::size_t Index = 0; // into List, or the position
    // The table as the scan began: positions name its records only while
    // the table cursor has not read the table anew (another process's commit).
    std::uint64_t Generation = 0;
    // A column is decoded the first time SQLite asks for it on a row, so a
    // condition that fails on one column costs no decoding of the others.
    // DecodedAt[f] is the stamp of the row whose field f Values holds: the
    // scan's number above the position + 1, so that a new scan (a join's
    // every lookup) needs no clearing.
    std::vector<TValue> Values;
    std::vector<std::uint64_t> DecodedAt;
    std::uint64_t Scan = 0;
    std::uint64_t Stamp(UINT32 position) const {
        return Scan << 32 | (std::uint64_t{position} + 1);
    }

    UINT32 Position() const { return Found.Listed ? List[Index] : static_cast<UINT32>(Index); }
    bool AtEnd() const { return Found.Listed ? Index >= List.size() : Index >= Found.Last; }
};

// A value read after the table cursor read the table anew belongs to
// another state than the rows before it.
[[noreturn]] void RefuseChangedTable(const TVirtualTable& table) {
    throw TEngineError(DBIERR_SQL, table.Cursor->Path() +
                                       ": another process changed the table while the "
                                       "query read it; run the query again");
}

// Inline: asked for every column of every row.
inline void CheckGeneration(const TVirtualTable& table, const TVirtualCursor& cursor) {
    if (table.Cursor->Generation() != cursor.Generation)
        RefuseChangedTable(table);
}

int Fail(sqlite3_vtab* vtab, const char* message) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message);
    return SQLITE_ERROR;
}

// Runs a callback body; engine errors become the statement's error message,
// and nothing is thrown through SQLite.
template <typename F> int Guarded(sqlite3_vtab* vtab, F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        return Fail(vtab, e.what());
    }
}

// What a registered table module knows of its table.
struct TModuleTable {
    std::string Path;
    std::vector<std::string>* Notices;
};

int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** error) {
    auto* module = static_cast<TModuleTable*>(aux);
    const std::string* path = &module->Path;
    try {
        auto cursor = OpenTableCursor(*path, "", dbiREADONLY, dbiOPENSHARED);
        for (const std::string& notice : cursor->Notices())
            if (std::find(module->Notices->begin(), module->Notices->end(), notice) ==
                module->Notices->end())
                module->Notices->push_back(notice);
        std::string ddl = "CREATE TABLE x(";
        bool first = true;
        std::set<std::string> taken; // SQLite's column names ignore case
        for (std::size_t i = 0; i < cursor->FieldDescs().size(); ++i) {
            if (!first)
                ddl += ", ";
            first = false;
            // A name the table repeats (dBASE allows it) is told apart as
            // SQLite tells result columns apart, so the table stays usable.
            const std::string& own = cursor->FieldNames().at(i);
            std::string name = own;
            for (int n = 1; !taken.insert(UpperAscii(name)).second; ++n)
                name = own + ":" + std::to_string(n);
            ddl += QuoteSqlIdentifier(name) + " " + SqlDeclType(cursor->FieldDescs()[i]);
        }
        ddl += ")";
        if (first)
            throw TEngineError(DBIERR_CORRUPT, *path + ": the table has no fields");
        int rc;
        {
            TDeclaring declaring;
            rc = sqlite3_declare_vtab(db, ddl.c_str());
        }
        if (rc != SQLITE_OK)
            throw TEngineError(DBIERR_SQL, *path + ": " + sqlite3_errmsg(db));
        sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
        auto table = std::make_unique<TVirtualTable>();
        table->Key = cursor->CurrentKeyFields();
        if (!table->Key.empty() &&
            TKeySearch::CanSearch(cursor->FieldDescs().at(table->Key[0] - 1u)))
            table->Search = std::make_unique<TKeySearch>(*cursor, table->Key[0]);
        table->Cursor = std::move(cursor);
        *out = table.release();
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int Disconnect(sqlite3_vtab* vtab) {
    delete static_cast<TVirtualTable*>(vtab);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    auto* table = static_cast<TVirtualTable*>(vtab);
    return Guarded(vtab, [&] {
        double rows = std::max<double>(1.0, table->Cursor->RecordCount());
        int keyColumn = table->Key.empty() ? -1 : table->Key[0] - 1;
        info->idxNum = kScan;
        info->estimatedCost = rows;
        info->estimatedRows = static_cast<sqlite3_int64>(rows);
        if (table->Search) {
            for (int i = 0; i < info->nConstraint; ++i) {
                const auto& c = info->aConstraint[i];
                if (!c.usable || c.iColumn != keyColumn || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
                    continue;
                const char* collation = sqlite3_vtab_collation(info, i);
                if (collation && sqlite3_stricmp(collation, "BINARY") != 0)
                    continue;
                info->aConstraintUsage[i].argvIndex = 1;
                // Checking again costs two columns a row of a join.
                info->aConstraintUsage[i].omit = table->Search->Exact() ? 1 : 0;
                info->idxNum = kKeyEquals;
                info->estimatedCost = 1.0 + std::log2(rows);
                info->estimatedRows = table->Key.size() == 1 ? 1 : 10;
                if (table->Key.size() == 1)
                    info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
                break;
            }
        }
        // Records come in key order: an ORDER BY on the key needs no sort
        // where SQLite orders the values as the index does.
        if (info->nOrderBy > 0 && static_cast<std::size_t>(info->nOrderBy) <= table->Key.size()) {
            bool consumed = true;
            for (int i = 0; i < info->nOrderBy && consumed; ++i) {
                const auto& o = info->aOrderBy[i];
                UINT16 field = table->Key[static_cast<std::size_t>(i)];
                consumed = !o.desc && o.iColumn == field - 1 &&
                           TKeySearch::SameOrderAsSql(table->Cursor->FieldDescs().at(field - 1u));
            }
            info->orderByConsumed = consumed ? 1 : 0;
        }
        return SQLITE_OK;
    });
}

int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
    return Guarded(vtab, [&] {
        auto* table = static_cast<TVirtualTable*>(vtab);
        auto cursor = std::make_unique<TVirtualCursor>();
        const std::size_t fields = table->Cursor->FieldDescs().size();
        // A new statement reads the table as it is now, the same state for
        // all its lookups (a join's are many and each must stay cheap).
        table->Cursor->CatchUp();
        cursor->Generation = table->Cursor->Generation();
        if (table->Search)
            table->Search->Forget(); // what it finds is read anew
        cursor->DecodedAt.assign(fields, 0);
        cursor->Values.resize(fields);
        *out = cursor.release();
        return SQLITE_OK;
    });
}

int Close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<TVirtualCursor*>(cursor);
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* cursor = static_cast<TVirtualCursor*>(base);
    TVirtualTable* table = cursor->Table();
    return Guarded(table, [&] {
        if (++cursor->Scan == std::uint64_t{1} << 32) {
            cursor->Scan = 1; // its stamps would come round again
            std::fill(cursor->DecodedAt.begin(), cursor->DecodedAt.end(), 0);
        }
        cursor->List.clear();
        if (idxNum == kKeyEquals && argc == 1 && table->Search)
            table->Search->Find(argv[0], cursor->List, cursor->Found);
        else
            cursor->Found = {0, table->Cursor->RecordCount(), false};
        cursor->Index = cursor->Found.Listed ? 0 : cursor->Found.First;
        return SQLITE_OK;
    });
}

int Next(sqlite3_vtab_cursor* base) {
    ++static_cast<TVirtualCursor*>(base)->Index;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
    return static_cast<TVirtualCursor*>(base)->AtEnd() ? 1 : 0;
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
    auto* cursor = static_cast<TVirtualCursor*>(base);
    TVirtualTable* table = cursor->Table();
    return Guarded(table, [&] {
        const UINT32 position = cursor->Position();
        const auto field = static_cast<std::size_t>(column);
        if (field >= cursor->DecodedAt.size())
            throw TEngineError(DBIERR_OUTOFRANGE, "no column " + std::to_string(column));
        const std::uint64_t stamp = cursor->Stamp(position);
        TValue& v = cursor->Values[field];
        if (cursor->DecodedAt[field] != stamp) {
            // Unstamped until read: a failed read leaves no value behind.
            cursor->DecodedAt[field] = 0;
            table->Cursor->ReadField(position, field, v);
            cursor->DecodedAt[field] = stamp;
        }
        if (v.Kind() == TValueKind::Blob) {
            const TValue blob = table->Cursor->ReadBlob(v);
            CheckGeneration(*table, *cursor);
            SetSqlResult(context, blob);
        } else {
            CheckGeneration(*table, *cursor);
            SetSqlResult(context, v);
        }
        return SQLITE_OK;
    });
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(static_cast<TVirtualCursor*>(base)->Position()) + 1;
    return SQLITE_OK;
}

sqlite3_module MakeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = nullptr; // eponymous only: the table exists without CREATE
    m.xConnect = Connect;
    m.xBestIndex = BestIndex;
    m.xDisconnect = Disconnect;
    m.xDestroy = Disconnect;
    m.xOpen = Open;
    m.xClose = Close;
    m.xFilter = Filter;
    m.xNext = Next;
    m.xEof = Eof;
    m.xColumn = Column;
    m.xRowid = Rowid;
    return m; // no xUpdate: every write is refused as read-only
}

const sqlite3_module kModule = MakeModule();

} // namespace

bool DeclaringTable() {
    return gDeclaring > 0;
}

int RegisterTableModule(sqlite3* db, const std::string& name, const std::string& path,
                        std::vector<std::string>& notices) {
    auto* aux = new TModuleTable{path, &notices};
    return sqlite3_create_module_v2(db, name.c_str(), &kModule, aux,
                                    [](void* p) { delete static_cast<TModuleTable*>(p); });
}

} // namespace engine
