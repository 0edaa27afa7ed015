/*
 * Edits a working copy of the episode table for a grid whose row 0 is the heading. Rows pass
 * IsDataRow before recordOf turns them into a record index, so edits outside the data rows do
 * nothing. The caller's table is reached only through Ok, which hands it to StoreEpisodeParams
 * with the working copy.
 */
#include "dialogs/analysis/episodesetupmodel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "study/recognize/heartrate/episodeparams.h"

const std::array<const char*, TEpisodeSetupModel::ColumnCount> TEpisodeSetupModel::Headings {
    "Наименование эпизодов",
    "Эпизодов за час",
    "Включать в отчет",
};

namespace {

// Row 1 is record 0; row 0 would wrap to a huge unsigned index, so callers check the row first.
std::size_t recordOf(int row)
{
    return static_cast<std::size_t>(row - 1);
}

} // namespace

std::string TEpisodeSetupModel::CellText(int column, int row) const
{
    if (column < 0 || column >= ColumnCount)
        return {};
    if (row == 0)
        return Headings[static_cast<std::size_t>(column)];
    if (!IsDataRow(row))
        return {};
    const TViolateTypeRow& record = Working[recordOf(row)];
    if (column == NameColumn)
        return ViolateName(record.Type);
    if (column == CountColumn)
        return std::to_string(record.Threshold);
    return {};
}

bool TEpisodeSetupModel::Included(int row) const
{
    return IsDataRow(row) && Working[recordOf(row)].Include != 0;
}

void TEpisodeSetupModel::MoveUp()
{
    if (!CanMoveUp())
        return;
    // The whole record moves, so its threshold and include flag travel with its type; the current
    // row follows to stay on the same record.
    std::swap(Working[recordOf(CurrentRow)], Working[recordOf(CurrentRow - 1)]);
    --CurrentRow;
}

void TEpisodeSetupModel::MoveDown()
{
    if (!CanMoveDown())
        return;
    std::swap(Working[recordOf(CurrentRow)], Working[recordOf(CurrentRow + 1)]);
    ++CurrentRow;
}

void TEpisodeSetupModel::ToggleInclude(int row)
{
    if (IsDataRow(row))
        Working[recordOf(row)].Include = Working[recordOf(row)].Include != 0 ? 0 : 1;
}

void TEpisodeSetupModel::SetEpisodesPerHour(int row, double value)
{
    if (!IsDataRow(row) || !std::isfinite(value))
        return;
    // Truncated and clamped as a double before the cast, which is undefined for values outside the
    // integer's range: 12.9 gives 12, -3 gives 0, 250 gives 100.
    Working[recordOf(row)].Threshold = static_cast<std::int32_t>(
        std::clamp(std::trunc(value), static_cast<double>(MinCount), static_cast<double>(MaxCount)));
}

int TEpisodeSetupModel::Ok(TSettingsStore& store, TAppSettings& settings, TViolateTypeTable& current) const
{
    return StoreEpisodeParams(store, settings, current, Working) ? 1 : 2;
}

TEpisodeSetupModel::TKeyAction TEpisodeSetupModel::EditKeyAction(TKey key, int caret, int textLength, int row)
{
    return FloatEditKeyAction(key, caret, textLength, row, LastRow);
}
