#include "app/Map_Form.h"
#include "diagram/MapMetrics.h"

#include <QAction>

// The 1 : 1 command as it acts on a map without tables: the mark moves to
// Zoom111 and the snap steps and units are those of zoom 1. Re-measuring the
// font and re-placing boxes and links belong with the map surface, whose zoom
// commands replace this file.
void TMapForm::Zoom111Click() {
    if (Zoom111->isChecked())
        return;
    Zoom111->setChecked(true);
    Zoom141->setChecked(false);
    Zoom411->setChecked(false);
    ZoomFactor = 1;
    FSnapX = Round(ZoomFactor * GridStepX);
    FSnapY = Round(ZoomFactor * GridStepY);
    WidthUnit = LineUnit = TextMargin = UnitForZoom(ZoomFactor);
    UpdateCommands();
}
