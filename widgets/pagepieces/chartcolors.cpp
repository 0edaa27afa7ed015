/*
 * Writes three colours straight into the chart's parts and keeps no link to them, so a changed
 * colour needs another call.
 */
#include "widgets/pagepieces/chartcolors.h"

#include "gui/chart.h"

void ApplyPageChartColors(gui::TChart& chart, TColor back, TColor lines, TColor text)
{
    chart.Background = back;
    for (gui::TChartWall* wall : { &chart.BackWall, &chart.LeftWall, &chart.BottomWall }) {
        wall->Color = back;
        wall->Pen.Color = lines;
    }
    for (gui::TAxisId id : { gui::TAxisId::Left, gui::TAxisId::Bottom, gui::TAxisId::Right, gui::TAxisId::Top }) {
        chart.Axis(id).Line.Color = lines;
        chart.Axis(id).Grid.Color = lines;
    }
    chart.BottomAxis().TicksColor = back;
    // The top axis takes no text colour here.
    chart.LeftAxis().LabelsFont.Color = text;
    chart.BottomAxis().LabelsFont.Color = text;
    chart.RightAxis().TitleFont.Color = text;
}
