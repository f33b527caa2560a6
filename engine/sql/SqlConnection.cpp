/*
 * Runs read-only Local SQL over table files through an in-memory SQLite database. The constructor
 * sets the limits, the progress handler and the authorizer that apply to the connection's
 * statements. Prepare translates a statement and compiles it repeatedly, registering a table for a
 * name SQLite reports missing, until it compiles or fails; registered names are remembered for
 * later statements. Step then moves from row to row and ReadRow copies out the current one. A
 * statement refers back to its connection, which must still exist when it is stepped.
 */
#include "engine/sql/SqlConnection.h"

#include "engine/EngineError.h"
#include "engine/io/PathResolve.h"
#include "engine/sql/LocalSql.h"
#include "engine/sql/VirtualTable.h"
#include "engine/state/EngineState.h"

#include <sqlite3.h>

namespace engine {

namespace {

constexpr int kMaxTables = 64;
constexpr const char* kNoSuchTable = "no such table: ";

int Authorize(void*, int action, const char*, const char* function, const char*, const char*) {
    if (DeclaringTable())
        return SQLITE_OK;
    switch (action) {
    case SQLITE_FUNCTION:
        // fts3_tokenizer hands out and takes code pointers where the
        // library was built with it.
        return function && sqlite3_stricmp(function, "fts3_tokenizer") == 0 ? SQLITE_DENY
                                                                            : SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

std::string Megabytes(std::int64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

} // namespace

TSqlLimits TSqlLimits::FromSettings() {
    const TEngineConfig& config = TEngineState::Instance().Config();
    TSqlLimits limits;
    limits.Time = std::chrono::seconds(config.SqlTimeLimitSeconds);
    // Widened before the shift: 4096 MB is 4294967296 bytes, more than a 32-bit integer holds.
    limits.MemoryBytes = std::int64_t{config.SqlMemoryLimitMegabytes} << 20;
    return limits;
}

TSqlConnection::TSqlConnection(std::string workingDirectory, const TSqlLimits& limits)
    : FWorkDir(std::move(workingDirectory)), FLimits(limits) {
    int rc = sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which must be closed here because the
        // destructor does not run when the constructor throws. The message is copied first, as it
        // belongs to the handle.
        std::string message = FDb ? sqlite3_errmsg(FDb) : "cannot open an SQL connection";
        sqlite3_close(FDb);
        FDb = nullptr;
        throw TEngineError(DBIERR_SQL, message);
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr);
    sqlite3_limit(FDb, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, FLimits.ValueBytes);
    sqlite3_limit(FDb, SQLITE_LIMIT_SQL_LENGTH, FLimits.StatementBytes);
    sqlite3_limit(FDb, SQLITE_LIMIT_COLUMN, 2000);
    sqlite3_limit(FDb, SQLITE_LIMIT_EXPR_DEPTH, 1000);
    sqlite3_limit(FDb, SQLITE_LIMIT_COMPOUND_SELECT, 500);
    sqlite3_limit(FDb, SQLITE_LIMIT_VDBE_OP, 1'000'000);
    sqlite3_limit(FDb, SQLITE_LIMIT_FUNCTION_ARG, 127);
    sqlite3_limit(FDb, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50'000);
    sqlite3_limit(FDb, SQLITE_LIMIT_VARIABLE_NUMBER, 999);
    sqlite3_limit(FDb, SQLITE_LIMIT_TRIGGER_DEPTH, 0);
    sqlite3_limit(FDb, SQLITE_LIMIT_WORKER_THREADS, 0);
    // SQLite's heap is the process's: the last connection's limit holds.
    sqlite3_hard_heap_limit64(FLimits.MemoryBytes);
    // Set before the handler that reads it is installed. The handler keeps a pointer to this
    // object, which must therefore stay at one address while the connection is in use.
    FDeadline = std::chrono::steady_clock::now() + FLimits.Time;
    sqlite3_progress_handler(FDb, 1000, Progress, this);
    // Local SQL compares values case-sensitively, LIKE included.
    sqlite3_exec(FDb, "PRAGMA case_sensitive_like = 1", nullptr, nullptr, nullptr);
    sqlite3_exec(FDb, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(FDb, Authorize, nullptr);
}

TSqlConnection::~TSqlConnection() {
    // If statements are still open, sqlite3_close_v2 puts off the release until they are
    // finalized, where sqlite3_close would refuse with SQLITE_BUSY.
    sqlite3_close_v2(FDb);
}

int TSqlConnection::Progress(void* connection) {
    // True stops the running statement with SQLITE_INTERRUPT, which FailureOf turns into the time
    // limit message.
    return std::chrono::steady_clock::now() > static_cast<TSqlConnection*>(connection)->FDeadline;
}

std::string TSqlConnection::FailureOf(int resultCode) const {
    const std::string message = sqlite3_errmsg(FDb);
    switch (resultCode & 0xFF) {
    case SQLITE_INTERRUPT:
        return "the query ran longer than its time limit of " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(FLimits.Time).count()) +
               " s (SQL TIME LIMIT in the engine settings) and was stopped";
    case SQLITE_TOOBIG:
        return message + ": a value may take at most " + Megabytes(FLimits.ValueBytes) +
               ", the query text " + Megabytes(FLimits.StatementBytes);
    case SQLITE_NOMEM:
        return "the query needs more memory than its limit of " + Megabytes(FLimits.MemoryBytes) +
               " (SQL MEMORY LIMIT in the engine settings)";
    default:
        return message;
    }
}

void TSqlConnection::Throw(const std::string& context) const {
    throw TEngineError(DBIERR_SQL,
                       context.empty() ? FailureOf(sqlite3_extended_errcode(FDb)) : context);
}

std::unique_ptr<TSqlStatement> TSqlConnection::Prepare(const std::string& sql) {
    // The time limit covers compiling and stepping together, and time the caller spends between
    // rows counts too. A later Prepare on the same connection also moves the deadline for
    // statements still open.
    FDeadline = std::chrono::steady_clock::now() + FLimits.Time;
    TLocalSql local = TranslateLocalSql(sql);
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(FDb, local.Sql.c_str(), static_cast<int>(local.Sql.size()),
                                    &stmt, &tail);
        if (rc == SQLITE_OK) {
            // Wrapped before the checks, so that a throw below finalizes the statement.
            auto statement = std::make_unique<TSqlStatement>(*this, stmt);
            if (!stmt)
                throw TEngineError(DBIERR_SQL, "the query is empty");
            if (tail && !IsBlankSql(tail))
                throw TEngineError(DBIERR_SQL, "only one statement can be run at a time");
            if (!sqlite3_stmt_readonly(stmt))
                throw TEngineError(DBIERR_SQL, "a query can only read tables");
            return statement;
        }
        std::string message = sqlite3_errmsg(FDb);
        // SQLite names one missing table per attempt. Attempts 0 to 63 can each register one, so a
        // single call adds at most 64 tables; a name still missing on attempt 64 is an error.
        if (message.rfind(kNoSuchTable, 0) != 0 || attempt >= kMaxTables)
            Throw(FailureOf(rc));
        std::string name = message.substr(std::string(kNoSuchTable).size());
        if (UpperAscii(name.substr(0, 5)) == "MAIN.")
            name = name.substr(5);
        // Registering the name again would not help, so the loop ends here instead of retrying.
        if (FRegistered.count(UpperAscii(name)))
            Throw(message);
        std::string path = ResolveSqlTableName(name, FWorkDir);
        if (path.empty())
            Throw(message + " (no table file of that name in " + FWorkDir + ")");
        if (RegisterTableModule(FDb, name, path, FNotices) != SQLITE_OK)
            Throw("");
        FRegistered.insert(UpperAscii(name));
    }
}

TSqlStatement::TSqlStatement(const TSqlConnection& connection, sqlite3_stmt* stmt)
    : FConnection(connection), FStmt(stmt) {
    if (!stmt)
        return;
    int n = sqlite3_column_count(stmt);
    // SQLite gives a null declared type for a column that is an expression rather than a table's
    // field.
    for (int i = 0; i < n; ++i)
        FTypes.push_back(FieldTypeOfDecl(sqlite3_column_decltype(stmt, i)));
}

TSqlStatement::~TSqlStatement() {
    sqlite3_finalize(FStmt);
}

int TSqlStatement::ColumnCount() const {
    return static_cast<int>(FTypes.size());
}

std::string TSqlStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(FStmt, column);
    return name ? name : "";
}

std::optional<TSqlColumnType> TSqlStatement::ColumnType(int column) const {
    return FTypes.at(static_cast<std::size_t>(column));
}

// Once this has returned false, another call would run the statement again from its start.
bool TSqlStatement::Step() {
    int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw TEngineError(DBIERR_SQL, FConnection.FailureOf(rc));
}

// Meaningful only after a Step that returned true.
void TSqlStatement::ReadRow(std::vector<TValue>& values) const {
    values.resize(FTypes.size());
    for (std::size_t i = 0; i < FTypes.size(); ++i)
        values[i] = SqlColumnValue(FStmt, static_cast<int>(i), FTypes[i]);
}

} // namespace engine
