#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TMapForm;
class TTablePaint;

namespace engine {
class EDatabaseError;
}

// The engine's reason, and the table's path as the user chose it: what tells a locked table
// from a damaged one. The engine's message begins with the path it was given when the
// table's own file is at fault.
QString TableFailureDetails(const engine::EDatabaseError& Error, const QString& Name);

// Tables reach the map here: opened through the engine, each becomes a box, and the
// tables their constraints name come in after them.
class TTableInsertion {
public:
    explicit TTableInsertion(TMapForm& Form);

    // The Insert Table command: the chosen files, with the map re-placed first.
    void InsertFromDialog();
    // Names grows while it runs. Nothing when no name was new to the map.
    std::optional<QList<TTablePaint*>> InsertTables(QStringList& Names);
    // Throws engine::EDatabaseError when the table cannot be read; returns nullptr for a
    // table already on the map.
    TTablePaint* LoadTableBox(const QString& Name, int& X, int& Y, QStringList& Refs);
    // The box whose table file is Name, in any case of letters.
    TTablePaint* BoxWithFile(const QString& Name) const;

private:
    TMapForm& FForm;
};
