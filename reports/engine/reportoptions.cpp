/*
 * Fills, loads and saves the report options, and draws dashed chart lines. Constructor, load and
 * save walk the same ReportForms table through member pointers, so a new row is handled by all
 * three; the switches no form owns come from a second table that load and save share. TInitRepGlob
 * runs the load on the global ReportOptions.
 */
#include "reports/engine/reportoptions.h"

#include <string_view>
#include <utility>

#include "foundation/settings.h"
#include "gui/paint/drawutils.h"
#include "gui/chartcanvas.h"
#include "reports/engine/reportforms.h"

TReportOptions::TReportOptions()
{
    // The page switches have no initialisers in the struct, so one without a row here would stay
    // indeterminate.
    for (const TReportFormDesc& form : ReportForms) {
        this->*form.Page = form.Default;
        if (form.Choice.Value != nullptr)
            this->*form.Choice.Value = form.Choice.Default;
    }
}

TReportOptions ReportOptions;

namespace {

// The switches of section "Report" that no form owns, by value name.
constexpr std::pair<std::string_view, bool TReportOptions::*> kReportSwitches[] = {
    { "ColorReport", &TReportOptions::ColorReport },
    { "DoctorSign", &TReportOptions::DoctorSign },
    { "DiagnostSign", &TReportOptions::DiagnostSign },
    { "AssistantSign", &TReportOptions::AssistantSign },
};

} // namespace

void LoadReportOptions(TReportOptions& o)
{
    OpenSettingsSection("Report", false);
    ReadSettingsString("Hospital", o.Hospital);
    for (const auto& [name, value] : kReportSwitches)
        ReadSettingsBool(name, o.*value);
    for (const TReportFormDesc& form : ReportForms) {
        ReadSettingsBool(form.ValueName, o.*form.Page);
        // The texts set the accepted range: three of them allow 0 to 2.
        if (const TReportFormChoice& choice = form.Choice; choice.Value != nullptr)
            ReadSettingsInt(choice.ValueName, o.*choice.Value, 0, static_cast<int>(choice.Texts.size()) - 1);
    }
    ReadSettingsBool("JsonSupressTitle", o.JsonSupressTitle);
    ReadSettingsString("JsonGraphFont", o.JsonGraphFont);
    CloseSettingsSection();
    // All three saved as off therefore come back with DiagnostSign on.
    if (!o.DoctorSign && !o.DiagnostSign && !o.AssistantSign)
        o.DiagnostSign = true;
}

bool SaveReportOptions(TSettingsStore& store, const TReportOptions& o)
{
    return store.storeInSection("Report", [&] {
        bool written = store.writeString("Hospital", o.Hospital);
        // The write stands left of && so that an earlier failure does not skip later values.
        for (const auto& [name, value] : kReportSwitches)
            written = store.writeBool(name, o.*value) && written;
        for (const TReportFormDesc& form : ReportForms) {
            written = store.writeBool(form.ValueName, o.*form.Page) && written;
            if (form.Choice.Value != nullptr)
                written = store.writeInt(form.Choice.ValueName, o.*form.Choice.Value) && written;
        }
        return written;
    });
}

TInitRepGlob::TInitRepGlob()
{
    // Both strings are set before the load, which leaves a field alone when its value is missing.
    ReportOptions.Hospital.clear();
    ReportOptions.JsonGraphFont = "Arial Narrow";
    LoadReportOptions(ReportOptions);
}

void DrawDashedLine(gui::TChartCanvas& canvas, int x1, int y1, int x2, int y2, int dash, int gap)
{
    QPoint start(x1, y1);
    int counter = 0;
    bool inDash = true;
    // With dash 3 and gap 2, counting points from 0, strokes run from 0 to 3, then from 6 to 10.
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
