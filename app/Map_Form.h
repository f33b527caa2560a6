#pragma once

#include "diagram/MapHost.h"
#include "engine/components/Table.h"

#include <QMainWindow>
#include <QMultiHash>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TArrangement;
class TFindTable;
class TMapDocuments;
class TMapHelp;
class TMapInsertion;
class TMapLinks;
class TMapState;
class TMapSurface;
class TMouseWork;
class TPrintCommands;
class TPrintRecordsCommand;
class TRecentFiles;
class TRecordWindowCommands;
class TStatusDisplay;
class TTableInsertion;
class TTablePaint;
class TTableWindowCommands;
class TWindowSettings;
struct TMapContent;

namespace platform {
class TCanvas;
class TImageCanvas;
class TOpenDialog;
class TPaintBox;
class TPrinterSetupDialog;
class TSaveDialog;
class TScrollBox;
class TStatusBar;
class TStatusPanel;
struct TRect;
} // namespace platform

// The main window: the map of tables with its menus, tool bar and status bar,
// and the window-state routines every command ends with.
class TMapForm : public QMainWindow, public TMapHost {
    Q_OBJECT
public:
    static constexpr int MainHelpContext = 100;

    // The settings file is read here and written when the window closes.
    explicit TMapForm(const QString& SettingsFile = DefaultSettingsFile(),
                      QWidget* Parent = nullptr);
    ~TMapForm() override;

    // Where the program keeps its settings and help: its own folder, or the
    // per-user configuration folder when that one cannot be written to.
    static QString ExtractFolder(const QString& Path);
    static QString ProgramFolder();
    static QString DefaultSettingsFile();
    static QString DefaultHelpFile();

    // Components, named as on the form.
    QWidget* ButtonsPanel = nullptr;
    platform::TScrollBox* PaintScrollBox = nullptr;
    platform::TPaintBox* MainPaintBox = nullptr;
    platform::TStatusBar* StatusBar1 = nullptr;
    std::unique_ptr<platform::TOpenDialog> MapOpenDialog;
    std::unique_ptr<platform::TSaveDialog> MapSaveDialog;
    std::unique_ptr<platform::TOpenDialog> TableOpenDialog;
    std::unique_ptr<platform::TSaveDialog> ExportSaveDialog;
    std::unique_ptr<platform::TPrinterSetupDialog> PrinterSetupDialog;

    // MainMenu1. Separators are items too: N8 and N10 frame the recent files.
    QMenu* File1 = nullptr;
    QAction *New1 = nullptr, *LoadMap1 = nullptr, *SaveMap1 = nullptr, *SaveAsmap1 = nullptr,
            *Close1 = nullptr, *N13 = nullptr, *Export1 = nullptr, *N1 = nullptr,
            *PrintMap1 = nullptr, *Printproperties1 = nullptr, *PrintTablerecords1 = nullptr,
            *N14 = nullptr, *PrinterPropertiesOptions = nullptr, *N2 = nullptr,
            *Systemstatus1 = nullptr, *N8 = nullptr, *N10 = nullptr, *Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction *Bringtofront2 = nullptr, *Sendtoback2 = nullptr, *Selectall1 = nullptr, *N5 = nullptr;
    QMenu* Insert1 = nullptr;
    QAction *Map1 = nullptr, *Table2 = nullptr, *Delete2 = nullptr, *N6 = nullptr,
            *FindTable1 = nullptr, *Browse2 = nullptr, *Edit2 = nullptr, *Properties2 = nullptr,
            *N12 = nullptr, *RefreshAllLinks1 = nullptr;
    // The Options items are independent check items that do not check
    // themselves when chosen: their commands set the marks.
    QMenu* Options1 = nullptr;
    QAction *ViewFieldTypes = nullptr, *CrossPoints = nullptr, *N9 = nullptr, *SnapToGrid = nullptr,
            *ShowGrid = nullptr, *N11 = nullptr, *Zoom111 = nullptr, *Zoom141 = nullptr,
            *Zoom411 = nullptr;
    QMenu* About1 = nullptr;
    QAction *About2 = nullptr, *N7 = nullptr, *Contents1 = nullptr;

