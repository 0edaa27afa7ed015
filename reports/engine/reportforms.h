#pragma once

#include <array>
#include <memory>
#include <span>

#include "reports/engine/reportoptions.h"
#include "study/reportitems/reportitems.h"

class TBRStatReport;
class TEcgReport;
class TEpisReport;
class TIshemReport;
class TLegacyReport;
class TMainReport;
class TSumReport;
class TQtCorrReport;
class TQtQuantReport;
class TQuantReport;
class TRhythmReport;
class TSpectrReport;
class TQtEpisReport;
class TQtTrendReport;
class TStCorrReport;
class TStReport;
class TTableReport;
class TTrendReport;
class TVrsRRsReport;
class TVkrmReport;
class TResearch;
class TRootReport;
struct TReportEnvironment;

// When a switched-on form goes into the report.
enum class TReportFormNeed
{
    BySwitch, // the switch alone
    EcgStudy, // the switch and a study that holds an ECG
    WithItems, // the switch and a study whose list of the form holds items
};

// Values a form offers under its switch, shown as exclusive sub-items in the report structure;
// value i is Texts[i], stored as an integer of section "Report" right after the form's switch.
// A form without one holds the empty choice (no Value).
struct TReportFormChoice
{
    int TReportOptions::*Value = nullptr;
    const char* ValueName = nullptr;
    int Default = 0;
    std::span<const char* const> Texts;
};

// One report form of the set: everything the report options, the report structure dialog and
// the report set know of it.
struct TReportFormDesc
{
    const char* Name; // the form's field in the report set
    const char* Title; // its page title, as the report structure lists it
    const char* Group; // its group in the report structure; null at the top level
    bool TReportOptions::*Page; // its switch
    const char* ValueName; // of the switch in section "Report"
    bool Default; // the switch before the settings are read
    TReportFormNeed Need;
    // The study's list of picked items the form prints; null for a form that prints none.
    bool (*HasItems)(const TReportItems& items);
    // Its own class; every row has one.
    std::unique_ptr<TRootReport> (*Create)(const TReportEnvironment& environment);
    TReportFormChoice Choice; // its sub-items
    // What the form takes afresh from the preferences each time the report is composed (they may
    // change while the forms live); null for a form that takes nothing.
    void (*Compose)(TRootReport& form) = nullptr;
};

// A form of its own class; reports/forms/reportformclasses.cpp instantiates it for each class
// ReportForms names, so that the engine includes no form.
template <class Form> std::unique_ptr<TRootReport> CreateReportOf(const TReportEnvironment& environment);

// The main results form's preference "DisableFirstPageInReport".
void ComposeMainReport(TRootReport& form);

namespace reportforms {

template <auto List> bool holdsItems(const TReportItems& items)
{
    return !(items.*List).Items().empty();
}

inline constexpr const char* RhythmGroup = "Нарушения ритма";
inline constexpr const char* VariabilityGroup = "Вариабельность ритма сердца";
inline constexpr const char* StGroup = "Динамика сегмента ST";
inline constexpr const char* QtGroup = "Анализ интервала QT";

inline constexpr const char* QtTrendKinds[] = {
    "Все тренды характеристик QT",
    "Только корригированные характеристики QT",
    "Только некорригированные характеристики QT",
};
inline constexpr TReportFormChoice QtTrendKind { &TReportOptions::QtTrendKind, "QtTrendKind", 1, QtTrendKinds };

using O = TReportOptions;
using Need = TReportFormNeed;

} // namespace reportforms

