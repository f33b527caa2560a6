#include "app/Map_Form.h"
#include "documents/MapLinks.h"
#include "mapwindow/MapState.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"

#include <QAction>

bool TMapForm::IsSelected(const TTablePaint* Box) const {
    return FState->IsSelected(Box);
}

int TMapForm::SelectionCount() const {
    return FState->SelectionCount();
}

bool TMapForm::FieldTypesShown() const {
    return ViewFieldTypes->isChecked();
}

bool TMapForm::CrossPointsShown() const {
    return CrossPoints->isChecked();
}

bool TMapForm::SnapToGridChecked() const {
    return SnapToGrid->isChecked();
}

int TMapForm::SnapStepX() const {
    return FState->SnapX();
}

int TMapForm::SnapStepY() const {
    return FState->SnapY();
}

int TMapForm::HorzScrollPosition() const {
    return PaintScrollBox->HorzScrollBar().Position();
}

int TMapForm::VertScrollPosition() const {
    return PaintScrollBox->VertScrollBar().Position();
}

platform::TCanvas& TMapForm::SurfaceCanvas() {
    return *MainPaintBox->Canvas();
}

const TLinkPaint* TMapForm::SelectedLink() const {
    return FState->SelectedLink();
}

int TMapForm::HitNode() const {
    return FState->Hit().Node;
}

bool TMapForm::ErasingSelection() const {
    return FState->ErasingSelection();
}

TLinkPaint* TMapForm::FindLinkAt(const platform::TPoint& P) {
    return FLinks->FindLinkAt(P);
}
