#include "platform/CanvasFont.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <atomic>

namespace platform {

namespace {

// The Symbol encoding from 0x20 to 0xFF (Adobe's table; U+F8xx are its private glyphs).
constexpr std::array<char16_t, 224> SymbolTable = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220D, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x007F,
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087, 0x0088, 0x0089, 0x008A, 0x008B,
    0x008C, 0x008D, 0x008E, 0x008F, 0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, 0xFFFD, 0x03D2, 0x2032, 0x2264,
    0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0xF8E6, 0xF8E7, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9,
    0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x22C4, 0x2329, 0xF8E8, 0xF8E9, 0xF8EA, 0x2211, 0xF8EB, 0xF8EC, 0xF8ED, 0xF8EE, 0xF8EF, 0xF8F0,
    0xF8F1, 0xF8F2, 0xF8F3, 0xF8F4, 0xF8FF, 0x232A, 0x222B, 0x2320, 0xF8F5, 0x2321, 0xF8F6, 0xF8F7,
    0xF8F8, 0xF8F9, 0xF8FA, 0xF8FB, 0xF8FC, 0xF8FD, 0xF8FE, 0xFFFD,
};

QString FallbackFace(const QString& name) {
    if (name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Standard Symbols PS");
    // MS Sans Serif is a bitmap face of Arial's proportions.
    if (name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return {};
}

// Symbol faces come two ways: with their own character codes (the Type 1 and symbol-cmap
// fonts, Standard Symbols PS among them) or with the Unicode characters of their glyphs.
// Which one the face here is decides how codes are drawn.
bool FaceTakesSymbolCodes(const TFont& font) {
    static QHash<QString, bool> known;
    const QString key = font.Name.toLower();
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return it.value();
    QFont probe = MakeQFont(font, 96);
    probe.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(probe);
    const bool codes = raw.supportsCharacter(QChar(0xB7)) && !raw.supportsCharacter(QChar(0x03B1));
    known.insert(key, codes);
    return codes;
}

QString SymbolCodes(const QString& text) {
    QString result = text;
    for (QChar& ch : result)
        if (ch.unicode() >= 0xF020 && ch.unicode() <= 0xF0FF)
            ch = QChar(static_cast<char16_t>(ch.unicode() - 0xF000));
    return result;
}

} // namespace

bool IsSymbolFont(const TFont& Font) {
    return Font.CharSet == SYMBOL_CHARSET ||
           Font.Name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

QFont MakeQFont(const TFont& Font, int Ppi) {
    QFont font;
    QStringList faces{Font.Name};
    const QString fallback = FallbackFace(Font.Name);
    if (!fallback.isEmpty())
        faces << fallback;
    font.setFamilies(faces);
    font.setPixelSize(std::max(1, (Font.Size * Ppi + 36) / 72));
    font.setBold((Font.Style & fsBold) != 0);
    font.setItalic((Font.Style & fsItalic) != 0);
    font.setUnderline((Font.Style & fsUnderline) != 0);
    font.setStrikeOut((Font.Style & fsStrikeOut) != 0);
    font.setKerning(false);
    // Hinting moves each glyph to whole pixels on its own, which at small sizes
    // spaced letters unevenly ("Com pany") and, without antialiasing, merged
    // some ("rn" read as "m"). The font's own advances and grey edges read as
    // the same text does at any scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

QFont MakeFormFont(const QString& Name, int PixelHeight) {
    QFont font;
    QStringList faces{Name};
    const QString fallback = FallbackFace(Name);
    if (!fallback.isEmpty())
        faces << fallback;
    font.setFamilies(faces);
    font.setPixelSize(std::max(1, PixelHeight));
    return font;
}

QString SymbolToUnicode(const QString& Text) {
    QString result = SymbolCodes(Text);
    for (QChar& ch : result)
        if (ch.unicode() >= 0x20 && ch.unicode() <= 0xFF)
            ch = QChar(SymbolTable[ch.unicode() - 0x20]);
    return result;
}

QString DrawnText(const TFont& Font, const QString& Text) {
    if (!IsSymbolFont(Font))
        return Text;
    return FaceTakesSymbolCodes(Font) ? SymbolCodes(Text) : SymbolToUnicode(Text);
}

} // namespace platform

namespace platform {

TSize MeasureText(const TFont& Font, int Ppi, const QString& Text) {
    const QString drawn = DrawnText(Font, Text);
    // A box measures every field again whenever one is added and at every zoom, and shaping
    // is what costs; the same face measures the same text the same way while no font is added.
    // The key holds what MakeQFont makes the face of: name, pixel size and style.
    static std::atomic<int> FontChanges = 0;
    static const bool Watching = [] {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, [] { ++FontChanges; });
        return true;
    }();
    static_cast<void>(Watching);
    thread_local QHash<QString, TSize> Measured;
    thread_local int MeasuredAt = -1;
    if (MeasuredAt != FontChanges || Measured.size() > 50000) {
        Measured.clear();
        MeasuredAt = FontChanges;
    }
    QString key = Font.Name;
    key += QChar(0);
    key += QString::number(Font.Size * Ppi) + QChar(u'/') + QString::number(Font.Style);
    key += QChar(0);
    key += drawn;
    if (const auto known = Measured.constFind(key); known != Measured.cend())
        return *known;
    const QFontMetrics metrics(MakeQFont(Font, Ppi));
    const TSize size{metrics.horizontalAdvance(drawn), metrics.height()};
    Measured.insert(key, size);
    return size;
}

std::vector<int> TextOffsets(const TFont& Font, int Ppi, const QString& Text) {
    const QFontMetrics metrics(MakeQFont(Font, Ppi));
    const QString drawn = DrawnText(Font, Text);
    std::vector<int> offsets(static_cast<size_t>(drawn.size()) + 1, 0);
    for (qsizetype i = 1; i <= drawn.size(); ++i) {
        // The advance of the text so far, so that the offsets add up to the text's width
        // whatever the face's rounding.
        const bool splitsPair = i < drawn.size() && drawn.at(i).isLowSurrogate();
        offsets[static_cast<size_t>(i)] = splitsPair ? offsets[static_cast<size_t>(i - 1)]
                                                     : metrics.horizontalAdvance(drawn.left(i));
    }
    return offsets;
}

} // namespace platform