// The forms in the order of the report, of the report structure and of section "Report". A new
// form is one row here, its switch in TReportOptions and its class.
inline constexpr auto ReportForms = [] {
    using namespace reportforms;
    return std::to_array<TReportFormDesc>({
        { "MainReport", "Основные результаты исследования", nullptr, &O::MainRepPage, "MainRepPage", true,
            Need::BySwitch, nullptr, CreateReportOf<TMainReport>, {}, ComposeMainReport },
        { "TableReport", "Таблица нарушений ритма", RhythmGroup, &O::VioTablePage, "VioTablePage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TTableReport>, {} },
        { "TrendReport", "Тренды ЧСС и нарушений ритма", RhythmGroup, &O::VioTrendPage, "VioTrendPage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TTrendReport>, {} },
        { "EpisReport", "Эпизоды нарушений ритма", RhythmGroup, &O::EpisodesPage, "EpisodesPage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TEpisReport>, {} },
        { "EcgReport", "Выбранные фрагменты ЭКГ", nullptr, &O::EcgSamplePage, "EcgSamplePage", true,
            Need::WithItems, holdsItems<&TReportItems::Ecg>, CreateReportOf<TEcgReport>, {} },
        { "BRStatReport", "Статистика базового ритма", nullptr, &O::BaseStatPage, "BaseStatPage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TBRStatReport>, {} },
        { "LegacyReport", "Характеристики вариабельности ритма", VariabilityGroup, &O::VrsLegacyPage,
            "VrsLegacyPage", true, Need::EcgStudy, nullptr, CreateReportOf<TLegacyReport>, {} },
        { "VkrmReport", "Сводная таблица ВКРМ и СВВР", VariabilityGroup, &O::VrsVkrPage, "VrsVkrPage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TVkrmReport>, {} },
        { "RhythmReport", "Выбранные участки ритмограммы", VariabilityGroup, &O::RhythmSitePage, "RhythmSitePage",
            true, Need::WithItems, holdsItems<&TReportItems::Rhythm>, CreateReportOf<TRhythmReport>, {} },
        { "VrsRRsReport", "Примеры распределения интервалов RR", VariabilityGroup, &O::VrsScatterPage,
            "VrsScatterPage", true, Need::WithItems, holdsItems<&TReportItems::VrsRRs>, CreateReportOf<TVrsRRsReport>,
            {} },
        { "SpectrReport", "Спектральный анализ коротких участков", VariabilityGroup, &O::VrsSpectrPage,
            "VrsSpectrPage", true, Need::WithItems, holdsItems<&TReportItems::Spectr>,
            CreateReportOf<TSpectrReport>, {} },
        { "StReport", "Тренды динамики сегмента ST", StGroup, &O::StTrendPage, "StTrendPage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TStReport>, {} },
        { "IshemReport", "Таблица эпизодов значимой динамики сегмента ST", StGroup, &O::StTablePage,
            "StTablePage", true, Need::EcgStudy, nullptr, CreateReportOf<TIshemReport>, {} },
        { "QuantReport", "Примеры динамики формы QRS-T", StGroup, &O::StSamplePage, "StSamplePage", true,
            Need::WithItems, holdsItems<&TReportItems::Quant>, CreateReportOf<TQuantReport>, {} },
        { "StCorrReport", "Корреляция параметров динамики сегмента ST", StGroup, &O::StRegressPage,
            "StRegressPage", true, Need::WithItems, holdsItems<&TReportItems::StCorr>, CreateReportOf<TStCorrReport>,
            {} },
        { "QtTrendReport", "Тренды характеристик интервалов QT", QtGroup, &O::QtTrendPage, "QtTrendPage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TQtTrendReport>, QtTrendKind },
        { "QtEpisReport", "Таблица эпизодов значимой динамики QT", QtGroup, &O::QtTablePage, "QtTablePage", true,
            Need::EcgStudy, nullptr, CreateReportOf<TQtEpisReport>, {} },
        { "QtQuantReport", "Примеры интервалов QT", QtGroup, &O::QtSamplePage, "QtSamplePage", true,
            Need::WithItems, holdsItems<&TReportItems::QtQuant>, CreateReportOf<TQtQuantReport>, {} },
        { "QtCorrReport", "Корреляция характеристик интервалов QT", QtGroup, &O::QtRegressPage, "QtRegressPage",
            true, Need::WithItems, holdsItems<&TReportItems::QtCorr>, CreateReportOf<TQtCorrReport>, {} },
        { "SumReport", "Сравнительный анализ трендов", nullptr, &O::SummaryPage, "SummaryPage", true,
            Need::BySwitch, nullptr, CreateReportOf<TSumReport>, {} },
    });
}();

inline constexpr int ReportFormCount = static_cast<int>(ReportForms.size());

// The row of a page switch in ReportForms; -1 for a switch of no form.
constexpr int ReportFormRow(bool TReportOptions::*page)
{
    for (int row = 0; row < ReportFormCount; ++row)
        if (ReportForms[static_cast<std::size_t>(row)].Page == page)
            return row;
    return -1;
}

// Whether the form goes into the report of `study` by its condition, its switch aside: an ECG
// study, or items in the form's list. No study holds neither.
bool ReportFormShown(const TReportFormDesc& form, const TResearch* study);

// The form of a descriptor, made by its own class.
std::unique_ptr<TRootReport> CreateReportForm(const TReportFormDesc& form, const TReportEnvironment& environment);
