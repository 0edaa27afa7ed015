// The complexes page's information panel: the superimposition with its menu, the review window of
// the dissimilar complexes, the outside viewer and the parameters of a complex.
#include "pages/complexes/compframe.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>

#include "dialogs/analysis/compviewwnd.h"
#include "foundation/appsettings.h"
#include "pages/complexes/compviewer.h"
#include "render/complex/imposeview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

// Creates the menu as a child of the frame and connects its items. Enabled and checked states are
// left to PopupImpoPopup, which derives them from the current superimposition.
void TCompFrame::buildImpoMenu()
{
    PopupImpo = new QMenu(this);
    const auto item = [this](const char* caption, const char* hint) {
        QAction* action = PopupImpo->addAction(QString::fromUtf8(caption));
        action->setStatusTip(QString::fromUtf8(hint));
        return action;
    };
    PopupImpoShow
        = item("Показать непохожие...", "Показать в отдельном окне наиболее различающиеся по форме комплексы");
    PopupImpo->setDefaultAction(PopupImpoShow);
    PopupImpoOpen
        = item("Раскрыть семейство", "Раскрыть семейство и выделить наиболее различающиеся по форме комплексы");
    PopupImpo3D = item("3D-суперимпозиция", "Показать суперимпозицию комплексов в кластере или семейсте в 3D-виде");
    PopupImpo3D->setCheckable(true);
    PopupImpo->addSeparator();
    // PopupImpoPopup switches this group's exclusion policy: one choice in cascade mode,
    // independent ticks otherwise.
    m_leadGroup = new QActionGroup(PopupImpo);
    static const char* const leads[3]
        = { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)" };
    for (int lead = 0; lead < 3; ++lead) {
        QAction* action = item(leads[lead], "Выбрать отведения ЭКГ для отображения в окне суперимпозиции");
        action->setCheckable(true);
        m_leadGroup->addAction(action);
        // QAction emits triggered for a user's choice but not for setChecked, so the ticks set in
        // PopupImpoPopup do not come back here as clicks.
        connect(action, &QAction::triggered, this, [this, lead] { PopupImpoLeadsClick(lead); });
        PopupImpoLead[static_cast<std::size_t>(lead)] = action;
    }
    connect(PopupImpoShow, &QAction::triggered, this, [this] { ImpoPaintDblClick(); });
    connect(PopupImpoOpen, &QAction::triggered, this, [this] { PopupImpoOpenClick(); });
    connect(PopupImpo3D, &QAction::triggered, this, [this] { PopupImpo3DClick(); });
}

void TCompFrame::fillImposition()
{
    if (m_impose)
        FillImposition(m_model, *m_impose);
    // Recomputed after the refill, since the button depends on the new list and its current
    // complex.
    ButtonZoom->setEnabled(m_impose && ZoomEnabled(*m_impose));
    ImpoPaint->update();
}

void TCompFrame::showComplexInfo(const TComplex* complex)
{
    // With no complex the lookup is skipped and CompInfoTexts returns empty strings, which clears
    // the value column.
    const QTQuant* quant = complex != nullptr ? m_study.Results->QtQuantAt(complex->Position) : nullptr;
    const std::array<QString, kCompInfoRows> texts = CompInfoTexts(complex, quant);
    for (int row = 0; row < kCompInfoRows; ++row)
        InfoGrid->item(row, 1)->setText(texts[static_cast<std::size_t>(row)]);
}

void TCompFrame::impoBoxResized()
{
    if (!m_impose)
        return;
    // The picture is kept 8 pixels smaller than its box both ways; the lower bound of 0 covers a
    // box narrower than that margin.
    m_impose->SetSize(std::max(ImpoBox->width() - 8, 0), std::max(ImpoBox->height() - 8, 0));
    ImpoPaint->update();
}

// Paints in two passes when the model has raised ImpoPending: the first shows the bare grid and
// queues a second, which finds Dirty set and does the full Paint. Other repaints copy the finished
// buffer.
void TCompFrame::paintImposition()
{
    QPainter painter(ImpoPaint);
    const QColor window = palette().color(QPalette::Base);
    const QRect all = ImpoPaint->rect();
    painter.fillRect(all, window);
    if (!m_impose)
        return;
    if (!m_impose->Complexes.empty() && m_model.ImpoPending) {
        // The empty grid first, then the slow paint once it is on the screen.
        m_impose->DrawGrid();
        // The buffer now holds just the grid, so it must count as out of date, or the second pass
        // would show it as the finished picture.
        m_impose->Dirty = true;
        painter.drawImage(2, 2, m_impose->Buffer);
        // Cleared before the second pass is queued; otherwise that pass would enter this branch
        // again and the full picture would not be drawn.
        m_model.ImpoPending = false;
        // Queued so that it runs after this paint event has returned. With ImpoPaint as the
        // context object, Qt drops the call if the widget is destroyed first.
        QMetaObject::invokeMethod(
            ImpoPaint,
            [paint = ImpoPaint] {
                // Lets the grid reach the screen before the slow paint, while user input stays in
                // the queue.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                paint->update();
            },
            Qt::QueuedConnection);
        return;
    }
    if (m_impose->Dirty)
        m_impose->Paint();
    painter.drawImage(2, 2, m_impose->Buffer);
}

