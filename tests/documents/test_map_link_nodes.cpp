#include "JoinTables.h"
#include "MapFiles.h"
#include "app/MapFormFixture.h"
#include "diagram/LinkPaint.h"
#include "diagram/MapMetrics.h"
#include "documents/MapLinks.h"
#include "documents/TableInsertion.h"
#include "platform/Dialogs.h"

#include <QFileInfo>
#include <functional>

using platform::TPoint;

namespace {

// TWO.DB is the master of FK4.DB, by the constraint "reference": two boxes, one link.
class MapLinkNodesTest : public JoinTablesTest {
protected:
    QString MapPath(const QString& Name) const { return Dir.filePath(Name); }
    const std::vector<TLinkPaint*>& Links() { return Form().Links().Links(); }
    QString Key(const char* File) const {
        return QFileInfo(Table(File)).absoluteFilePath().toUpper();
    }
    // The pair on a new map, saved to Path with one node on its link.
    void SavePairWithNode(const QString& Path, const TPoint& Node) {
        InsertFromDialog({Table("two.db")});
        ASSERT_EQ(Boxes().size(), 2);
        ASSERT_EQ(Links().size(), 1u);
        Links()[0]->InsertNode(0, Node.x, Node.y);
        Script.QueueFile(Path);
        Form().SaveMap1Click();
        ASSERT_TRUE(Form().Documents().SaveDone());
    }
    // Only that table on the map: loaded without the tables its constraints name.
    void LoadAlone(const char* File) {
        int X = 8, Y = 8;
        QStringList Refs;
        ASSERT_NE(Form().TableInsertion().LoadTableBox(Table(File).toUpper(), X, Y, Refs), nullptr);
        Form().Links().CreateAllLinks();
    }
    void InsertMap(const QString& Path) {
        Script.QueueFile(Path);
        Form().Map1Click();
    }
    std::vector<TPoint> NodesOf(const TLinkPaint* Link) const { return Link->Nodes(); }
};

} // namespace

// Two boxes and their link: 549 bytes without a node, 549 + 776 + 8 with one.
TEST_F(MapLinkNodesTest, ANodeIsSavedIn1333BytesAndComesBackAtTheZoomOfTheFile) {
    TMapForm& F = Form();
    InsertFromDialog({Table("two.db")});
    ASSERT_EQ(Links().size(), 1u);
    const QString Path = MapPath("pair.map");
    Script.QueueFile(Path);
    F.SaveMap1Click();
    EXPECT_EQ(QFileInfo(Path).size(), 549);

    TLinkPaint* Link = Links()[0];
    Link->InsertNode(0, 240, 120);
    F.SetMapChanged(true);
    F.SaveMap1Click();
    EXPECT_EQ(QFileInfo(Path).size(), 1333);
    mapfile::TMapContents Saved = ReadBack(Path);
    ASSERT_EQ(Saved.Links.size(), 1u);
    EXPECT_EQ(Saved.Links[0].MasterName, Key("two.db").toStdString());
    EXPECT_EQ(Saved.Links[0].DependentName, Key("fk4.db").toStdString());
    EXPECT_EQ(Saved.Links[0].ConstraintName, "reference");
    ASSERT_EQ(Saved.Links[0].Nodes.size(), 1u);
    EXPECT_EQ(Saved.Links[0].Nodes[0].X, 240);
    EXPECT_EQ(Saved.Links[0].Nodes[0].Y, 120);

    // At 2:1 the node is stored where it stands then.
    F.Zoom141Click();
    EXPECT_EQ(NodesOf(Links()[0]), (std::vector<TPoint>{{120, 60}}));
    F.SaveMap1Click();
    Saved = ReadBack(Path);
    EXPECT_EQ(Saved.Header.ZoomDigit, '2');
    EXPECT_EQ(Saved.Links.at(0).Nodes.at(0).X, 120);

    F.Close1Click();
    F.RecentFileClick(0);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(ZoomFactor, 0.5);
    EXPECT_EQ(NodesOf(Links()[0]), (std::vector<TPoint>{{120, 60}}));
    F.Zoom111Click();
    EXPECT_EQ(NodesOf(Links()[0]), (std::vector<TPoint>{{240, 120}}));
    EXPECT_TRUE(Script.Messages().empty());
}

