// The main window's command "Все исследования пациента...": the window over the open study, and
// its open request going through the question about the unsaved study.
#include "shell/appmainwnd.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "dialogs/studybase/openpatwnd.h"
#include "shell/mainmenus.h"
#include "shell/researchcommands.h"
#include "support/studybuilder.h"
#include "quietwindow.h"

namespace {

TEST(MainOpenPat, ThePatientsStudiesWindowOpensAnotherStudyOnlyAfterTheQuestion)
{
    testsupport::BuiltStudy built;
    built.Study->FileName = "/nowhere/Иванов";
    TResearchCommands commands(*built.Study);
    std::vector<QString> asked;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        asked.push_back(box.MessageText());
        // The question is stored before it is counted, so the size is 1 during the first one. That
        // one gets Cancel and the later ones get No.
        return asked.size() == 1 ? kMrCancel : kMrNo;
    });
    int shown = 0;
    TAppMainWnd::TOptions options = QuietWindowOptions(nullptr, built.Study.get());
    options.PageFactory = [](TAppMainWnd::TPage, const TPageContext&, QWidget*) -> TRootFrame* { return nullptr; };
    // The callback below needs the window, but the options are handed over before the window
    // exists. The pointer is captured by reference and filled after construction, before the menu
    // item is triggered.
    TAppMainWnd* main = nullptr;
    options.ExecModal = [&](QDialog& dialog) {
        auto* window = dynamic_cast<TOpenPatWnd*>(&dialog);
        if (window == nullptr)
            return 2;
        ++shown;
        EXPECT_EQ(window->CurrentFile, "/nowhere/Иванов");
        EXPECT_NE(window->Printers, nullptr);
        EXPECT_TRUE(window->OpenStudy);
        // The question is asked only about unsaved changes. Cancel leaves this flag alone, so the
        // second request asks again.
        main->Modified = true;
        window->OpenStudy("/nowhere/Петров.rsh"); // cancelled at the question
        EXPECT_EQ(built.Study->FileName, "/nowhere/Иванов");
        window->OpenStudy("/nowhere/Петров.rsh"); // not saved, then opened (and fails: no such file)
        return 1;
    };
    auto wnd = std::make_unique<TAppMainWnd>(commands, std::move(options));
    main = wnd.get();
    wnd->Menus.MenuOpenAllRsh->trigger();
    EXPECT_EQ(shown, 1);
    // Three boxes are expected: the question answered Cancel, the same question answered No, and
    // the message about the file that cannot be opened. The assertion guards the indexing below.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"));
    EXPECT_EQ(asked[1], asked[0]);
    EXPECT_NE(asked[2], asked[0]) << "the failed open reports itself";
}

} // namespace
