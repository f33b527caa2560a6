#pragma once

class QComboBox;
class QString;

// The zoom lists of the print and export dialogs: the whole map at full size, or reduced so
// that two by two map pages (4 Thumbs) or four by four (12 Thumbs: three by four of them
// fill a sheet) take the room of one.
enum class TPrintZoom { ActualSize, Thumbs4, Thumbs12 };

// "Actual Size", "4 Thumbs", "12 Thumbs" in this order, the first one chosen.
void FillZoomList(QComboBox* List);
TPrintZoom ChosenZoom(const QComboBox* List);
// How much smaller than full size each way: 1, 1/2 or 1/4.
double ZoomScale(TPrintZoom Zoom);

// Pages across and down one sheet: one, two by two, or three by four (four by three on a
// landscape sheet).
struct TThumbGrid {
    int Columns = 1;
    int Rows = 1;
};
TThumbGrid ThumbGridOf(TPrintZoom Zoom, bool Landscape);
