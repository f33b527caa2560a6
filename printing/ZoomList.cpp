/*
 * Fills the zoom list and turns its chosen row into a zoom, a scale and a page grid.
 */
#include "printing/ZoomList.h"

#include <QComboBox>
#include <QString>

void FillZoomList(QComboBox* List) {
    List->clear();
    // ChosenZoom goes by row number, so a change of this order must be made there too.
    List->addItems(
        {QStringLiteral("Actual Size"), QStringLiteral("4 Thumbs"), QStringLiteral("12 Thumbs")});
    List->setEditable(false);
    List->setCurrentIndex(0);
}

TPrintZoom ChosenZoom(const QComboBox* List) {
    switch (List->currentIndex()) {
    case 1:
        return TPrintZoom::Thumbs4;
    case 2:
        return TPrintZoom::Thumbs12;
    // Also taken when no row is chosen, where the index is -1.
    default:
        return TPrintZoom::ActualSize;
    }
}

double ZoomScale(TPrintZoom Zoom) {
    switch (Zoom) {
    case TPrintZoom::Thumbs4:
        return 0.5;
    case TPrintZoom::Thumbs12:
        return 0.25;
    case TPrintZoom::ActualSize:
        break;
    }
    return 1.0;
}

TThumbGrid ThumbGridOf(TPrintZoom Zoom, bool Landscape) {
    switch (Zoom) {
    case TPrintZoom::Thumbs4:
        return {2, 2};
    case TPrintZoom::Thumbs12:
        // Both grids hold 12 pages; a landscape sheet swaps across and down.
        return Landscape ? TThumbGrid{4, 3} : TThumbGrid{3, 4};
    case TPrintZoom::ActualSize:
        break;
    }
    return {};
}
