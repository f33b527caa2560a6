#pragma once

// A map of boxes with about 1.5 links a box, in the main window as the program runs it, in a
// view of 1920 x 1080: the benchmarks of the map compare one of 2,000 boxes with one of 50.

#include "app/Map_Form.h"
#include "diagram/LinkPaint.h"
#include "diagram/TablePaint.h"
#include "documents/MapLinks.h"
#include "mapwindow/MapState.h"
#include "platform/ScrollBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace linkedmap {

constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;
// Boxes sit on a grid of cells, rows first, so that the view holds the same first ones
// whatever the size of the map: 10 across, rows downwards as the map grows.
constexpr int CellWidth = 200;
constexpr int CellHeight = 220;
constexpr int Across = 10;
// Each box depends on its right neighbour, and the first six of a row on the box below:
// about 1.5 links a box.
constexpr int LinkedDown = 6;

inline std::string Key(int I) {
    return "T" + std::to_string(I) + ".DB";
}

inline engine::RINTDesc Constraint(engine::RINTType Type, int Dependent, int Master, int Field) {
    engine::RINTDesc D{};
    engine::CopyName(D.szRintName, "R" + std::to_string(Dependent) + "_" + std::to_string(Master));
    D.eType = Type;
    engine::CopyName(D.szTblName, Key(Type == engine::rintDEPENDENT ? Master : Dependent));
    D.iFldCount = 1;
    D.aiThisTabFld[0] = static_cast<engine::UINT16>(Field);
    return D;
}

struct TMap {
    QTemporaryDir Dir;
    std::unique_ptr<TMapForm> Form;
    std::vector<platform::TPoint> Points;
    int Links = 0;
};

inline void AddBox(TMapForm& Form, int I, int Count) {
    engine::CURProps Props{};
    engine::CopyName(Props.szName, "TABLE_" + std::to_string(I));
    auto* Box = new TTablePaint(Form, Props, Form.PaintScrollBox);
    Box->SetPaintEnabled(false);
    Box->Identify(QString::fromStdString(Key(I)), QString::fromStdString(Key(I)));
    for (int F = 1; F <= 6; ++F) {
        engine::FLDDesc Desc{};
        Desc.iFldNum = static_cast<engine::UINT16>(F);
        engine::CopyName(Desc.szName, "FIELD_" + std::to_string(F));
        Desc.iFldType = F % 2 ? engine::fldZSTRING : engine::fldINT32;
        Desc.iUnits1 = static_cast<engine::INT16>(F % 2 ? 20 : 0);
        Desc.iUnUsed[0] = F == 1 ? ffKey | ffUnique | ffAscending : 0;
        Box->AddField(Desc);
    }
    const int Column = I % Across;
    if (Column + 1 < Across && I + 1 < Count)
        Box->AddRefIntegrity(Constraint(engine::rintDEPENDENT, I, I + 1, 2));
    if (Column < LinkedDown && I + Across < Count)
        Box->AddRefIntegrity(Constraint(engine::rintDEPENDENT, I, I + Across, 3));
    if (Column > 0)
        Box->AddRefIntegrity(Constraint(engine::rintMASTER, I - 1, I, 1));
    if (I >= Across && Column < LinkedDown)
        Box->AddRefIntegrity(Constraint(engine::rintMASTER, I - Across, I, 1));
    Box->SetLeft(16 + CellWidth * Column);
    Box->SetTop(16 + CellHeight * (I / Across));
    Box->SetPaintEnabled(true);
}

inline std::unique_ptr<TMap> BuildMap(int Boxes) {
    auto Map = std::make_unique<TMap>();
    Map->Form = std::make_unique<TMapForm>(Map->Dir.filePath(QStringLiteral("Morkaline.INI")));
    TMapForm& Form = *Map->Form;
    Form.show();
    Form.New1Click();
    // The view is the scroll box's client area.
    Form.resize(ViewWidth + 100, ViewHeight + 200);
    QApplication::processEvents();
    Form.resize(Form.width() + ViewWidth - Form.PaintScrollBox->ClientWidth(),
                Form.height() + ViewHeight - Form.PaintScrollBox->ClientHeight());
    QApplication::processEvents();
    for (int I = 0; I < Boxes; ++I)
        AddBox(Form, I, Boxes);
    Form.Links().CreateAllLinks();
    Form.MapState().ClearSelection();
    Form.SetMapChanged(false);
    Map->Links = static_cast<int>(Form.Links().Links().size());

    std::mt19937 Random(11);
    std::uniform_int_distribution<int> X(0, CellWidth * Across);
    std::uniform_int_distribution<int> Y(0, CellHeight * ((Boxes + Across - 1) / Across));
    for (int I = 0; I < 4096; ++I)
        Map->Points.push_back({X(Random), Y(Random)});
    QApplication::processEvents();
    Form.PaintScrollBox->Repaint();
    return Map;
}

} // namespace linkedmap
