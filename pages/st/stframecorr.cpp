// The ST page's report lists (quantum pairs and correlation diagrams) and its correlation tab.

#include <utility>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include "gui/chartwidget.h"
#include "pages/st/corrtab.h"
#include "pages/st/reportpanel.h"
#include "pages/st/stframe.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

// Connects the ST page's two report lists and the correlation controls to the objects that do the
// work: m_reportPanel for the quantum pairs, m_corrTab for the diagrams. buildReportTabs creates
// both objects and connects the signals, so it has to run before any handler below, as they use
// these pointers unchecked. Both objects get the same two callbacks, through which they announce a
// change or ask the page to move to a position. CorrDirty is cleared by the handlers that rebuild
// the diagram or change its axes.
void TStFrame::buildReportTabs()
{
    // Closures.OnModified is looked up when the callback runs, not when it is made, so it may be
    // set or replaced after this build; an empty one is skipped.
    const auto modified = [this] {
        if (Closures.OnModified)
            Closures.OnModified(this);
    };
    const auto moveTo = [this](std::int32_t position) { SetPosition(position); };
    m_reportPanel = std::make_unique<TQuantReportPanel>(
        m_context, TQuantReportList::TKind::Pairs, ReportList, AddPairButton, DelPairButton, modified, moveTo);
    connect(AddPairButton, &QToolButton::clicked, this, [this] { AddPairButtonClick(); });
    connect(DelPairButton, &QToolButton::clicked, this, [this] { DelPairButtonClick(); });
    connect(ReportList, &QListWidget::itemClicked, this, [this] { ReportListClick(); });

    TCorrTabWidgets widgets;
    widgets.CorrPanel = CorrPanel;
    widgets.CorrGrid = CorrGrid;
    widgets.AxisXCombo = AxisXCombo;
    widgets.AxisYCombo = AxisYCombo;
    widgets.RegressList = RegressList;
    widgets.AddRegressButton = AddRegressButton;
    widgets.DelRegressButton = DelRegressButton;
    widgets.RegressPopup = RegressPopup;
    m_corrTab = std::make_unique<TCorrTab>(m_context, TCorrPage::St, widgets, modified, moveTo);
    // These three pointers come from the tab itself, so they can be taken only after its
    // construction.
    InfoPanel = m_corrTab->InfoPanel;
    ChartPanel = m_corrTab->ChartPanel;
    CorrChart = m_corrTab->CorrChart;
    connect(AddRegressButton, &QToolButton::clicked, this, [this] { AddRegressButtonClick(); });
    // QComboBox::activated fires on a user's choice only, so setting an index from code does not
    // start a rebuild here.
    for (QComboBox* combo : { AxisXCombo, AxisYCombo })
        connect(combo, &QComboBox::activated, this, [this] { AxisComboChange(); });
    connect(DelRegressButton, &QToolButton::clicked, this, [this] { DelRegressButtonClick(); });

    RegressPopupAxisX->menuAction()->setStatusTip(QStringLiteral("Выбрать параметр для отображения по оси X"));
    RegressPopupAxisY->menuAction()->setStatusTip(QStringLiteral("Выбрать параметр для отображения по оси Y"));
    // One connection on the submenu serves all its actions. The parameter code travels in the
    // action's data, and an action without data passes -1.
    connect(RegressPopupAxisX, &QMenu::triggered, this,
        [this](QAction* item) { RegressPopupAxisXClick(item->data().isValid() ? item->data().toInt() : -1); });
    connect(RegressPopupAxisY, &QMenu::triggered, this,
        [this](QAction* item) { RegressPopupAxisYClick(item->data().isValid() ? item->data().toInt() : -1); });
    // The fixed commands are appended, so they stand below whatever the popup already holds.
    RegressPopup->addSeparator();
    RegressPopupChange = RegressPopup->addAction(QStringLiteral("Поменять оси местами"));
    RegressPopupChange->setStatusTip(QStringLiteral("Поменять местами параметры для оси X и оси Y"));
    connect(RegressPopupChange, &QAction::triggered, this, [this] { RegressPopupChangeClick(); });
    RegressPopup->addSeparator();
    RegressPopupReport = RegressPopup->addAction(QStringLiteral("Добавить в отчет..."));
    RegressPopupReport->setStatusTip(QStringLiteral("Добавить текущую диаграмму в отчет"));
    connect(RegressPopupReport, &QAction::triggered, this, [this] { RegressPopupReportClick(); });
    // The enabled states and check marks are refreshed on each opening, so nothing has to keep
    // them current in between.
    connect(RegressPopup, &QMenu::aboutToShow, this, [this] { RegressPopupPopup(); });

    // One popup serves both lists. The callback picks the target by ActiveTab when it runs: tab 3
    // gives the diagrams' list with its buttons, any other tab the pairs' list.
    ReportPopup = MakeReportPopup(this, [this] {
        if (ActiveTab == 3)
            return TReportPopupTarget { RegressList, AddRegressButton, DelRegressButton,
                [this] { m_corrTab->DeleteAllRegress(); } };
        return TReportPopupTarget { ReportList, AddPairButton, DelPairButton, [this] { ReportPopupDelAllClick(); } };
    });
    for (QListWidget* list : { ReportList, RegressList }) {
        // Without this policy Qt does not emit customContextMenuRequested. The point it delivers
        // is in viewport coordinates, hence the mapping through the viewport.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { ReportPopup->exec(list->viewport()->mapToGlobal(at)); });
    }
}

