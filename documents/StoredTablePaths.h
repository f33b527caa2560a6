#pragma once

#include <QString>
#include <QStringList>

// Where the tables a map file names are found on this system. A relative name is taken from
// the map's folder. A path that does not exist here, as in a map made on another system
// (C:\DATA\ORDERS.DB), is looked for by its file name in the map's folder, then in the folders
// of the tables already loaded from the map, in any case of letters.
class TStoredTablePaths {
public:
    explicit TStoredTablePaths(const QString& MapFileName);

    // The path to open; the stored name itself when the table is nowhere, so that the
    // failure to open it names what the map holds.
    QString Resolve(const QString& Stored) const;
    // A table opened from the map: its folder is searched for the ones after it.
    void Loaded(const QString& TablePath);

private:
    QString FMapFolder;
    QStringList FFolders;
};
