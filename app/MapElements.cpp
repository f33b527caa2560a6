#include "app/Map_Form.h"
#include "diagram/TablePaint.h"
#include "mapwindow/MapState.h"
#include "mapwindow/MouseWork.h"
#include "platform/ScrollBoxControl.h"

int TMapForm::TableCount() const {
    return FState->TableCount();
}

// From the top of the stacking order down, as the map was built up.
void TMapForm::FreeMapElements() {
    // The drags' own lists of links go with the links.
    FMouse->ForgetElements();
    const QList<platform::TControl*> Elements = FState->Elements();
    for (auto It = Elements.rbegin(); It != Elements.rend(); ++It)
        delete *It;
}

void TMapForm::EnableBoxPainting(bool Enable) {
    for (TTablePaint* Box : FState->Boxes())
        Box->SetPaintEnabled(Enable);
}
