#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "pages/quantframe.h"
#include "support/pagecontextkit.h"
#include "support/showpage.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/tabbedset.h"

// A fixture of the ST and QT pages' tab tests: the page made over a study with fake timers (in the
// order the page asks for them) and shown as the main window shows it, its changes and selections
// counted.
class QuantPageTest : public ::testing::Test
{
protected:
    // The page over `s` with the study's profile, updated and turned to `tab`.
    template <class TFrame> std::unique_ptr<TFrame> showPage(sttest::StStudy& s, int tab)
    {
        TQuantPageOptions options;
        m_kit.Defaults.CurrentProfile = s.Profile;
        options.MakeTimer = [this] {
            auto timer = std::make_unique<componenttest::FakeTimer>();
            m_timers.push_back(timer.get());
            return timer;
        };
        auto frame = std::make_unique<TFrame>(m_kit.Context(s.Study()), nullptr, options);
        frame->Closures.OnModified = [this](TRootFrame*) { ++m_modified; };
        frame->Closures.OnSelectionChanged = [this](TRootFrame*) { ++m_selections; };
        testsupport::ShowPage(*frame);
        frame->TabSet->SetTabIndex(tab);
        return frame;
    }

    testsupport::PageContextKit m_kit;
    std::vector<componenttest::FakeTimer*> m_timers;
    int m_modified = 0;
    int m_selections = 0;
};
