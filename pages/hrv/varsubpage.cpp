/*
 * Binds the sub-pages of the variability page to their frame and lists how each one is made. The
 * base constructor takes references to the frame's context, study, current profile and periods, so
 * a sub-page must not outlive its frame. VarSubPages pairs each page's id and texts with its
 * console bits and a factory; calling Make with the frame builds the page. Table pages hand their
 * table over once through setTableView, and it is then refitted on each resize and showing.
 */
#include "pages/hrv/varsubpage.h"

#include "pages/hrv/varcontrols.h"
#include "pages/hrv/vardistribpage.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varhourlypage.h"
#include "pages/hrv/varlegacypage.h"
#include "pages/hrv/varrhythmpage.h"
#include "pages/hrv/varshortsegpage.h"
#include "pages/hrv/varspectrapage.h"
#include "pages/hrv/vartablespage.h"
#include "foundation/profile.h"

TVarSubPage::TVarSubPage(TVarFrame& frame)
    : QObject(&frame)
    , m_frame(frame)
    , m_context(frame.Context())
    , m_study(frame.Context().Study)
    , m_profile(frame.Context().Defaults.CurrentProfile)
    , m_periods(frame.Periods())
{
}

TVarSubPage::~TVarSubPage() = default;

bool TVarSubPage::current() const
{
    // Compares addresses, so the frame's list must already hold this sub-page when it is called.
    return &m_frame.SubPage(m_frame.SubPageIndex) == this;
}

void TVarTableSubPage::ViewResized()
{
    VarFitTableToScreen(m_table, false);
}

void TVarTableSubPage::Shown()
{
    // A table hidden while the view changed size fits it now that it shows.
    VarFitTableToScreen(m_table, true);
}

void TVarTableSubPage::setTableView(QTableWidget* table)
{
    // Kept twice: typed for the fitting, and as the plain widget that View() returns.
    m_table = table;
    m_view = table;
}

namespace {

template <class TPage>
std::unique_ptr<TVarSubPage> make(TVarFrame& frame)
{
    return std::make_unique<TPage>(frame);
}

// The kind is a template argument because Make is a plain function pointer, which cannot carry a
// captured value.
template <TDistribKind Kind>
std::unique_ptr<TVarSubPage> makeDistribution(TVarFrame& frame)
{
    return std::make_unique<TVarDistribPage>(frame, Kind);
}

} // namespace

const std::array<TVarSubPageDesc, VarSubPageCount>& VarSubPages()
{
    // The header's title and the tab's caption; the consoles in the column's one order.
    static const std::array<TVarSubPageDesc, VarSubPageCount> pages = { {
        { vsRhythm, "Ритмограмма", "Ритмограмма", vcRhythm | vcReport, make<TVarRhythmPage> },
        { vsLegacy, "Традиционные параметры ВРС", "Традиционная ВРС", vcVaria, make<TVarLegacyPage> },
        { vsShortSegment, "Вариация коротких участков ритмограммы", "Вариация коротких участков",
            vcVaria | vcParams, make<TVarShortSegPage> },
        { vsHourly, "", "Таблица ВКРМ и СВВР", vcVaria, make<TVarHourlyPage> },
        { vsRrDistribution, "Распределение интервалов RR", "Распределение RR", vcVaria | vcParams | vcReport,
            makeDistribution<TDistribKind::RR> },
        { vsDiffDistribution, "Дифференциальное распределение интервалов RR", "Дифференциальное распределение",
            vcVaria | vcParams | vcReport, makeDistribution<TDistribKind::Diff> },
        { vsSpectra, "Спектральный анализ коротких участков", "Спектральный анализ", vcSpectr | vcReport,
            make<TVarSpectraPage> },
        { vsSummary, "", "Сводные таблицы ВРС", vcVaria | vcTables, make<TVarTablesPage> },
    } };
    // Built on the first call and shared by reference afterwards.
    return pages;
}
