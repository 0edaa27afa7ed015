/*
 * Turns the records of a study comparison into a table of finished texts. Build sizes the table,
 * writes the titles, then fills an ECG and a blood-pressure block through one shared lambda,
 * formatting each figure against the reference record. A "|" inside a cell splits its key from the
 * rest, and MergedColumns joins neighbouring cells by that key alone. CompareViewSize is
 * independent of the table and works only from row heights and column widths.
 */
#include "dialogs/studybase/comparegrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/textutils.h"
#include "core/format.h"
#include "gui/qtext.h"

namespace {

const QString kNone = QStringLiteral("—");

using gui::Qs;

// The pointer is borrowed from records and is valid only as long as they are; it is null when no
// record is current.
const TCompareResults* Reference(const std::vector<std::unique_ptr<TCompareResults>>& records)
{
    const auto found = std::find_if(records.begin(), records.end(), [](const auto& r) { return r->IsCurrent; });
    return found == records.end() ? nullptr : found->get();
}

} // namespace

const QStringList& TCompareGrid::EcgLabels()
{
    // The order must match that of EcgValues(), because Build puts label k and value k in the same
    // row by index only. A new label also needs its value and a larger EcgValueCount, from which
    // the row count comes.
    static const QStringList labels = {
        QStringLiteral("Всего желудочковых экстрасистол"),
        QStringLiteral("Всего желудочковых куплетов"),
        QStringLiteral("Пробежек желудочковой тахикардии"),
        QStringLiteral("Эпизодов желудочковой бигеминии"),
        QStringLiteral("Эпизодов желудочковой тригеминии"),
        QStringLiteral("Эпизодов желудочковой квадригеминии"),
        QStringLiteral("Наджелудочковых экстрасистол"),
        QStringLiteral("Наджелудочковых куплетов"),
        QStringLiteral("Пробежек наджелудочковой тахикардии"),
        QStringLiteral("Эпизодов наджелудочковой бигеминии"),
        QStringLiteral("Эпизодов наджелудочковой тригеминии"),
        QStringLiteral("Эпизодов наджелудочковой квадригеминии"),
        QStringLiteral("Всего пауз"),
        QStringLiteral("Средняя ЧСС, уд/мин"),
        QStringLiteral("Максимальная ЧСС, уд/мин"),
        QStringLiteral("Минимальная ЧСС, уд/мин"),
    };
    return labels;
}

const QStringList& TCompareGrid::BpLabels()
{
    // These pair by index with BpValues() in the same way, and BpValueCount must equal their
    // number.
    static const QStringList labels = {
        QStringLiteral("Среднеинтегральное САД, мм рт.ст"),
        QStringLiteral("Среднеинтегральное ДАД, мм рт.ст"),
        QStringLiteral("Вариабельность САД, мм рт.ст"),
        QStringLiteral("Вариабельность ДАД, мм рт.ст"),
        QStringLiteral("Степень ночного снижения САД, %"),
        QStringLiteral("Степень ночного снижения ДАД, %"),
        QStringLiteral("Гипертонический ИВ САД, %"),
        QStringLiteral("Гипертонический ИВ ДАД, %"),
        QStringLiteral("Гипертонический ИПН САД, мм рт.ст"),
        QStringLiteral("Гипертонический ИПН ДАД, мм рт.ст"),
        QStringLiteral("Наибольшее САД, мм рт.ст"),
        QStringLiteral("Наибольшее ДАД, мм рт.ст"),
        QStringLiteral("Наименьшее САД, мм рт.ст"),
        QStringLiteral("Наименьшее ДАД, мм рт.ст"),
    };
    return labels;
}

QString FormatCountCell(const TCompareResults& record, int value, int reference)
{
    if (!record.HasEcg)
        return kNone;
    QString text = QString::number(value);
    // A value of 120 against 100 becomes "120| (", the sign, then "20)"; an equal value gets no
    // bracket. The number after the sign is absolute, so the sign is not written twice.
    if (value != reference) {
        const int d = value - reference;
        text += QStringLiteral("| (") + Qs(SignText(d)) + QString::number(std::abs(d)) + QStringLiteral(")");
    }
    return text;
}

QString FormatBpCell(const TCompareResults& record, double value, double reference, int decimals)
{
    if (!record.HasBp || std::isnan(value))
        return kNone;
    QString text = Qs(core::Format("%1.*f", decimals, value));
    const double d = value - reference;
    // With one decimal the threshold is 0.1, so 120.50 against 120.46 shows no difference. A NaN
    // reference makes d NaN, the comparison is false, and the value stands alone.
    if (std::fabs(d) >= 1.0 / std::pow(10.0, decimals))
        text += Qs(core::Format("| (%s%1.*f)", SignText(d).c_str(), decimals, std::fabs(d)));
    return text;
}

QString CompareCellKey(const QString& text)
{
    // "120| (+20)" gives the key "120", equal to that of a plain "120" cell, so the two can merge;
    // a text without a bar is its own key.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.left(bar);
}

std::pair<int, int> MergedColumns(const TCompareTable& table, int column, int row)
{
    const QString key = CompareCellKey(table.Cell(column, row));
    const auto same
        = [&](int other) { return CompareCellKey(table.Cell(other, row)).compare(key, Qt::CaseInsensitive) == 0; };
    int first = column;
    int last = column;
    // The span grows right, then left, and stops at the first different key. With keys A, B, B, A,
    // column 1 gives {1, 2}, and column 0 gives {0, 0} because the other A is not adjacent. The
    // bound is tested first so that no cell outside the row is read.
    while (last + 1 < table.Columns && same(last + 1))
        ++last;
    while (first - 1 >= 0 && same(first - 1))
        --first;
    return { first, last };
}