    QMenu* TablePopupMenu = nullptr;
    QAction *BringToFront1 = nullptr, *SendtoBack1 = nullptr, *SelectAll2 = nullptr, *N4 = nullptr;
    QMenu* Insert2 = nullptr;
    QAction *Map2 = nullptr, *Table3 = nullptr, *Delete1 = nullptr, *N3 = nullptr,
            *FindTable2 = nullptr, *Browse1 = nullptr, *Edit3 = nullptr, *Properties1 = nullptr,
            *N15 = nullptr, *RefreshAllLinks2 = nullptr;
    QMenu* NodePopupMenu = nullptr;
    QAction *AddNode1 = nullptr, *DeleteNode1 = nullptr;

    // Tool bar, left to right.
    QToolButton *OpenBtn = nullptr, *SaveSpeedButton = nullptr, *PrintSpeedButton = nullptr,
                *PrintPropertiesSpeedButton = nullptr, *PrintTableSpeedButton = nullptr,
                *BringToFrontSpeedButton = nullptr, *SentToBackSpeedButton = nullptr,
                *RefreshSpeedButton = nullptr, *InsertMapSpeedButton = nullptr,
                *InsertTableSpeedButton = nullptr, *DeleteSpeedButton = nullptr,
                *FindSpeedButton = nullptr, *BrowseTableSpeedButton = nullptr,
                *EditSpeedButton = nullptr, *PropertiesSpeedButton = nullptr,
                *SysSpeedButton = nullptr, *ExitBtn = nullptr;

    // Window-state routines.
    void SetMapChanged(bool Value) override;
    void UpdateCommands() override;
    void SetNoMap(bool Value);
    void SetProgress(int Percent);
    void StatusBar1DrawPanel(platform::TStatusBar* StatusBar, platform::TStatusPanel& Panel,
                             const platform::TRect& Rect);
    int TableCount() const;
    void EnableBoxPainting(bool Enable);
    void FreeMapElements();
    void AddToRecentFiles(const QString& Name);
    void RemoveFromRecentFiles(const QString& Name);

    // Application handlers.
    void DisplayHint();
    void HandleHelp(int Command, int Data, bool& Handled);

    // Commands, each forwarded to the room that holds its feature.
    void Exit1Click();
    void Contents1Click();
    void About2Click();
    void PrinterPropertiesOptionsClick();

    // Browsing and editing the records of the selected table.
    void Browse1Click();
    void Edit2Click();

    void MainPaintBoxPaint(QObject* Sender);
    // The mouse on the map surface; the boxes pass events on to them too.
    void MainPaintBoxMouseDown(QObject* Sender, platform::TMouseButton Button,
                               platform::TShiftState Shift, int X, int Y) override;
    void MainPaintBoxMouseMove(QObject* Sender, platform::TShiftState Shift, int X, int Y) override;
    void MainPaintBoxMouseUp(QObject* Sender, platform::TMouseButton Button,
                             platform::TShiftState Shift, int X, int Y) override;
    void ClearSelection();
    void DeselectLink() override;
    void CollectMovingLinks();
    void MoveLinkNodes(int DX, int DY);
    void CollectLinksInRect(const platform::TRect& Rect, QList<TLinkPaint*>& List) const;
    void Zoom111Click();
    void Zoom141Click();
    void Zoom411Click();
    // Arranging and editing the map.
    void BringToFront1Click();
    void SendtoBack1Click();
    void Delete1Click();
    void Selectall1Click();
    void AddNode1Click();
    void DeleteNode1Click();
    void NodePopupMenuPopup();
    void FindTable2Click();
    void ViewFieldTypesClick();
    void CrossPointsClick();
    void SnapToGridClick();
    void ShowGridClick();
    void Table2Click();
    void RefreshAllLinks1Click();

    // The table windows.
    void Properties1Click();
    void SysSpeedButtonClick();

    // Printing and exporting the map, printing the table properties and the table records.
    void Export1Click();
    void PrintMap1Click();
    void PrintPropertiesSpeedButtonClick();
    void PrintTablerecords1Click();
    // The map as the print and export commands take it.
    TMapContent MapContent() const;

    void New1Click();
    void LoadMap1Click();
    // Index: the recent-file item clicked, 0 the most recent.
    void RecentFileClick(int Index);
    void SaveMap1Click();
    void SaveAsmap1Click();
    void Close1Click();
    void Map1Click();
    // CanClose: the map may be given up (it was saved, or the user let it go).
    void FormCloseQuery(bool& CanClose);

