#include "widgets/kit/textfit.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTableView>

int ComboWidthNeeded(const QComboBox* combo, const QStringList& texts)
{
    const QFontMetrics metrics(combo->font());
    QSize text(0, metrics.height());
    for (const QString& item : texts)
        text.setWidth(std::max(text.width(), metrics.boundingRect(item).width()));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
}

int ComboWidthForText(const QComboBox* combo, const QString& text)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field
        = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The style draws the current text a pixel in from the field's left edge, clipped to the
    // field, at its fractional width.
    const auto advance = static_cast<int>(std::ceil(QFontMetricsF(combo->font()).horizontalAdvance(text)));
    return combo->width() - field.width() + advance + 1;
}

int SpinWidthNeeded(const QAbstractSpinBox* spin, const QString& text)
{
    const QFontMetrics metrics(spin->font());
    // A cursor's width and the line edit's own margins beside the text.
    const QSize content(metrics.horizontalAdvance(text) + 6, metrics.height());
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    return spin->style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, spin).width();
}

int HeaderSectionWidthNeeded(const QHeaderView* header, const QString& text)
{
    const QFontMetrics metrics(header->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

int CellWidthNeeded(const QAbstractItemView* view, const QString& text)
{
    // The item's text stands a focus frame's margin and a pixel in from each side of its cell.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // A table's grid line takes the last pixel of each column.
    const auto* table = qobject_cast<const QTableView*>(view);
    const int grid = table != nullptr && table->showGrid() ? 1 : 0;
    // The item's text is laid out at fractional widths and elided when it is wider than its room
    // by any fraction of a pixel.
    const auto width = static_cast<int>(std::ceil(QFontMetricsF(view->font()).horizontalAdvance(text)));
    return width + 2 * margin + grid;
}

int TableWidthNeeded(const QTableView* table, const QStringList& texts)
{
    int width = 2 * table->frameWidth();
    for (const QString& text : texts)
        width += CellWidthNeeded(table, text);
    if (table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    return width;
}

void FitLabelBefore(QLabel* label, const QString& text, const QWidget* next)
{
    const int room = next->x() - 2 - label->x();
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0)));
    label->adjustSize();
}

namespace {

void FitColumns(QTableView* table)
{
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    if (model == nullptr)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString text = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int needed = HeaderSectionWidthNeeded(header, text);
        if (table->columnWidth(column) < needed)
            table->setColumnWidth(column, needed);
    }
}

// Fits the table's columns again whenever its header shows or takes another font: a page's grid
// is made before its page is placed in the window whose font it then inherits.
class THeaderFitter : public QObject
{
public:
    explicit THeaderFitter(QTableView* table)
        : QObject(table)
        , m_table(table)
    {
        table->horizontalHeader()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::Show)
            FitColumns(m_table);
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
};

} // namespace

void FitColumnsToHeaderTexts(QTableView* table)
{
    FitColumns(table);
    if (!table->property("fitsHeaderTexts").toBool()) {
        table->setProperty("fitsHeaderTexts", true);
        new THeaderFitter(table);
    }
}