// The first record with the link's three names gives the nodes; records of links that do not
// arise are ignored and gone at the next save. A map from another system names its tables
// and links by its own paths.
TEST_F(MapLinkNodesTest, NodesComeFromTheFirstRecordThatNamesTheLink) {
    TMapForm& F = Form();
    struct TCase {
        const char* What;
        QString Map;
        QString Master;
        QString Dependent;
    };
    const QString Beside = QString::fromStdString((Tables / "win.map").string());
    const std::vector<TCase> Cases = {
        {"paths of this system", MapPath("here.map"), Key("two.db"), Key("fk4.db")},
        {"paths of another system", Beside, QStringLiteral("C:\\DATA\\TWO.DB"),
         QStringLiteral("C:\\DATA\\FK4.DB")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        mapfile::TMapContents Contents = MapOf({{Case.Master, 40, 40}, {Case.Dependent, 400, 40}});
        const std::string Master = Case.Master.toStdString();
        const std::string Dependent = Case.Dependent.toStdString();
        Contents.Links = {{Master, Dependent, "gone", {{1, 1}}},
                          {Master, Dependent, "reference", {{160, 96}}},
                          {Master, Dependent, "reference", {{8, 8}, {16, 16}}}};
        WriteMap(Case.Map, Contents);
        Script.QueueFile(Case.Map);
        F.LoadMap1Click();
        ASSERT_EQ(Links().size(), 1u);
        EXPECT_EQ(NodesOf(Links()[0]), (std::vector<TPoint>{{160, 96}}));
        EXPECT_EQ(Links()[0]->MasterName(), Key("two.db"));

        F.SetMapChanged(true);
        F.SaveMap1Click();
        const mapfile::TMapContents Saved = ReadBack(Case.Map);
        ASSERT_EQ(Saved.Links.size(), 1u);
        EXPECT_EQ(Saved.Links[0].ConstraintName, "reference");
        EXPECT_EQ(Saved.Links[0].MasterName, Key("two.db").toStdString());
    }
}

// Stored nodes come back only on links between two boxes the insertion made, converted to
// the zoom in force.
TEST_F(MapLinkNodesTest, InsertedNodesGoOnlyOnLinksBetweenNewBoxes) {
    TMapForm& F = Form();
    const QString Pair = MapPath("pair.map");
    SavePairWithNode(Pair, {200, 96});

    struct TCase {
        const char* What;
        std::function<void()> Before;
        std::size_t Links;
        std::vector<TPoint> Nodes;
    };
    const std::vector<TCase> Cases = {
        {"into a new map at 2:1", [&] { F.Zoom141Click(); }, 1, {{100, 48}}},
        {"the master already there", [&] { LoadAlone("two.db"); }, 1, {}},
        {"the dependent already there", [&] { LoadAlone("fk4.db"); }, 0, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        F.SetMapChanged(false);
        F.New1Click();
        Case.Before();
        Script.ClearRecords();
        InsertMap(Pair);
        EXPECT_TRUE(Script.Messages().empty());
        EXPECT_EQ(F.TableCount(), 2);
        ASSERT_EQ(Links().size(), Case.Links);
        if (Case.Links) {
            EXPECT_EQ(NodesOf(Links()[0]), Case.Nodes);
        }
    }

    // Into itself: nothing is new, and the link keeps the one node it had.
    F.SetMapChanged(false);
    F.New1Click();
    Script.QueueFile(Pair);
    F.LoadMap1Click();
    InsertMap(Pair);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(NodesOf(Links()[0]), (std::vector<TPoint>{{200, 96}}));
}
