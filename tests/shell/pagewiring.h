#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "core/tempfolder.h"
#include "pages/navigator/navframe.h"
#include "shell/appmainwnd.h"
#include "shell/researchcommands.h"
#include "support/studybuilder.h"
#include "quietwindow.h"

// The main window over a built study with the navigator and one page, of class Frame at `Which`,
// made for real and no other page. A fixture lays out the study's results, then calls Open().
template <class Frame, TAppMainWnd::TPage Which> class PageWiringTest : public ::testing::Test
{
protected:
    explicit PageWiringTest(const testsupport::SyntheticOptions& synthetic = {})
        : m_built(synthetic)
    {
    }

    // The window's options over this study: the settings in this test's own hive, or with
    // `ownStore` false in the program's own store.
    TAppMainWnd::TOptions Options(bool ownStore = true)
    {
        return QuietWindowOptions(ownStore ? &m_store : nullptr, m_built.Study.get());
    }

    void Open(TAppMainWnd::TOptions options)
    {
        options.PageFactory
            = [](TAppMainWnd::TPage shown, const TPageContext& context, QWidget* parent) -> TRootFrame* {
            if (shown == TAppMainWnd::NavPage)
                return new TNavFrame(context, parent);
            return shown == Which ? new Frame(context, parent) : nullptr;
        };
        wnd = std::make_unique<TAppMainWnd>(m_commands, std::move(options));
        wnd->StudyChanged(false);
        page = qobject_cast<Frame*>(wnd->Frame(Which));
        navigator = qobject_cast<TNavFrame*>(wnd->Frame(TAppMainWnd::NavPage));
    }

private:
    // Declared first so that they outlive the window.
    core::TempFolder m_folder { core::DefaultTempBase() };
    core::RegistryHive m_hive { m_folder.Path() + "/wiring.reg" };

protected:
    testsupport::BuiltStudy m_built;

private:
    TResearchCommands m_commands { *m_built.Study };

protected:
    TSettingsStore m_store { m_hive };
    std::unique_ptr<TAppMainWnd> wnd;
    TNavFrame* navigator = nullptr;
    Frame* page = nullptr;
};
