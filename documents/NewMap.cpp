#include "app/Map_Form.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/ScrollBox.h"

#include <QAction>

// What a press and drag on the surface left behind; the document commands
// start from none.
void TMapForm::ResetMouseState() {
    FRepaintList.clear();
    FSelectedLink = nullptr;
    FHitNode = -1;
    FErasingSelection = false;
    FDragLeader = nullptr;
}

// The state the program starts in and New leaves: nothing selected or being
// dragged, no change to save, untitled, the view options at their defaults.
void TMapForm::StartUntitledMap() {
    FSelection.clear();
    ResetMouseState();
    FMovingLinks.clear();
    FDragging = false;
    SetMapChanged(false);

    setWindowTitle(QStringLiteral("Morkaline - ") + UntitledMap);
    MapOpenDialog->FileName = UntitledMap;
    MapSaveDialog->FileName = UntitledMap;

    CrossPoints->setChecked(false);
    ViewFieldTypes->setChecked(false);
    ShowGrid->setChecked(true);
    SnapToGrid->setChecked(true);
}

void TMapForm::New1Click() {
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (!CanClose)
        return;
    if (MapOpenDialog->FileName != UntitledMap)
        AddToRecentFiles(MapOpenDialog->FileName);

    PaintScrollBox->SetColor(platform::clWindow);
    SetNoMap(false);
    FreeMapElements();
    StartUntitledMap();
    Zoom111Click();

    SetMapChanged(false);
    PaintScrollBox->Repaint();
    UpdateCommands();
}
