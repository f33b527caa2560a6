#include "app/Map_Form.h"
#include "diagram/TablePaint.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"

// The map is the scroll box's children but the surface under them: the
// table boxes are its graphic controls, the links its controls without an area.
bool TMapForm::IsMapElement(const platform::TControl* Control) const {
    return Control != MainPaintBox;
}

bool TMapForm::IsTableBox(const platform::TControl* Control) const {
    return IsMapElement(Control) && Control->HasArea();
}

int TMapForm::TableCount() const {
    int Count = 0;
    for (int I = 0; I < PaintScrollBox->ControlCount(); ++I)
        if (IsTableBox(PaintScrollBox->Controls(I)))
            ++Count;
    return Count;
}

// Table boxes and links together.
int TMapForm::ElementCount() const {
    int Count = 0;
    for (int I = 0; I < PaintScrollBox->ControlCount(); ++I)
        if (IsMapElement(PaintScrollBox->Controls(I)))
            ++Count;
    return Count;
}

void TMapForm::FreeMapElements() {
    for (int I = PaintScrollBox->ControlCount() - 1; I >= 0; --I) {
        platform::TControl* Control = PaintScrollBox->Controls(I);
        if (IsMapElement(Control))
            delete Control;
    }
}

void TMapForm::EnableBoxPainting(bool Enable) {
    for (int I = 0; I < PaintScrollBox->ControlCount(); ++I)
        if (auto* Box = dynamic_cast<TTablePaint*>(PaintScrollBox->Controls(I)))
            Box->FPaintEnabled = Enable;
}
