#include "reports/reportoptions.h"

#include "foundation/settings.h"

TReportOptions ReportOptions;

void LoadReportOptions(TReportOptions& o)
{
    OpenSettingsSection("Report", false);
    ReadSettingsBool("ColorReport", o.ColorReport);
    ReadSettingsString("Hospital", o.Hospital);
    ReadSettingsBool("DoctorSign", o.DoctorSign);
    ReadSettingsBool("DiagnostSign", o.DiagnostSign);
    ReadSettingsBool("AssistantSign", o.AssistantSign);
    ReadSettingsBool("MainRepPage", o.MainRepPage);
    ReadSettingsBool("VioTablePage", o.VioTablePage);
    ReadSettingsBool("VioTrendPage", o.VioTrendPage);
    ReadSettingsBool("EpisodesPage", o.EpisodesPage);
    ReadSettingsBool("EcgSamplePage", o.EcgSamplePage);
    ReadSettingsBool("BaseStatPage", o.BaseStatPage);
    ReadSettingsBool("VrsLegacyPage", o.VrsLegacyPage);
    ReadSettingsBool("VrsVkrPage", o.VrsVkrPage);
    ReadSettingsBool("RhythmSitePage", o.RhythmSitePage);
    ReadSettingsBool("VrsScatterPage", o.VrsScatterPage);
    ReadSettingsBool("VrsSpectrPage", o.VrsSpectrPage);
    ReadSettingsBool("StTrendPage", o.StTrendPage);
    ReadSettingsBool("StTablePage", o.StTablePage);
    ReadSettingsBool("StSamplePage", o.StSamplePage);
    ReadSettingsBool("StRegressPage", o.StRegressPage);
    ReadSettingsBool("QtTrendPage", o.QtTrendPage);
    ReadSettingsInt("QtTrendKind", o.QtTrendKind, 0, 2);
    ReadSettingsBool("QtTablePage", o.QtTablePage);
    ReadSettingsBool("QtSamplePage", o.QtSamplePage);
    ReadSettingsBool("QtRegressPage", o.QtRegressPage);
    ReadSettingsBool("SummaryPage", o.SummaryPage);
    ReadSettingsBool("JsonSupressTitle", o.JsonSupressTitle);
    ReadSettingsString("JsonGraphFont", o.JsonGraphFont);
    CloseSettingsSection();
    if (!o.DoctorSign && !o.DiagnostSign && !o.AssistantSign)
        o.DiagnostSign = true;
}

TInitRepGlob::TInitRepGlob()
{
    ReportOptions.Hospital.clear();
    ReportOptions.JsonGraphFont = "Arial Narrow";
    LoadReportOptions(ReportOptions);
}