// ---- the quantum pairs -----------------------------------------------------------------------------

void TStFrame::FillReportList()
{
    // Enabled before the fill, so that any state Fill gives the button is the one that stays.
    AddPairButton->setEnabled(true);
    m_reportPanel->Fill();
}

void TStFrame::AddPairButtonClick()
{
    m_reportPanel->Add(Position());
}

void TStFrame::DelPairButtonClick()
{
    m_reportPanel->Delete();
}

void TStFrame::ReportListClick()
{
    m_reportPanel->Click();
}

void TStFrame::ReportPopupDelAllClick()
{
    m_reportPanel->DeleteAll();
}

// ---- the correlation tab ---------------------------------------------------------------------------

void TStFrame::FillRegressList()
{
    AddRegressButton->setEnabled(true);
    m_corrTab->FillRegressList();
}

void TStFrame::RebuildCorrelation()
{
    // Cleared before the rebuild, so a flag raised while it runs is not lost.
    CorrDirty = false;
    m_corrTab->Rebuild(m_state.UnitsPerMv);
}

void TStFrame::AddRegressButtonClick()
{
    m_corrTab->AddRegress();
}

void TStFrame::DelRegressButtonClick()
{
    m_corrTab->DeleteRegress();
}

void TStFrame::RegressListClick()
{
    m_corrTab->RegressListClick();
}

void TStFrame::AxisComboChange()
{
    // The current row is dropped first, so no stored diagram stays marked as current while the
    // axes are chosen by hand.
    RegressList->setCurrentRow(-1);
    RebuildCorrelation();
}

void TStFrame::RegressPopupPopup()
{
    RegressPopupAxisX->setEnabled(AxisXCombo->isEnabled());
    RegressPopupAxisY->setEnabled(AxisYCombo->isEnabled());
    // The marks go by place: action i is checked when the combo's index is i. Each submenu
    // therefore has to list its parameters in the same order as its combo; with index -1 nothing
    // is checked.
    for (auto [menu, combo] : { std::pair { RegressPopupAxisX, AxisXCombo }, std::pair { RegressPopupAxisY, AxisYCombo } }) {
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setCheckable(true);
            items[i]->setChecked(combo->currentIndex() == i);
        }
    }
    // Swapping and reporting need both axes, so one disabled combo turns both commands off.
    const bool both = AxisXCombo->isEnabled() && AxisYCombo->isEnabled();
    RegressPopupChange->setEnabled(both);
    RegressPopupReport->setEnabled(both);
}

void TStFrame::RegressPopupAxisXClick(int tag)
{
    m_corrTab->AxisMenuClick(true, tag);
    // The diagram counts as up to date after the menu's choice, so no rebuild is left pending.
    CorrDirty = false;
}

void TStFrame::RegressPopupAxisYClick(int tag)
{
    m_corrTab->AxisMenuClick(false, tag);
    CorrDirty = false;
}

void TStFrame::RegressPopupChangeClick()
{
    m_corrTab->SwapAxes();
    CorrDirty = false;
}

void TStFrame::RegressPopupReportClick()
{
    // Going through the button gives the same path as a user's click, and a disabled button
    // ignores it.
    AddRegressButton->click();
}

void TStFrame::CorrChartMouseMove(const QPoint& at)
{
    m_corrTab->MouseMove(at);
}

void TStFrame::CorrChartClick(const QPoint& at)
{
    m_corrTab->Click(at);
}

void TStFrame::InfoPanelResize()
{
    m_corrTab->InfoPanelResize();
}

double TStFrame::CorrValue(int quantIndex, int code) const
{
    // Uses the same UnitsPerMv as RebuildCorrelation, so single values and the diagram share one
    // scale.
    return StCorrValue(*m_study.Results, quantIndex, code, m_state.UnitsPerMv);
}

std::int32_t TStFrame::QuantMeanRR(int quantIndex) const
{
    const TStQuant* quant = m_study.Results->StQuants.At(quantIndex);
    // The leading :: reaches the free function; without it the lookup would stop at this method.
    // An index without a quantum gives 0.
    return quant != nullptr ? ::QuantMeanRR(m_study.Results->Complexes, quantIndex, quant->ComplexMask) : 0;
}

std::string TStFrame::CorrParamName(int code)
{
    return TCorrView::ParamName(TCorrPage::St, code);
}

std::string TStFrame::CorrParamShortName(int code)
{
    return TCorrDiagramList::ShortName(TCorrPage::St, code);
}
