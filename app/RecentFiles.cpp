#include "app/Map_Form.h"
#include "platform/Application.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

// Ampersands in a path would otherwise become menu mnemonics.
static QString MenuCaption(const QString& FileName) {
    QString Caption = FileName;
    return Caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void TMapForm::CreateRecentItems() {
    for (QAction*& Item : FLastFileItems) {
        Item = new QAction(this);
        platform::Application().SetHint(Item, QStringLiteral(" Open Map"));
    }
    RebuildRecentMenu();
}

// A name already listed is taken out first, so it moves to the front. Done
// without calling itself again: an empty name always matches an empty entry.
void TMapForm::AddToRecentFiles(const QString& Name) {
    if (std::find(FLastFiles.begin(), FLastFiles.end(), Name) != FLastFiles.end())
        RemoveFromRecentFiles(Name);
    std::shift_right(FLastFiles.begin(), FLastFiles.end(), 1);
    FLastFiles[0] = Name;
    RebuildRecentMenu();
}

void TMapForm::RemoveFromRecentFiles(const QString& Name) {
    auto Kept = std::remove(FLastFiles.begin(), FLastFiles.end(), Name);
    std::fill(Kept, FLastFiles.end(), QString());
    RebuildRecentMenu();
}

void TMapForm::RebuildRecentMenu() {
    for (QAction* Item : FLastFileItems)
        File1->removeAction(Item);
    for (int I = 0; I < RecentFileCount; ++I) {
        FLastFileItems[I]->setText(MenuCaption(FLastFiles[I]));
        FLastFileItems[I]->setData(FLastFiles[I]);
    }
    // In order just after N8, which puts them before N10 and Exit1.
    for (int I = 0; I < RecentFileCount; ++I)
        if (!FLastFiles[I].isEmpty())
            File1->insertAction(N10, FLastFileItems[I]);
}
