#include "mapwindow/FindTable.h"

#include "app/Map_Form.h"
#include "diagram/TablePaint.h"
#include "mapwindow/Find.h"
#include "mapwindow/MapState.h"
#include "mapwindow/MouseWork.h"
#include "platform/ScrollBox.h"

#include <QList>
#include <QStringList>

TFindTable::TFindTable(TMapForm& Form) : FForm(Form) {}

// The list holds one item per box, in stacking order: of two boxes with the same name, the
// item chosen says which.
void TFindTable::FindTable() {
    const QList<TTablePaint*> Listed = FForm.MapState().Boxes();
    if (Listed.isEmpty())
        return;
    QStringList Names;
    Names.reserve(Listed.size());
    for (const TTablePaint* Box : Listed)
        Names.append(Box->Title());
    TTablePaint* Found = nullptr;
    {
        TFindForm Dialog(Names, &FForm);
        const int Index = Dialog.exec() == QDialog::Accepted ? Dialog.ItemIndex() : -1;
        if (Index >= 0 && Index < Listed.size())
            Found = Listed[Index];
    }
    if (Found)
        SelectAlone(Found);
}

void TFindTable::SelectAlone(TTablePaint* Box) {
    FForm.DeselectLink();
    FForm.MouseWork().SelectAlone(Box);
    Box->Repaint();
    FForm.PaintScrollBox->ScrollInView(Box);
    FForm.UpdateCommands();
}
