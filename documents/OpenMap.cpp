#include "app/Map_Form.h"
#include "diagram/MapMetrics.h"
#include "documents/LinkNodes.h"
#include "documents/MapDocuments.h"
#include "documents/MapFile.h"
#include "documents/MapLinks.h"
#include "documents/MapTables.h"
#include "mapwindow/MapState.h"
#include "mapwindow/MapSurface.h"
#include "platform/Colors.h"
#include "platform/Cursors.h"
#include "platform/Dialogs.h"
#include "platform/MessageDlg.h"
#include "platform/ScrollBox.h"

#include <QAction>
#include <QFile>

void TMapDocuments::ApplyViewOptions(const mapfile::TMapHeader& Header) {
    FForm.CrossPoints->setChecked(Header.CrossPoints == '1');
    FForm.ViewFieldTypes->setChecked(Header.FieldTypes == '1');
    FForm.ShowGrid->setChecked(Header.Grid == '1');
    FForm.SnapToGrid->setChecked(Header.Snap == '1');
}

void TMapDocuments::LoadMap() {
    bool CanClose = true;
    CloseQuery(CanClose);
    // The map that stays open stays out of the recent files.
    FForm.RemoveFromRecentFiles(FForm.MapSaveDialog->FileName);
    if (!CanClose)
        return;
    FForm.PaintScrollBox->ScrollTo(0, 0);
    const QString Previous = FForm.MapOpenDialog->FileName;
    if (!FForm.MapOpenDialog->Execute(&FForm)) {
        FForm.UpdateCommands();
        return;
    }
    ReadAndOpen(Previous);
}

// By value: a recent-file name may move in its list while the close question runs.
void TMapDocuments::OpenMap(QString FileName) {
    bool CanClose = true;
    CloseQuery(CanClose);
    FForm.RemoveFromRecentFiles(FForm.MapSaveDialog->FileName);
    if (!CanClose)
        return;
    FForm.PaintScrollBox->ScrollTo(0, 0);
    const QString Previous = FForm.MapOpenDialog->FileName;
    FForm.MapOpenDialog->FileName = FileName;
    ReadAndOpen(Previous);
}

// Errors of the file system are thrown before anything changes.
void TMapDocuments::ReadAndOpen(const QString& Previous) {
    platform::Screen().SetCursor(platform::crHourGlass);
    const QString FileName = FForm.MapOpenDialog->FileName;
    const mapfile::TMapReading Reading =
        mapfile::ReadMapFile(QFile::encodeName(FileName).toStdString());
    if (Reading.Header)
        ApplyViewOptions(*Reading.Header);
    if (!Reading.Accepted() || Reading.Contents->Tables.empty()) {
        MapFileError(Previous, Reading.Accepted() ? "the map holds no table" : Reading.Fault);
        return;
    }
    mapfile::TMapContents Contents = *Reading.Contents;

    FForm.FreeMapElements();
    FForm.MapState().ClearSelection();
    FForm.MapState().ResetPointer();
    if (Contents.Header.Version == mapfile::TMapVersion::V11) {
        switch (Contents.Header.ZoomDigit) {
        case '1':
            FForm.Zoom111Click();
            break;
        case '2':
            FForm.Zoom141Click();
            break;
        case '4':
            FForm.Zoom411Click();
            break;
        default:
            break;
        }
    }

    // The file's coordinates are at the zoom now in force.
    TMapTables Tables(FForm, FileName);
    Tables.Load(
        Contents.Tables, [](std::int32_t C) { return static_cast<int>(C); }, false);
    FForm.PaintScrollBox->SetColor(platform::clWindow);
    FForm.SetNoMap(false);

    // The nodes are used as stored.
    FForm.Links().CreateAllLinks();
    Tables.RenameTables(Contents.Links);
    RestoreLinkNodes(FForm, Contents.Links, nullptr, ZoomFactor);

    FForm.Surface().RescaleMap(ZoomFactor, ZoomFactor);
    FForm.EnableBoxPainting(true);
    FForm.SetMapChanged(false);

    if (FForm.MapSaveDialog->FileName != UntitledMap)
        FForm.AddToRecentFiles(FForm.MapSaveDialog->FileName);
    FForm.RemoveFromRecentFiles(FForm.MapOpenDialog->FileName);
    if (FForm.TableCount() == 0)
        FForm.MapOpenDialog->FileName = UntitledMap;
    FForm.MapSaveDialog->FileName = FForm.MapOpenDialog->FileName;
    SetCaption(FForm.MapOpenDialog->FileName);

    FForm.MapState().ResetPointer();
    FForm.SetMapChanged(false);
    FForm.UpdateCommands();
    FForm.PaintScrollBox->Repaint();
}

QString MapFileFailureDetails(const std::string& Fault, const QString& FileName) {
    return QString::fromStdString(Fault) + QLatin1Char('\n') + FileName;
}

// The map on the surface is not touched, and keeps the names it had: Save still writes its
// own file, not one named Untitled.Map.
void TMapDocuments::MapFileError(const QString& Previous, const std::string& Fault) {
    platform::MessageDlg(QStringLiteral("Invalid or corrupt map file."), platform::mtError,
                         platform::mbOK, 0,
                         MapFileFailureDetails(Fault, FForm.MapOpenDialog->FileName));
    FForm.UpdateCommands();
    FForm.RemoveFromRecentFiles(FForm.MapOpenDialog->FileName);
    FForm.MapOpenDialog->FileName = Previous;
    // The options of a sound header are shown on the map that stays.
    FForm.PaintScrollBox->Repaint();
}
