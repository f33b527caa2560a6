#pragma once

#include "platform/Canvas.h"

#include <QFont>
#include <vector>

namespace platform {

// Faces named by the program that fonts on this system stand in for ("Arial" and "MS Sans
// Serif": Liberation Sans, "Symbol": Standard Symbols PS).
bool IsSymbolFont(const TFont& Font);
// The Qt font for Font on a device of Ppi pixels per inch: the old platform's pixel height,
// round(Size * Ppi / 72), no kerning, unhinted advances and grayscale antialiasing.
QFont MakeQFont(const TFont& Font, int Ppi);
// The font of a window's controls, given as the old platform's negative font height: the
// characters' height in logical pixels, so it scales with the screen as the layout does.
QFont MakeFormFont(const QString& Name, int PixelHeight);
// Text in the Symbol encoding (character codes below 256, or the same codes at U+F0xx)
// as the Unicode characters the Symbol face draws for them.
QString SymbolToUnicode(const QString& Text);
// What a text in Font is drawn as: for a Symbol face, its codes or their Unicode
// characters, whichever the face on this system has glyphs for.
QString DrawnText(const TFont& Font, const QString& Text);
// The extent of a text in Font on a device of Ppi pixels per inch.
TSize MeasureText(const TFont& Font, int Ppi, const QString& Text);
// Where each character of Text begins, from 0, and where the text ends (Text.size() + 1
// values): the advances a recording of the text gives its readers. A character made of two
// UTF-16 units begins at both.
std::vector<int> TextOffsets(const TFont& Font, int Ppi, const QString& Text);

} // namespace platform
