// The QT page's report lists (quanta and correlation diagrams) and its correlation tab.

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include "gui/chartwidget.h"
#include "pages/qt/qtframe.h"
#include "pages/st/corrtab.h"
#include "pages/st/reportpanel.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

// Hands the report list, the correlation widgets and their buttons to m_reportPanel and m_corrTab,
// which do the work behind the click handlers below. Both panels must exist before a signal can
// arrive, so each is created ahead of the connections that lead to it.
void TQtFrame::buildReportTabs()
{
    // Closures.OnModified is looked up when the callback runs, not when it is built, so a handler
    // assigned later still gets the call and an empty one is skipped.
    const auto modified = [this] {
        if (Closures.OnModified)
            Closures.OnModified(this);
    };
    const auto moveTo = [this](std::int32_t position) { SetPosition(position); };
    m_reportPanel = std::make_unique<TQuantReportPanel>(
        m_context, TQuantReportList::TKind::Quanta, ReportList, AddQuantButton, DelQuantButton, modified, moveTo);
    connect(AddQuantButton, &QToolButton::clicked, this, [this] { AddQuantButtonClick(); });
    connect(DelQuantButton, &QToolButton::clicked, this, [this] { DelQuantButtonClick(); });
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
    m_corrTab = std::make_unique<TCorrTab>(m_context, TCorrPage::Qt, widgets, modified, moveTo);
    // TCorrTab supplies these three widgets itself, so the page can take their pointers only after
    // the constructor has run.
    InfoPanel = m_corrTab->InfoPanel;
    ChartPanel = m_corrTab->ChartPanel;
    CorrChart = m_corrTab->CorrChart;
    connect(AddRegressButton, &QToolButton::clicked, this, [this] { AddRegressButtonClick(); });
    connect(DelRegressButton, &QToolButton::clicked, this, [this] { DelRegressButtonClick(); });
    // QComboBox::activated comes only from a choice by the user, so code that sets an axis combo
    // does not start AxisComboChange.
    for (QComboBox* combo : { AxisXCombo, AxisYCombo })
        connect(combo, &QComboBox::activated, this, [this] { AxisComboChange(); });

    for (auto [menu, hint] : { std::pair { RegressPopupAxisX, "Выбрать характеристики для отображения по оси X" },
             std::pair { RegressPopupAxisY, "Выбрать характеристики для отображения по оси Y" } }) {
        menu->menuAction()->setStatusTip(QString::fromUtf8(hint));
        // Reaches only the items present now; an item added to an axis menu later would have no
        // status tip.
        for (QAction* item : menu->actions())
            item->setStatusTip(QString::fromUtf8(hint));
    }
    // One connection serves the whole menu, with the item's data as its tag: an item holding 3
    // passes 3, an item without data passes -1.
    connect(RegressPopupAxisX, &QMenu::triggered, this,
        [this](QAction* item) { RegressPopupAxisXClick(item->data().isValid() ? item->data().toInt() : -1); });
    connect(RegressPopupAxisY, &QMenu::triggered, this,
        [this](QAction* item) { RegressPopupAxisYClick(item->data().isValid() ? item->data().toInt() : -1); });
    RegressPopupSwap->setStatusTip(QStringLiteral("Поменять местами характеристики для оси X и оси Y"));
    connect(RegressPopupSwap, &QAction::triggered, this, [this] { RegressPopupChangeClick(); });
    RegressPopup->insertSeparator(RegressPopupAddReport);
    RegressPopupAddReport->setStatusTip(QStringLiteral("Добавить текущую диаграмму в отчет"));
    connect(RegressPopupAddReport, &QAction::triggered, this, [this] { RegressPopupReportClick(); });

    // One popup serves both lists. ActiveTab is read each time the lambda runs: tab 2 gives the
    // list of quanta, any other tab the list of diagrams.
    ReportPopup = MakeReportPopup(this, [this] {
        if (ActiveTab == 2)
            return TReportPopupTarget { ReportList, AddQuantButton, DelQuantButton, [this] { ReportPopupDelAllClick(); } };
        return TReportPopupTarget { RegressList, AddRegressButton, DelRegressButton,
            [this] { m_corrTab->DeleteAllRegress(); } };
    });
    for (QListWidget* list : { ReportList, RegressList }) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position of the request is in viewport coordinates, so it is the viewport and not
        // the list that maps it to the screen.
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { ReportPopup->exec(list->viewport()->mapToGlobal(at)); });
    }
}

