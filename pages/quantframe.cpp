#include "pages/quantframe.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "pages/rootframe.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/quantpageparts.h"
#include "widgets/pagepieces/quantpages.h"

QLabel* MakeQuantLabel(QWidget* parent, const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void MakeQuantHeader(TRootFrame& page, const TQuantHeaderTexts& texts, QLabel*& trend, QLabel*& quants, QLabel*& corr,
    QLabel*& meansTitle, QLabel*& meansLabel)
{
    QWidget* header = page.HeaderPanel;
    trend = MakeQuantLabel(header, texts.Trend, texts.TrendName);
    quants = MakeQuantLabel(header, texts.Quants, "QuantsLabel");
    corr = MakeQuantLabel(header, texts.Corr, "CorrLabel");
    meansTitle = MakeQuantLabel(header, "Усреднение трендов: ", "MeansTitle");
    meansLabel = MakeQuantLabel(header, "", "MeansLabel");
    header->installEventFilter(&page);
}

TVioTrendGrid* MakeQuantTrendGrid(TRootFrame& page)
{
    auto* grid = new TVioTrendGrid(page.ViewPanel);
    grid->setObjectName(QStringLiteral("TrendGrid"));
    grid->setAttribute(Qt::WA_OpaquePaintEvent);
    return grid;
}

QWidget* MakeQuantCorrPanel(TRootFrame& page, QTableWidget*& corrGrid)
{
    auto* panel = new QWidget(page.ViewPanel);
    panel->setObjectName(QStringLiteral("CorrPanel"));
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    corrGrid = MakeCorrGrid(panel);
    corrGrid->setFixedWidth(330);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(corrGrid);
    layout->addStretch(1);
    panel->hide();
    return panel;
}

QWidget* MakeQuantScrollPanel(TRootFrame& page, QScrollBar*& scrollBar)
{
    auto* panel = new QWidget(page.ViewPanel);
    panel->setObjectName(QStringLiteral("ScrollPanel"));
    scrollBar = new QScrollBar(Qt::Horizontal, panel);
    scrollBar->setObjectName(QStringLiteral("ScrollBar"));
    scrollBar->setPageStep(16);
    scrollBar->setSingleStep(4);
    scrollBar->setRange(0, 0);
    panel->installEventFilter(&page);
    return panel;
}

void StackQuantViews(TRootFrame& page, const TQuantFrameViews& views)
{
    auto* layout = static_cast<QVBoxLayout*>(page.ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch: the views take the height
    for (QWidget* shown : { static_cast<QWidget*>(views.TrendGrid), static_cast<QWidget*>(views.EpisodeGrid),
             views.QuantPanel, views.CorrPanel })
        layout->addWidget(shown, 1);
    layout->addWidget(views.ScrollPanel);
    page.ViewPanel->installEventFilter(&page);
}

void ShowQuantTab(TRootFrame& page, const TQuantFrameViews& views, int tab, const std::function<void()>& episodeTab)
{
    page.ViewPanel->setUpdatesEnabled(false);
    views.TrendGrid->setVisible(tab == 0);
    views.ScrollPanel->setVisible(tab == 0);
    views.EpisodeGrid->setVisible(tab == 1);
    views.QuantPanel->setVisible(tab == 2);
    views.CorrPanel->setVisible(tab == 3);
    page.HeaderPanel->setVisible(tab != 1);
    for (QLabel* label : { views.TrendLabel, views.MeansLabel, views.MeansTitle })
        label->setVisible(tab == 0);
    views.QuantsLabel->setVisible(tab == 2);
    views.CorrLabel->setVisible(tab == 3);
    page.ViewPanel->setUpdatesEnabled(true);
    switch (tab) {
    case 1:
        if (episodeTab)
            episodeTab();
        page.FocusControl = views.EpisodeGrid;
        break;
    case 2:
        page.FocusControl = views.QuantGrid;
        break;
    case 3:
        page.FocusControl = views.CorrGrid;
        break;
    default:
        page.FocusControl = views.TrendGrid;
        break;
    }
}

void FocusQuantControl(TRootFrame& page)
{
    QWidget* control = page.FocusControl;
    if (control != nullptr && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

void LayOutQuantHeader(TRootFrame& page, const TQuantFrameViews& views, bool fitTrend)
{
    const int height = page.HeaderPanel->height();
    QLabel* const trend = views.TrendLabel;
    QLabel* const meansTitle = views.MeansTitle;
    QLabel* const meansLabel = views.MeansLabel;
    for (QLabel* label : { trend, views.QuantsLabel, views.CorrLabel, meansTitle, meansLabel })
        label->adjustSize();
    for (QLabel* label : { trend, views.QuantsLabel, views.CorrLabel })
        label->move(6, (height - label->height()) / 2);
    meansLabel->move(page.HeaderPanel->width() - 6 - meansLabel->width(), (height - meansLabel->height()) / 2);
    meansTitle->move(meansLabel->x() - meansTitle->width(), (height - meansTitle->height()) / 2);
    if (fitTrend)
        trend->resize(std::max(meansTitle->x() - trend->x() - 16, 0), trend->height());
}

void ResizeQuantReportList(QListWidget* list, QToolButton* add, QToolButton* del, int width)
{
    list->resize(std::max(width - 45, 0), list->height());
    add->move(width - 31, add->y());
    del->move(width - 31, del->y());
}

void ResizeQuantTrendParams(QWidget* meanCombo, QLabel* secsLabel, TNumericEdit* meanEdit, TSlider* scaleSlider, int width)
{
    meanCombo->resize(std::max(width - 74, 0), meanCombo->height());
    secsLabel->move(width - 58, secsLabel->y());
    meanEdit->move(width - 58, meanEdit->y());
    scaleSlider->resize(std::max(width - 58, 0), scaleSlider->height());
}

void FitQuantScrollBar(QWidget* scrollPanel, QScrollBar* scrollBar)
{
    scrollBar->setGeometry(0, 0, std::max(scrollPanel->width() - scrollBar->height(), 0), scrollPanel->height());
}

void ResizeQuantViews(TRootFrame& page, const TQuantFrameViews& views, bool rebuild)
{
    const int scrollWidth = page.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    views.TrendGrid->SetColumnWidth(std::max(views.TrendGrid->width() - scrollWidth - 1, 1));
    if (rebuild) {
        if (page.Active())
            page.Rebuild();
        else
            page.MarkForRebuild();
    } else {
        views.TrendGrid->viewport()->update();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScaleGridColumns(views.EpisodeGrid, screen != nullptr ? screen->geometry().width() / 2 : 0);
}

void ShowQuantSpan(TRootFrame& page, TResearch& study, const std::optional<TQuantSpan>& span)
{
    if (!span)
        return;
    page.SetPosition(span->Centre);
    study.Selection->Clear();
    study.Selection->SelectInterval(span->Start, span->End);
    if (page.Closures.OnSelectionChanged)
        page.Closures.OnSelectionChanged(&page);
}

void AnalyzeUnderWaitCursor(const std::function<void()>& analyze)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    analyze();
    QApplication::restoreOverrideCursor();
}
