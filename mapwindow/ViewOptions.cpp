#include "app/Map_Form.h"
#include "platform/Cursors.h"
#include "platform/ScrollBox.h"

#include <QAction>

// The options are saved with the map, so toggling one changes the document.
void TMapForm::ToggleViewOption(QAction* Item) {
    platform::Screen().SetCursor(platform::crHourGlass);
    SetMapChanged(true);
    Item->setChecked(!Item->isChecked());
    UpdateCommands();
    PaintScrollBox->Repaint();
}

void TMapForm::ViewFieldTypesClick() {
    ToggleViewOption(ViewFieldTypes);
}

void TMapForm::CrossPointsClick() {
    ToggleViewOption(CrossPoints);
}

void TMapForm::SnapToGridClick() {
    ToggleViewOption(SnapToGrid);
}

void TMapForm::ShowGridClick() {
    ToggleViewOption(ShowGrid);
}
