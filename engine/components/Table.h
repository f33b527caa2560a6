#pragma once

#include "engine/Dbi.h"
#include "engine/components/DataSet.h"
#include "engine/driver/Cursor.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class TSession;
class TDbiDatabase;

enum class TTableType { ttDefault, ttParadox, ttDBase, ttASCII };

// A table file opened through the engine, by its path, in a session (the
// default session unless another is given).
class TTable : public TDataSet {
public:
    TTable();
    explicit TTable(TSession& session);
    ~TTable() override;

    TSession& Session() const { return FSession; }

    // A file path, absolute or relative to the session's working directory.
    // Without an extension the table type's own is added (".DB" by default).
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& name);
    TTableType TableType() const { return FTableType; }
    void SetTableType(TTableType type);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    // Field names joined by ';': the table follows the index on exactly
    // those fields. Empty: the default order.
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& names);
    // Answers the password of a protected table.
    void SetPasswordSource(TPasswordSource source) { FPassword = std::move(source); }

    // The engine handles behind the open table; null while it is closed.
    hDBIDb DBHandle() const;
    hDBICur Handle() const { return FCursor.get(); }

    bool CanModify() const override;

protected:
    TFieldDefs InternalOpen() override;
    void InternalClose() override;
    std::size_t InternalRecordCount() override;
    void InternalRead(std::size_t position, std::vector<TValue>& values) override;
    TValue InternalReadBlob(const TValue& value) override;
    std::size_t InternalPost(bool inserting, std::size_t position,
                             const std::vector<TValue>& values) override;
    void InternalDelete(std::size_t position) override;
    void InternalCatchUp() override;
    std::uint64_t InternalGeneration() const override;
    std::optional<std::size_t> InternalRelocate(const std::vector<TValue>& seen) override;
    bool InternalIsIndexField(int fieldNo) const override;

private:
    std::string FilePath() const;
    void ApplyIndexFieldNames();

    TSession& FSession;
    std::string FTableName;
    TTableType FTableType = TTableType::ttDefault;
    bool FReadOnly = false;
    std::string FIndexFieldNames;
    TPasswordSource FPassword;
    std::shared_ptr<TDbiDatabase> FDatabase;
    std::unique_ptr<TDbiCursor> FCursor;
    std::vector<UINT16> FKeyFields;
};

// The driver name a table type asks for ("" for the default type).
const char* DriverNameOf(TTableType type);

} // namespace engine
