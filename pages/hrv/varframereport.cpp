// The report console: the items of the current sub-page that go into the printed report.

#include <functional>

#include <QAction>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "gui/paint/drawutils.h"
#include "pages/hrv/varframe.h"
#include "pages/varreportdialogs.h"
#include "study/research/research.h"

namespace {

// Draws the report list's entries the page's way: one line each, shortened to fit.
class TReportEntryPainter : public QStyledItemDelegate
{
public:
    using TDraw = std::function<void(QPainter&, const QRect&, int, bool)>;

    TReportEntryPainter(TDraw draw, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_draw(std::move(draw))
    {
    }

    // The delegate passes on only the rectangle, the row number and the selected state, so the
    // text comes from the page's report and not from the list item. Rows must therefore stay in
    // the order of m_report.Entries.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_draw(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }

private:
    TDraw m_draw;
};

} // namespace

void TVarFrame::drawReportEntry(QPainter& painter, const QRect& rect, int entry, bool selected)
{
    const QPalette& colors = ReportList->palette();
    painter.fillRect(rect, colors.color(selected ? QPalette::Highlight : QPalette::Base));
    painter.setPen(colors.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The background is already filled here, so a row without a matching entry is drawn blank and
    // does not read past the vector.
    if (entry >= 0 && entry < static_cast<int>(m_report.Entries.size()))
        DrawTextInRect(painter, rect.adjusted(2, 0, 0, 0),
            QString::fromStdString(m_report.Entries[static_cast<std::size_t>(entry)].Text), kAlignLeft);
}

void TVarFrame::showReportEntries()
{
    // The list comes with a default delegate, so the null test alone would not show whether ours
    // is installed. The cast makes the installation happen once. setItemDelegate does not take
    // ownership, which is why the list is also passed as the parent.
    if (ReportList->itemDelegate() == nullptr || dynamic_cast<TReportEntryPainter*>(ReportList->itemDelegate()) == nullptr)
        ReportList->setItemDelegate(new TReportEntryPainter(
            [this](QPainter& painter, const QRect& rect, int entry, bool selected) {
                drawReportEntry(painter, rect, entry, selected);
            },
            ReportList));
    // clear() and setCurrentRow() can emit current-row signals, so m_filling stays raised until
    // the refill is over.
    m_filling = true;
    ReportList->setUpdatesEnabled(false);
    ReportList->clear();
    for (const TVarReportEntry& entry : m_report.Entries)
        ReportList->addItem(QString::fromStdString(entry.Text));
    ReportList->setCurrentRow(m_report.Selected);
    ReportList->setUpdatesEnabled(true);
    m_filling = false;
    DelRepButton->setEnabled(m_report.HasSelectedEntry());
}

void TVarFrame::RefillReportList()
{
    m_report.RefillReportList();
    showReportEntries();
}

void TVarFrame::afterReportChange(bool changed)
{
    // The list is rebuilt even when nothing changed, while the owner is told only of a real
    // change.
    showReportEntries();
    if (changed && Closures.OnModified)
        Closures.OnModified(this);
}

void TVarFrame::AddRepButtonClick()
{
    // The report gets the page's present controls before the entry is made.
    m_report.Controls = m_controls;
    TVarReportDialogs dialogs(m_context.Dialogs, m_study.TimeBase(), window());
    afterReportChange(m_report.AddToReport(dialogs));
}

void TVarFrame::DelRepButtonClick()
{
    afterReportChange(m_report.DeleteSelected());
}

void TVarFrame::ReportPopupPopup()
{
    ReportPopupEdit->setEnabled(m_report.HasSelectedEntry());
    ReportPopupDelete->setEnabled(m_report.HasSelectedEntry());
    // Deleting everything depends on the list having entries, not on one being selected.
    ReportPopupDeleteAll->setEnabled(!m_report.Entries.empty());
}

void TVarFrame::ReportPopupEditClick()
{
    TVarReportDialogs dialogs(m_context.Dialogs, m_study.TimeBase(), window());
    afterReportChange(m_report.EditSelected(dialogs));
}

void TVarFrame::ReportPopupDeleteAllClick()
{
    TVarReportDialogs dialogs(m_context.Dialogs, m_study.TimeBase(), window());
    afterReportChange(m_report.DeleteAll(dialogs));
}

QString TVarFrame::ReportListHint(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(m_report.Entries.size()))
        return QString();
    const QString text = QString::fromStdString(m_report.Entries[static_cast<std::size_t>(entry)].Text);
    // The extra 2 pixels match the left inset that drawReportEntry gives the text.
    const int width = ReportList->fontMetrics().horizontalAdvance(text) + 2;
    return QString::fromStdString(m_report.EntryHint(entry, width, ReportList->viewport()->width()));
}

void TVarFrame::UnselectReportEntry()
{
    // The field is set last, so it ends at -1 whatever a row-change handler has stored meanwhile.
    ReportList->setCurrentRow(-1);
    m_report.Selected = -1;
}