// Dereferences m_impose, so callers check it for null first.
TImpoMenuState TCompFrame::impoMenuState() const
{
    const std::array<bool, 3> analysed { m_study.Lead1Used, m_study.Lead2Used, m_study.Lead3Used };
    return ImpoMenuState(*m_impose, m_model.ClassShown(), m_model.Level(), m_settings.AllLeads,
        SignalViewOf(m_study.Signal.get()).Leads, analysed);
}

void TCompFrame::PopupImpoPopup()
{
    if (!m_impose)
        return;
    const TImpoMenuState state = impoMenuState();
    PopupImpoShow->setEnabled(state.Show);
    PopupImpo3D->setEnabled(state.Cascade);
    PopupImpo3D->setChecked(state.CascadeChecked);
    PopupImpoOpen->setEnabled(state.Open);
    // The policy is set before the ticks: a group still exclusive from cascade mode would keep one
    // lead ticked when several are shown.
    m_leadGroup->setExclusionPolicy(
        state.Radio ? QActionGroup::ExclusionPolicy::Exclusive : QActionGroup::ExclusionPolicy::None);
    for (std::size_t k = 0; k < PopupImpoLead.size(); ++k) {
        PopupImpoLead[k]->setEnabled(state.LeadEnabled[k]);
        PopupImpoLead[k]->setChecked(state.LeadChecked[k]);
    }
}

void TCompFrame::PopupImpoLeadsClick(int lead)
{
    if (!m_impose)
        return;
    // Works from the view's flags and not from the item's tick, which Qt has already toggled by
    // now. If the choice is refused the view stays as it was, and the ticks are set again by
    // PopupImpoPopup.
    ChooseImpoLead(*m_impose, impoMenuState(), lead);
    ImpoPaint->update();
}

void TCompFrame::PopupImpo3DClick()
{
    if (!m_impose)
        return;
    m_impose->Cascade = !m_impose->Cascade;
    m_impose->Dirty = true;
    ImpoPaint->update();
}

void TCompFrame::PopupImpoOpenClick()
{
    if (!m_impose)
        return;
    // The model reads the list of m_impose while it changes to level 2; showState then brings the
    // page in line with the new level.
    OpenImposed(m_model, *m_impose);
    showState();
}

void TCompFrame::ImpoPaintDblClick()
{
    const int level = m_model.Level();
    if (!m_impose || !m_model.ClassShown() || level == 2 || m_impose->Complexes.empty())
        return;
    // What a paint shows: the complexes least like the current one, at most "ImposeDepth".
    m_impose->TrimList();
    TCompViewWnd wnd(m_context, window());
    wnd.setWindowTitle(DissimilarCaption(level));
    wnd.OnChange = [this] { CompViewChanged(); };
    // Sample positions are handed over instead of pointers, because an edit in the window may free
    // the beats while it is open.
    wnd.Complexes = ComplexPositions(m_impose->Complexes);
    wnd.ClassLetter = m_model.CurrentClassLetter();
    wnd.ShowLead1 = m_impose->ShowLead1;
    wnd.ShowLead2 = m_impose->ShowLead2;
    wnd.ShowLead3 = m_impose->ShowLead3;
    wnd.TargetPosition = Position();
    const int result = m_context.Dialogs.ExecModal(wnd);
    // The target starts as the page's own position, and the page moves just for result 1 with a
    // target that is not negative.
    if (result == 1 && wnd.TargetPosition >= 0)
        SetPosition(wnd.TargetPosition);
}

void TCompFrame::CompViewChanged()
{
    // The window's edit may have freed beats the superimposition points to.
    if (m_impose)
        m_impose->Clear();
    RerunAfterBeatEdit(false);
    // The list emptied above is filled again after the rerun, so its pointers come from the
    // updated groups.
    fillImposition();
}

void TCompFrame::ButtonZoomClick()
{
    const int level = m_model.Level();
    if (!m_impose || !m_model.ClassShown() || level == 2)
        return;
    // Starts at the superimposition's current complex, or at the page's position when that complex
    // has no extent. The value is kept so that the page moves only if the viewer has changed it.
    const std::int32_t passed = HasExtent(m_impose->Current) ? m_impose->Current.Position : Position();
    std::int32_t position = passed;
    // Takes the beats of the grid's current item from the model, not the superimposition's list,
    // which ImpoPaintDblClick may have trimmed.
    const std::vector<const TComplex*> beats = m_model.ItemComplexes(m_model.Grid.Current());
    if (RunCompViewer(ViewerLibrary, m_study, beats, ViewerTitle(level), position, HostTable) && position != passed)
        SetPosition(position);
}
