/*
 * Holds the state of a tree of report pages with check boxes and radio buttons, separate from any
 * widget. Load copies the report options into per-item images, SetItemChecked keeps parents,
 * children and radio groups consistent as items change, and Ok writes the result back to the
 * options and the settings store. The item table drives all of this: it gives each row its parent,
 * its kind and the option it stands for. The signature boxes are handled apart from the tree, with
 * the rule that a click cannot clear the last one.
 */
#include "dialogs/repcastmodel.h"

#include "foundation/settings.h"

namespace {

using O = TReportOptions;

constexpr const char* kSection = "Report";
// These are the values kept in Images, one per item; check items use the first three and radio
// items the last two.
constexpr int kUnchecked = 0;
constexpr int kChecked = 1;
constexpr int kPartly = 2;
constexpr int kRadioOff = 4;
constexpr int kRadioOn = 5;

// Ties a signature option to the name it is stored under, so that loading and saving can run over
// one table.
struct TSign
{
    bool TReportOptions::*Option;
    const char* ValueName;
};

// The index here is also the index into Signs, and SignTexts follows the same order, so the tables
// must be reordered together.
constexpr std::array<TSign, TRepCastModel::SignCount> kSigns { {
    { &O::DoctorSign, "DoctorSign" },
    { &O::DiagnostSign, "DiagnostSign" },
    { &O::AssistantSign, "AssistantSign" },
} };

} // namespace

// The second field is the parent's index in this same table, -1 for a top-level row. Inserting or
// moving a row therefore shifts the parent numbers below it, as well as the item constants that
// point at the QT rows. Rows without an option are either group headings, whose state follows from
// their children, or the radio rows, which together stand for QtTrendKind.
const std::array<TRepCastModel::TItem, TRepCastModel::ItemCount> TRepCastModel::Items { {
    { "Основные результаты исследования", -1, false, &O::MainRepPage, "MainRepPage" },
    { "Нарушения ритма", -1, false, nullptr, nullptr },
    { "Таблица нарушений ритма", 1, false, &O::VioTablePage, "VioTablePage" },
    { "Тренды ЧСС и нарушений ритма", 1, false, &O::VioTrendPage, "VioTrendPage" },
    { "Эпизоды нарушений ритма", 1, false, &O::EpisodesPage, "EpisodesPage" },
    { "Выбранные фрагменты ЭКГ", -1, false, &O::EcgSamplePage, "EcgSamplePage" },
    { "Статистика базового ритма", -1, false, &O::BaseStatPage, "BaseStatPage" },
    { "Вариабельность ритма сердца", -1, false, nullptr, nullptr },
    { "Характеристики вариабельности ритма", 7, false, &O::VrsLegacyPage, "VrsLegacyPage" },
    { "Сводная таблица ВКРМ и СВВР", 7, false, &O::VrsVkrPage, "VrsVkrPage" },
    { "Выбранные участки ритмограммы", 7, false, &O::RhythmSitePage, "RhythmSitePage" },
    { "Примеры распределения интервалов RR", 7, false, &O::VrsScatterPage, "VrsScatterPage" },
    { "Спектральный анализ коротких участков", 7, false, &O::VrsSpectrPage, "VrsSpectrPage" },
    { "Динамика сегмента ST", -1, false, nullptr, nullptr },
    { "Тренды динамики сегмента ST", 13, false, &O::StTrendPage, "StTrendPage" },
    { "Таблица эпизодов значимой динамики сегмента ST", 13, false, &O::StTablePage, "StTablePage" },
    { "Примеры динамики формы QRS-T", 13, false, &O::StSamplePage, "StSamplePage" },
    { "Корреляция параметров динамики сегмента ST", 13, false, &O::StRegressPage, "StRegressPage" },
    { "Анализ интервала QT", -1, false, nullptr, nullptr },
    { "Тренды характеристик интервалов QT", 18, false, &O::QtTrendPage, "QtTrendPage" },
    { "Все тренды характеристик QT", 19, true, nullptr, nullptr },
    { "Только корригированные характеристики QT", 19, true, nullptr, nullptr },
    { "Только некорригированные характеристики QT", 19, true, nullptr, nullptr },
    { "Таблица эпизодов значимой динамики QT", 18, false, &O::QtTablePage, "QtTablePage" },
    { "Примеры интервалов QT", 18, false, &O::QtSamplePage, "QtSamplePage" },
    { "Корреляция характеристик интервалов QT", 18, false, &O::QtRegressPage, "QtRegressPage" },
    { "Сравнительный анализ трендов", -1, false, &O::SummaryPage, "SummaryPage" },
} };

const std::array<const char*, TRepCastModel::SignCount> TRepCastModel::SignTexts {
    "Лечащий врач",
    "Врач-диагност",
    "Ассистент",
};

void TRepCastModel::Load(const TReportOptions& options)
{
    Hospital = options.Hospital;
    ColorReport = options.ColorReport;
    for (int i = 0; i < SignCount; ++i)
        Signs[static_cast<std::size_t>(i)] = options.*kSigns[static_cast<std::size_t>(i)].Option;
    // Checking the items in order first gives them a defined state, including those without an
    // option. Among the radio rows each one switches off the one before, so the last is left on.
    for (int item = 0; item < ItemCount; ++item)
        SetItemChecked(item, true);
    // Applying a child's option also recomputes its group heading, so the headings end up right
    // without options of their own.
    for (int item = 0; item < ItemCount; ++item)
        if (const auto option = Items[static_cast<std::size_t>(item)].Option)
            SetItemChecked(item, options.*option);
    // A kind outside the range is ignored, which leaves the last radio row selected from the pass
    // above.
    if (options.QtTrendKind >= 0 && options.QtTrendKind < QtKindCount)
        SetItemChecked(FirstQtKindItem + options.QtTrendKind, true);
}

