#pragma once

#include <QString>
#include <string>

class TMapForm;

namespace mapfile {
struct TMapContents;
struct TMapHeader;
} // namespace mapfile

// What the error box of a rejected map file offers under its text: the reason, then the
// file as the user named it.
QString MapFileFailureDetails(const std::string& Fault, const QString& FileName);

// The map document's commands: New, Open and the recent files, Save, Save As, Close, and the
// close question asked before a map is given up.
class TMapDocuments {
public:
    // The file name of a map not yet saved.
    inline static const QString UntitledMap = QStringLiteral("Untitled.Map");

    explicit TMapDocuments(TMapForm& Form);

    void New();
    // Open: the map chosen in MapOpenDialog.
    void LoadMap();
    // A recent-file item, or a map named on the command line: that file without a dialog.
    void OpenMap(QString FileName);
    void SaveMap();
    void SaveAsMap();
    void CloseMap();
    // CanClose: the map may be given up (it was saved, or the user let it go).
    void CloseQuery(bool& CanClose);
    // The last save wrote the file.
    bool SaveDone() const { return FSaveDone; }
    // The state the program starts in and New leaves: nothing selected, no change to save,
    // untitled, the view options at their defaults.
    void StartUntitledMap();

    // The map as it stands, as a file holds it: scrolls the surface to its origin first.
    mapfile::TMapContents MapContents() const;
    // False, with the reason shown, when the map cannot be saved without losing a table;
    // errors of the file system are thrown.
    bool WriteMapFile(const QString& FileName);
    // The check marks of the four options as a map file's header gives them.
    void ApplyViewOptions(const mapfile::TMapHeader& Header);

private:
    // The save commands know an untitled map by its caption.
    bool Untitled() const;
    void SetCaption(const QString& FileName);
    void SetDefaultViewOptions();
    // Open's steps once MapOpenDialog names the file; Previous is the name it held before.
    void ReadAndOpen(const QString& Previous);
    // A rejected file: the message, and the map that stays open keeps its names.
    void MapFileError(const QString& Previous, const std::string& Fault);

    TMapForm& FForm;
    bool FSaveDone = false;
};
