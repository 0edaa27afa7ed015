#pragma once

#include <array>
#include <cstdint>

#include "gui/chart.h"
#include "reports/forms/stqt/corrreportmodel.h"
#include "reports/mechanics/headedform.h"

namespace gui {
class ReportChart;
class ReportLabel;
class ReportShape;
class TChartCanvas;
} // namespace gui

struct QTQuant;

// The correlation report forms of the ST and QT pages: per picked (X, Y) item a block of half the
// page body, the scatter chart with the regression of Y on X (a line) and of X on Y (dashed over
// the chart) on the left, the statistics table and the item's note on the right; the heading on
// every page, one box of frame lines from it down to the footer. What an item prints comes from
// MakeCorrItemPrint; the items are the study's, in the order the page added them.
class TCorrReport : public THeadedForm
{
public:
    gui::ReportBand* DownBand = nullptr;
    gui::ReportLabel* WhatLabel = nullptr;
    gui::TChart CorrChart;
    gui::ReportChart* CorrChartQr = nullptr;
    gui::ReportShape* TableShape = nullptr;
    gui::ReportShape* FillShape1 = nullptr;
    gui::ReportShape* FillShape2 = nullptr;
    gui::ReportShape* FillShape3 = nullptr;
    gui::ReportShape* QRShape4 = nullptr;
    gui::ReportLabel* NoteLabel = nullptr;
    gui::ReportLabel* AxisXLabel = nullptr;
    gui::ReportLabel* AxisYLabel = nullptr;
    gui::ReportLabel* AxisXMark1 = nullptr;
    gui::ReportLabel* AxisXMark2 = nullptr;
    gui::ReportLabel* AxisYMark1 = nullptr;
    gui::ReportLabel* AxisYMark2 = nullptr;
    // CorrLabel, FormXLabel, FormYLabel, AveXLabel, AveYLabel, MinXLabel, MinYLabel, MaxXLabel,
    // MaxYLabel, DispXLabel, DispYLabel (the order of TCorrValue).
    std::array<gui::ReportLabel*, CorrValueCount> ValueLabels {};

    // The ends of the X-on-Y line of the last item with statistics, in axis values.
    TCorrPoint AxisYLineFrom;
    TCorrPoint AxisYLineTo;

    void PreparePass() override;
    void DataBandBeforePrint(bool& print);
    void DownBandBeforePrint(bool& print);
    void CorrChartAfterDraw(gui::TChartCanvas& canvas);

    // The item printing now.
    const TCorrItemPrint& Item() const { return m_item; }

protected:
    TCorrReport(const TReportEnvironment& environment, TCorrPage page, const QString& title, double titleWidth,
        const QString& lineText);

    // The ADC units of a millivolt of the study printing now (the ST form's AdcPerMv).
    virtual double UnitsPerMv() const { return 100.0; }
    // At the start of a run, before the items are laid out.
    virtual void PrepareRun() { }

private:
    // The study's items of the form's page; none without a study.
    const TCorrReportItems* Items() const;
    gui::ReportLabel& addLabel(double left, double top, const QString& text);

    TCorrPage m_page;
    QString m_lineText;
    TCorrItemPrint m_item;
};

// "Корреляция и регрессия параметров динамики сегмента ST" over the study's ST quanta.
class TStCorrReport : public TCorrReport
{
public:
    explicit TStCorrReport(const TReportEnvironment& environment);

    // The study's ADC units of a millivolt, 100 x 2^(bits - 10), set when the form starts printing.
    double AdcPerMv = 100.0;

    // The value of parameter 0-7 of ST quantum `quantIndex`; 0 for any other parameter.
    double ParamValue(std::int32_t quantIndex, int param) const;
    // The mean RR of ST quantum `quantIndex` in ms over its averaged beats (QuantMeanRR).
    std::int32_t QuantRR(std::int32_t quantIndex) const;

protected:
    double UnitsPerMv() const override { return AdcPerMv; }
    void PrepareRun() override;
};

// "Корреляция и регрессия характеристик интервалов QT" over the study's QT quanta; slopes with
// two decimals.
class TQtCorrReport : public TCorrReport
{
public:
    explicit TQtCorrReport(const TReportEnvironment& environment);

    // The value of parameter 0-11 of a QT quantum of the study; 0 for any other parameter.
    std::int32_t ParamValue(const QTQuant& quant, int param) const;
};
