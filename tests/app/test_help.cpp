#include "MapFormFixture.h"
#include "platform/Application.h"
#include "platform/Help.h"
#include "platform/StatusBar.h"

namespace {

struct TRoute {
    const char* Name;
    int Command;
    int Data;
    bool BoxSelected;
    bool LinkSelected;
    int ExpectedCommand;
    int ExpectedData;
};

} // namespace

TEST_F(MapFormTest, HandleHelpRouting) {
    using namespace platform;
    const TRoute Routes[] = {
        {"map with a box selected: full topic", HELP_CONTEXT, 100, true, false, HELP_CONTEXT, 506},
        {"box wins over link", HELP_CONTEXT, 100, true, true, HELP_CONTEXT, 506},
        {"map with a link selected: pop-up", HELP_CONTEXT, 100, false, true, HELP_CONTEXTPOPUP,
         1001},
        {"map with nothing selected: pop-up", HELP_CONTEXT, 100, false, false, HELP_CONTEXTPOPUP,
         100},
        {"another context: pop-up", HELP_CONTEXT, 404, true, false, HELP_CONTEXTPOPUP, 404},
        {"506 passes", HELP_CONTEXT, 506, false, false, HELP_CONTEXT, 506},
        {"pop-up passes", HELP_CONTEXTPOPUP, 100, true, false, HELP_CONTEXTPOPUP, 100},
        {"contents pass", HELP_FINDER, 0, false, false, HELP_FINDER, 0},
    };
    TMapForm& F = Form();
    for (const TRoute& Route : Routes) {
        TMapFormProbe::Selection(F).clear();
        if (Route.BoxSelected)
            TMapFormProbe::Selection(F).append(FakeBox());
        TMapFormProbe::SelectedLink(F) = Route.LinkSelected ? FakeLink() : nullptr;
        Script.ClearRecords();

        Application().HelpCommand(Route.Command, Route.Data);

        ASSERT_EQ(Script.HelpRequests().size(), 1u) << Route.Name;
        EXPECT_EQ(Script.HelpRequests()[0].Command, Route.ExpectedCommand) << Route.Name;
        EXPECT_EQ(Script.HelpRequests()[0].Data, Route.ExpectedData) << Route.Name;
        EXPECT_EQ(Script.HelpRequests()[0].HelpFile, F.DefaultHelpFile()) << Route.Name;
    }
    TMapFormProbe::Selection(F).clear();
    TMapFormProbe::SelectedLink(F) = nullptr;
}

TEST_F(MapFormTest, HelpMenuCommands) {
    TMapForm& F = Form();
    F.Contents1->trigger();
    ASSERT_EQ(Script.HelpRequests().size(), 1u);
    EXPECT_EQ(Script.HelpRequests()[0].Command, platform::HELP_FINDER);
}

TEST_F(MapFormTest, HintsReachTheLastPanel) {
    TMapForm& F = Form();
    platform::TApplication& App = platform::Application();
    App.SetHint(QStringLiteral("Insert Map...| Insert Map"));
    const platform::TStatusPanels& Panels = F.StatusBar1->Panels();
    EXPECT_EQ(Panels.Items(Panels.Count() - 1).Text(), QStringLiteral(" Insert Map"));
    App.SetHint(QStringLiteral(" Bring to Front"));
    EXPECT_EQ(Panels.Items(Panels.Count() - 1).Text(), QStringLiteral(" Bring to Front"));

    // A progress panel in front moves the hint one panel to the right.
    F.SetProgress(50);
    App.SetHint(QStringLiteral("Save| Save Map"));
    ASSERT_EQ(Panels.Count(), 4);
    EXPECT_EQ(Panels.Items(3).Text(), QStringLiteral(" Save Map"));
    EXPECT_TRUE(Panels.Items(2).Text().isEmpty());

    F.Selectall1->hover();
    EXPECT_EQ(Panels.Items(3).Text(), QStringLiteral(" Select All"));
}