void TRepCastModel::SetItemChecked(int item, bool on)
{
    if (item < 0 || item >= ItemCount)
        return;
    const TItem& it = Items[static_cast<std::size_t>(item)];
    int& image = Images[static_cast<std::size_t>(item)];
    // A radio row touches only its siblings and returns before the parent is recomputed, so
    // choosing a QT trend kind does not check the trend page itself. Passing false leaves the
    // whole radio group off.
    if (it.Radio) {
        image = on ? kRadioOn : kRadioOff;
        for (int other = 0; other < ItemCount; ++other)
            if (other != item && Items[static_cast<std::size_t>(other)].Radio
                && Items[static_cast<std::size_t>(other)].Parent == it.Parent)
                Images[static_cast<std::size_t>(other)] = kRadioOff;
        return;
    }
    image = on ? kChecked : kUnchecked;
    // The parent is rebuilt from its direct children: of the three rows under item 1, one checked
    // makes it partly checked, three make it checked and none unchecked. The new image must
    // already be stored, because this item is counted as well.
    if (it.Parent >= 0) {
        int children = 0;
        int checked = 0;
        for (int child = 0; child < ItemCount; ++child)
            if (Items[static_cast<std::size_t>(child)].Parent == it.Parent) {
                ++children;
                checked += ItemChecked(child) ? 1 : 0;
            }
        Images[static_cast<std::size_t>(it.Parent)] = checked == 0 ? kUnchecked
            : checked == children                                  ? kChecked
                                                                   : kPartly;
    }
    // The state also passes down, so checking item 7 checks items 8 to 12. Radio children are left
    // alone, which keeps the chosen QT kind when the trend page is switched off and on. Only
    // direct children are written.
    for (int child = 0; child < ItemCount; ++child)
        if (Items[static_cast<std::size_t>(child)].Parent == item && !Items[static_cast<std::size_t>(child)].Radio)
            Images[static_cast<std::size_t>(child)] = image;
}

bool TRepCastModel::ItemChecked(int item) const
{
    if (item < 0 || item >= ItemCount)
        return false;
    const int image = Images[static_cast<std::size_t>(item)];
    // A partly checked item counts as checked. ToggleItem and Ok both rely on this reading.
    return image == kChecked || image == kPartly || image == kRadioOn;
}

void TRepCastModel::ToggleItem(int item)
{
    if (item < 0 || item >= ItemCount)
        return;
    // A click on a partly checked heading therefore clears it and its children. For a radio row
    // the flag is false, so the click always selects and cannot switch the row off.
    const bool checkedCheckItem = !Items[static_cast<std::size_t>(item)].Radio && ItemChecked(item);
    SetItemChecked(item, !checkedCheckItem);
}

bool TRepCastModel::ClickSign(int box, bool checked)
{
    if (box < 0 || box >= SignCount)
        return false;
    Signs[static_cast<std::size_t>(box)] = checked;
    // If any signature is still set the click stands. Otherwise the box is set again and true is
    // returned, which tells the caller that its box must be shown checked after all.
    for (const bool sign : Signs)
        if (sign)
            return false;
    Signs[static_cast<std::size_t>(box)] = true;
    return true;
}

int TRepCastModel::SelectedQtKind() const
{
    for (int kind = 0; kind < QtKindCount; ++kind)
        if (Images[static_cast<std::size_t>(FirstQtKindItem + kind)] == kRadioOn)
            return kind;
    // Reached when no radio row is on; Ok then leaves QtTrendKind as it was.
    return -1;
}

// Copies the state into the options first and stores them afterwards, so the options are changed
// even if false is returned for a failed write.
bool TRepCastModel::Ok(TReportOptions& options, TSettingsStore& store) const
{
    options.Hospital = Hospital;
    options.ColorReport = ColorReport;
    for (int i = 0; i < SignCount; ++i)
        options.*kSigns[static_cast<std::size_t>(i)].Option = Signs[static_cast<std::size_t>(i)];
    for (int item = 0; item < ItemCount; ++item)
        if (const auto option = Items[static_cast<std::size_t>(item)].Option)
            options.*option = ItemChecked(item);
    if (const int kind = SelectedQtKind(); kind >= 0)
        options.QtTrendKind = kind;
    return SaveReportOptions(store, options);
}

bool TRepCastModel::SaveReportOptions(TSettingsStore& store, const TReportOptions& options)
{
    return store.storeInSection(kSection, [&] {
        bool written = store.writeString("Hospital", options.Hospital);
        // The write stands to the left of && so that it runs even after an earlier failure. With
        // the operands swapped, one failed value would keep the later ones from being written.
        written = store.writeBool("ColorReport", options.ColorReport) && written;
        for (const TSign& sign : kSigns)
            written = store.writeBool(sign.ValueName, options.*sign.Option) && written;
        for (int item = 0; item < ItemCount; ++item) {
            const TItem& it = Items[static_cast<std::size_t>(item)];
            if (it.Option != nullptr)
                written = store.writeBool(it.ValueName, options.*it.Option) && written;
            // The radio rows have no option of their own; their shared choice is written as one
            // number when the loop reaches the trend row.
            if (item == QtTrendItem)
                written = store.writeInt("QtTrendKind", options.QtTrendKind) && written;
        }
        return written;
    });
}
