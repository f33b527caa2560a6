#include "app/Map_Form.h"
#include "platform/PaintBox.h"
#include "platform/ScrollBox.h"

#include <QAction>
#include <algorithm>

bool TMapForm::IsSelected(const TTablePaint* Box) const {
    return std::find(FSelection.begin(), FSelection.end(), Box) != FSelection.end();
}

int TMapForm::SelectionCount() const {
    return static_cast<int>(FSelection.size());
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
    return FSnapX;
}

int TMapForm::SnapStepY() const {
    return FSnapY;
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