void TCompareGrid::Build(const std::vector<std::unique_ptr<TCompareResults>>& records, bool studyMode)
{
    const bool anyEcg = std::any_of(records.begin(), records.end(), [](const auto& r) { return r->HasEcg; });
    const bool anyBp = std::any_of(records.begin(), records.end(), [](const auto& r) { return r->HasBp; });
    // The title row plus 17 ECG rows and 15 pressure rows make 33. With neither block the table
    // still has 2 rows, the second one blank.
    const int rows = std::max(2, 1 + (anyEcg ? EcgRows : 0) + (anyBp ? BpRows : 0));
    Table.Columns = static_cast<int>(records.size()) + 1;
    // Each row gets all its cells as empty strings up front, since set assigns by index and does
    // not extend a row.
    Table.Rows.assign(static_cast<std::size_t>(rows), QStringList());
    for (QStringList& cells : Table.Rows)
        for (int column = 0; column < Table.Columns; ++column)
            cells.append(QString());
    Table.Heading.assign(static_cast<std::size_t>(rows), false);
    const auto set = [this](int column, int row, const QString& text) {
        Table.Rows[static_cast<std::size_t>(row)][column] = text;
    };

    set(0, 0, QStringLiteral("Показатель"));
    const TCompareResults* reference = Reference(records);
    // Reset on each call, so that a rebuild without a current record does not keep the old column.
    CurrentColumn = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TCompareResults& record = *records[i];
        const int column = static_cast<int>(i) + 1;
        QString title = record.Title;
        if (studyMode) {
            // The part before the bar is the same for every study, so the title cells share one
            // key and merge, while the date stays distinct.
            title = QStringLiteral("Выполненные исследования|") + Qs(core::DateToStr(record.Date));
            // Compared by address: if several records are marked current, only the first, the one
            // used as reference, gets the suffix.
            if (&record == reference)
                title += QStringLiteral(" (текущее)");
        }
        set(column, 0, title);
        if (record.IsCurrent && CurrentColumn < 0)
            CurrentColumn = column;
    }

    // A heading row over the rows of `labels`, each record's values beside them, formatted against
    // the reference record's where it has that part.
    const auto block = [&](int titleRow, const QString& title, const QStringList& labels, bool TCompareResults::*has,
                           auto valuesOf, auto format) {
        Table.Heading[static_cast<std::size_t>(titleRow)] = true;
        // The title is repeated in every column, so MergedColumns finds a span across the whole
        // row.
        for (int column = 0; column < Table.Columns; ++column)
            set(column, titleRow, title);
        for (int k = 0; k < labels.size(); ++k)
            set(0, titleRow + 1 + k, labels[k]);
        // A reference without this block's figures cannot be compared with. Each record then
        // serves as its own base, so no differences appear.
        const bool useReference = reference != nullptr && reference->*has;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto values = valuesOf(*records[i]);
            const auto base = useReference ? valuesOf(*reference) : values;
            for (std::size_t k = 0; k < values.size(); ++k)
                set(static_cast<int>(i) + 1, titleRow + 1 + static_cast<int>(k),
                    format(*records[i], values[k], base[k]));
        }
    };
    int row = 1;
    if (anyEcg) {
        block(
            row, QStringLiteral("Основные результаты регистрации ЭКГ"), EcgLabels(), &TCompareResults::HasEcg,
            [](const TCompareResults& record) { return record.EcgValues(); }, FormatCountCell);
        // EcgRows counts the block's title row too, so the pressure title lands on row 18 after an
        // ECG block and on row 1 without one.
        row += EcgRows;
    }
    // The pressure formatter is wrapped in a lambda because a default argument, here decimals, is
    // not applied when a function is called through a pointer.
    if (anyBp)
        block(
            row, QStringLiteral("Основные результаты мониторирования АД"), BpLabels(), &TCompareResults::HasBp,
            [](const TCompareResults& record) { return record.BpValues(); },
            [](const TCompareResults& record, double value, double base) { return FormatBpCell(record, value, base); });
}

TCompareViewSize CompareViewSize(
    const std::vector<int>& rowHeights, const std::vector<int>& columnWidths, int maxRows, int maxColumns)
{
    TCompareViewSize size;
    size.Rows = std::min(static_cast<int>(rowHeights.size()), maxRows);
    size.Columns = std::min(static_cast<int>(columnWidths.size()), maxColumns);
    // Each row brings one pixel for its separator, and the last one is taken off again: two
    // visible rows of 20 give 21 + 21 - 1 = 41.
    for (int row = 0; row < size.Rows; ++row)
        size.Height += rowHeights[static_cast<std::size_t>(row)] + 1;
    size.Height -= 1;
    for (int column = 0; column < size.Columns; ++column)
        size.Width += columnWidths[static_cast<std::size_t>(column)] + 1;
    // Widths 100, 50, 50 with at most 2 columns give 101 + 51 = 152, keeping the line before the
    // cut-off column; with all three shown the result is 203 - 1 = 202.
    if (size.Columns == static_cast<int>(columnWidths.size()))
        size.Width -= 1;
    return size;
}
