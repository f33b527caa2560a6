#include "MapFiles.h"
#include "app/MapFormFixture.h"
#include "diagram/LinkPaint.h"
#include "diagram/TablePaint.h"
#include "documents/MapLinks.h"
#include "samples/SampleDatabase.h"
#include "samples/SampleFolder.h"
#include "samples/SampleMap.h"

#include <QDir>
#include <QRect>
#include <map>

// The sample database comes with its map: every table opens at its place, wherever the folder
// is, and no box covers another or the room its links need.
TEST_F(MapFormTest, TheSampleMapOpensEveryTableLaidOut) {
    const QString Folder = Dir.filePath(QStringLiteral("moved/db"));
    samples::BuildSampleFolder(Folder.toStdString(), false);
    TMapForm& F = Form();
    F.Documents().OpenMap(QDir(Folder).filePath(QString::fromLatin1(samples::SampleMapName)));

    EXPECT_TRUE(Script.Messages().empty());
    // Every constraint is a link, and the two the map bends have their nodes.
    std::map<QString, std::size_t> Nodes;
    for (const TLinkPaint* Link : F.Links().Links())
        Nodes[Link->ConstraintName()] = Link->Nodes().size();
    EXPECT_EQ(Nodes.size(), samples::DescribeSampleDatabase().Links.size());
    EXPECT_EQ(Nodes["OrderEmp"], 2u);
    EXPECT_EQ(Nodes["VendCountry"], 2u);
    EXPECT_EQ(Nodes["ItemPart"], 0u);
    const QList<TTablePaint*> Boxes = F.MapState().Boxes();
    ASSERT_EQ(Boxes.size(), 10);
    EXPECT_TRUE(F.CrossPoints->isChecked());
    const mapfile::TMapContents Stored =
        ReadBack(QDir(Folder).filePath(QString::fromLatin1(samples::SampleMapName)));
    for (int I = 0; I < Boxes.size(); ++I) {
        SCOPED_TRACE(Boxes[I]->TableKey().toStdString());
        EXPECT_EQ(Boxes[I]->TableKey(),
                  QDir(Folder).filePath(QString::fromStdString(Stored.Tables[I].Name)).toUpper());
        EXPECT_EQ(Boxes[I]->GetLeft(), Stored.Tables[I].X);
        EXPECT_EQ(Boxes[I]->GetTop(), Stored.Tables[I].Y);
        // 40 pixels on either side for the brackets and the link between them.
        const QRect Room(Boxes[I]->GetLeft() - 40, Boxes[I]->GetTop(), Boxes[I]->GetWidth() + 80,
                         Boxes[I]->GetHeight());
        for (int K = I + 1; K < Boxes.size(); ++K)
            EXPECT_FALSE(Room.intersects(QRect(Boxes[K]->GetLeft(), Boxes[K]->GetTop(),
                                               Boxes[K]->GetWidth(), Boxes[K]->GetHeight())))
                << Boxes[K]->TableKey().toStdString();
    }
}
