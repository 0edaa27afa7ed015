#include "reports/reportoptions.h"

#include "foundation/settings.h"
#include "foundation/ui/drawutils.h"
#include "platform/gui/chartcanvas.h"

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

void DrawDashedLine(gui::TChartCanvas& canvas, int x1, int y1, int x2, int y2, int dash, int gap)
{
    QPoint start(x1, y1);
    int counter = 0;
    bool inDash = true;
    for (const QPoint& point : LineStepPoints(x1, y1, x2, y2)) {
        ++counter;
        if (inDash && counter == dash + 1) {
            canvas.MoveTo(start.x(), start.y());
            canvas.LineTo(point.x(), point.y());
            counter = 0;
            inDash = false;
        } else if (!inDash && counter == gap + 1) {
            counter = 0;
            start = point;
            inDash = true;
        }
    }
}