// ---- the quanta --------------------------------------------------------------------------------------

void TQtFrame::FillReportList()
{
    AddQuantButton->setEnabled(true);
    m_reportPanel->Fill();
}

void TQtFrame::AddQuantButtonClick()
{
    // The quantum to add is given by the page's current position, not by the row selected in the
    // list.
    m_reportPanel->Add(Position());
}

void TQtFrame::DelQuantButtonClick()
{
    m_reportPanel->Delete();
}

void TQtFrame::ReportListClick()
{
    m_reportPanel->Click();
}

void TQtFrame::ReportPopupDelAllClick()
{
    m_reportPanel->DeleteAll();
}

// ---- the correlation tab ---------------------------------------------------------------------------

void TQtFrame::FillRegressList()
{
    AddRegressButton->setEnabled(true);
    m_corrTab->FillRegressList();
}

void TQtFrame::RebuildCorrelation()
{
    // Cleared before the rebuild, so a mark set while the diagram is being built is not lost.
    CorrDirty = false;
    m_corrTab->Rebuild(1.0);
}

void TQtFrame::AddRegressButtonClick()
{
    m_corrTab->AddRegress();
}

void TQtFrame::DelRegressButtonClick()
{
    m_corrTab->DeleteRegress();
}

void TQtFrame::RegressListClick()
{
    m_corrTab->RegressListClick();
    // The click is handled entirely inside m_corrTab, so the dirty mark is dropped here without
    // going through RebuildCorrelation. The axis menu and swap handlers below do the same.
    CorrDirty = false;
}

void TQtFrame::AxisComboChange()
{
    // Leaves no diagram current in the list before the rebuild, as the axes now come from the
    // combos and not from a list entry.
    RegressList->setCurrentRow(-1);
    RebuildCorrelation();
}

void TQtFrame::RegressPopupAxisXClick(int tag)
{
    // The first argument picks the axis: true for X here, false for Y in the twin handler. The tag
    // is -1 for an item without data.
    m_corrTab->AxisMenuClick(true, tag);
    CorrDirty = false;
}

void TQtFrame::RegressPopupAxisYClick(int tag)
{
    m_corrTab->AxisMenuClick(false, tag);
    CorrDirty = false;
}

void TQtFrame::RegressPopupChangeClick()
{
    m_corrTab->SwapAxes();
    CorrDirty = false;
}

void TQtFrame::RegressPopupReportClick()
{
    // Goes through the button and not straight to AddRegress: click() does nothing on a disabled
    // button, so the menu item obeys the same enabled state.
    AddRegressButton->click();
}

void TQtFrame::CorrChartMouseMove(const QPoint& at)
{
    m_corrTab->MouseMove(at);
}

void TQtFrame::CorrChartClick(const QPoint& at)
{
    m_corrTab->Click(at);
}

void TQtFrame::InfoPanelResize()
{
    m_corrTab->InfoPanelResize();
}

std::int32_t TQtFrame::CorrValue(const QTQuant& quant, int code) const
{
    // Dereferences the study's results, so they must exist before a value is asked for.
    return QtCorrValue(*m_study.Results, quant, code);
}

std::string TQtFrame::CorrParamName(int code)
{
    return TCorrView::ParamName(TCorrPage::Qt, code);
}

std::string TQtFrame::CorrParamShortName(int code)
{
    return TCorrDiagramList::ShortName(TCorrPage::Qt, code);
}
