#include "app/Map_Form.h"
#include "diagram/MapMetrics.h"
#include "platform/ScrollBox.h"

#include <QAction>

void TMapForm::Zoom111Click() {
    ZoomTo(Zoom111, 1.0);
}

void TMapForm::Zoom141Click() {
    ZoomTo(Zoom141, 0.5);
}

void TMapForm::Zoom411Click() {
    ZoomTo(Zoom411, 0.25);
}

// An item already checked means the map is at its factor; with no map none is
// checked, so the first zoom after it always takes effect.
void TMapForm::ZoomTo(QAction* Item, double Factor) {
    if (Item->isChecked())
        return;
    for (QAction* Zoom : {Zoom111, Zoom141, Zoom411})
        Zoom->setChecked(Zoom == Item);
    const double Old = ZoomFactor;
    ZoomFactor = FitMapFont(Canvas(), Old, Factor);
    EnableBoxPainting(false);
    RescaleMap(Old, ZoomFactor);
    EnableBoxPainting(true);
    PaintScrollBox->Repaint();
    UpdateCommands();
}