    // Through which tables are opened; it stays open until the next one.
    engine::TTable Table1;

    // Runs Handler for a menu item and for every twin of it: the pop-up item
    // and the tool button that give the same command.
    void ConnectCommand(QAction* Item, void (TMapForm::*Handler)());

    // What the boxes and links read of this window (app/MapHost.cpp).
    bool IsSelected(const TTablePaint* Box) const override;
    int SelectionCount() const override;
    bool FieldTypesShown() const override;
    bool CrossPointsShown() const override;
    bool SnapToGridChecked() const override;
    int SnapStepX() const override;
    int SnapStepY() const override;
    int HorzScrollPosition() const override;
    int VertScrollPosition() const override;
    platform::TCanvas& SurfaceCanvas() override;
    const TLinkPaint* SelectedLink() const override;
    int HitNode() const override;
    bool ErasingSelection() const override;
    TLinkPaint* FindLinkAt(const platform::TPoint& P) override;
    void SetHitSegment(int Segment) override;
    const QList<TTablePaint*>& Selection() const override;
    void ToggleSelected(TTablePaint* Box) override;
    void SelectAlone(TTablePaint* Box) override;
    TTablePaint* DragLeader() const override;
    void SetDragLeader(TTablePaint* Box) override;
    bool MapChanged() const override;
    void ClearRepaintList() override;
    void CollectRepaintLinks(const platform::TRect& Rect) override;
    int SurfaceWidth() const override;
    int SurfaceHeight() const override;
    QObject* MainWindow() override;

    // The window's own canvas, on which the map's text is measured.
    platform::TCanvas& Canvas() const;
    int HelpContextOf(const QAction* Item) const;

    // The rooms: each feature's state and routines.
    TMapState& MapState() const { return *FState; }
    TMapSurface& Surface() const { return *FSurface; }
    TMouseWork& MouseWork() const { return *FMouse; }
    TArrangement& Arrangement() const { return *FArrangement; }
    TTableInsertion& TableInsertion() const { return *FTableInsertion; }
    TMapLinks& Links() const { return *FLinks; }
    TMapDocuments& Documents() const { return *FDocuments; }
    TMapInsertion& MapInsertion() const { return *FMapInsertion; }
    TRecentFiles& RecentFiles() const { return *FRecentFiles; }
    TWindowSettings& WindowSettings() const { return *FSettings; }
    TStatusDisplay& StatusDisplay() const { return *FStatus; }
    TPrintCommands& PrintCommands() const { return *FPrint; }
    TPrintRecordsCommand& PrintRecords() const { return *FPrintRecords; }

    // The closing steps after the close question has allowed it; writes the
    // settings file, whose failure is thrown.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void FormCreate();
    void ConnectCommands();
    void CreateLayout();
    void CreateDialogs();
    void CreateMenus();
    void CreatePopupMenus();
    void CreateToolBar();
    void CreateRooms(const QString& SettingsFile);
    void AddTwin(QAction* Item, QObject* Twin);

    std::unique_ptr<platform::TImageCanvas> FCanvas;
    QMultiHash<QAction*, QObject*> FTwins;
    std::unique_ptr<TStatusDisplay> FStatus;
    std::unique_ptr<TMapState> FState;
    std::unique_ptr<TMapSurface> FSurface;
    std::unique_ptr<TMouseWork> FMouse;
    std::unique_ptr<TArrangement> FArrangement;
    std::unique_ptr<TFindTable> FFindTable;
    std::unique_ptr<TTableInsertion> FTableInsertion;
    std::unique_ptr<TMapLinks> FLinks;
    std::unique_ptr<TMapDocuments> FDocuments;
    std::unique_ptr<TMapInsertion> FMapInsertion;
    std::unique_ptr<TRecentFiles> FRecentFiles;
    std::unique_ptr<TWindowSettings> FSettings;
    std::unique_ptr<TMapHelp> FHelp;
    std::unique_ptr<TTableWindowCommands> FTableWindows;
    std::unique_ptr<TRecordWindowCommands> FRecordWindows;
    std::unique_ptr<TPrintCommands> FPrint;
    std::unique_ptr<TPrintRecordsCommand> FPrintRecords;
};

// The program's main window, created first at start-up.
extern TMapForm* MapForm;
