#pragma once

#include "documents/MapFile.h"
#include "documents/StoredTablePaths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TMapForm;
class TTablePaint;

// Loads the tables a map file names, each at the place its first record gives, and the
// tables they reach through their constraints, as Open and Insert Map do.
class TMapTables {
public:
    // A stored coordinate on the map in force.
    using TConvert = std::function<int(std::int32_t)>;

    TMapTables(TMapForm& Form, const QString& MapFileName);

    // Merging (Insert Map): a table already on the map is selected instead of loaded, and a
    // table that fails does not advance the progress. Returns the boxes made.
    QList<TTablePaint*> Load(const std::vector<mapfile::TableRecord>& Records,
                             const TConvert& Convert, bool Merging);
    // The link records name tables as the file does; those found under another path here
    // are given the names of their boxes.
    void RenameTables(std::vector<mapfile::LinkRecord>& Links) const;

private:
    TMapForm& FForm;
    TStoredTablePaths FPaths;
    // Upper-case stored name to the key of its box, where the two differ.
    QHash<QString, QString> FKeys;
};
