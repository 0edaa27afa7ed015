#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "dialogs/reports/pairnotewnd.h"
#include "gui/chartwidget.h"
#include "pages/corrtab.h"
#include "pages/quantframe.h"
#include "support/pagecontextkit.h"
#include "support/showpage.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/messagewnd.h"

// A fixture of the ST and QT page tests: the page made over a study with fake timers (in the
// order the page asks for them) and shown as the main window shows it, the positions it moves to,
// its changes, selections and new results counted.
class QuantPageTest : public ::testing::Test
{
protected:
    // The page over `study` with `profile` as the current analysis profile, built but not yet
    // shown, so that a test may set something on it first.
    template <class TFrame> std::unique_ptr<TFrame> buildPage(TResearch& study, const TProfileV27& profile)
    {
        TQuantPageOptions options;
        m_kit.Defaults.CurrentProfile = profile;
        options.MakeTimer = [this] {
            auto timer = std::make_unique<componenttest::FakeTimer>();
            m_timers.push_back(timer.get());
            return timer;
        };
        study.Loaded = true;
        auto frame = std::make_unique<TFrame>(m_kit.Context(study), nullptr, options);
        frame->OnPosition = [this](TRootFrame*, std::int32_t p) { m_positions.push_back(p); };
        frame->Closures.OnModified = [this](TRootFrame*) { ++m_modified; };
        frame->Closures.OnSelectionChanged = [this](TRootFrame*) { ++m_selections; };
        frame->Closures.OnStChanged = [this](TRootFrame*) { ++m_stChanged; };
        frame->Closures.OnQtChanged = [this](TRootFrame*) { ++m_qtChanged; };
        return frame;
    }
    template <class TFrame> std::unique_ptr<TFrame> buildPage(sttest::StStudy& s)
    {
        return buildPage<TFrame>(s.Study(), s.Profile);
    }

    // The page over `s` with the study's profile, built and shown on its first tab.
    template <class TFrame> std::unique_ptr<TFrame> shownPage(sttest::StStudy& s)
    {
        auto frame = buildPage<TFrame>(s);
        testsupport::ShowPage(*frame);
        return frame;
    }

    // The same, turned to `tab`.
    template <class TFrame> std::unique_ptr<TFrame> showPage(sttest::StStudy& s, int tab)
    {
        auto frame = shownPage<TFrame>(s);
        frame->TabSet->SetTabIndex(tab);
        return frame;
    }

    // Turns a shown page to `tab` with the events that follow.
    static void showTab(TQuantFrame& frame, int tab)
    {
        frame.TabSet->SetTabIndex(tab);
        QApplication::processEvents();
    }

    // The text of a grid's cell, empty where the cell has no item.
    static QString cell(const QTableWidget* grid, int row, int column)
    {
        const QTableWidgetItem* item = grid->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    testsupport::PageContextKit m_kit;
    std::vector<componenttest::FakeTimer*> m_timers;
    std::vector<std::int32_t> m_positions;
    int m_modified = 0;
    int m_selections = 0;
    int m_stChanged = 0;
    int m_qtChanged = 0;
};

// The ST and QT pages' correlation and report-item tests: the pair-note window answered with
// m_note (and m_noteResult), each pair it was shown with and the note it showed noted; a question
// answered with m_answer and noted as "caption: text".
class QuantPairNoteTest : public QuantPageTest
{
protected:
    void SetUp() override
    {
        m_kit.Dialogs.Answer = [this](QDialog& dialog) {
            auto* note = dynamic_cast<TPairNoteWnd*>(&dialog);
            if (note == nullptr)
                return 2;
            m_asked.push_back(*note);
            m_askedNotes.push_back(note->GetNote().toStdString());
            note->SetNote(QString::fromStdString(m_note));
            return m_noteResult;
        };
        m_kit.Dialogs.Message = [this](const QString& text, const QString& caption, int) {
            m_questions.push_back((caption + QStringLiteral(": ") + text).toStdString());
            return m_answer;
        };
    }

    // Chooses the axes of the correlation tab by their codes and draws the chart.
    static void chooseAxes(TQuantFrame& f, int x, int y)
    {
        f.CorrelationTab().Model().SelectCode(f.CorrelationTab().AxisX.Combo, x);
        f.CorrelationTab().Model().SelectCode(f.CorrelationTab().AxisY.Combo, y);
        f.CorrelationTab().AxisComboChange();
        f.CorrelationTab().Model().CorrChart->repaint();
    }

    // The value of the correlation grid's line `row` (from 1).
    static QString corrCell(const TQuantFrame& f, int row)
    {
        return f.CorrelationTab().CorrGrid->item(row - 1, 1)->text();
    }

    std::vector<TPairNoteFields> m_asked;
    std::vector<std::string> m_askedNotes;
    std::string m_note;
    int m_noteResult = kMrOk;
    std::vector<std::string> m_questions;
    int m_answer = kMrYes;
};
