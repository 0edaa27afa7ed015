#pragma once

#include <array>
#include <functional>

#include "gui/report/compositereport.h"
#include "reports/forms/compare/comparetable.h"
#include "reports/engine/previewcontext.h"
#include "reports/engine/rootreport.h"

class QWidget;
struct TReportMessages;

namespace gui {
class PrinterSeam;
class ReportShape;
} // namespace gui

// The printout of the study comparison window's table: a column of index names and up to four
// value columns, heading rows between groups, rows alternating white and grey, a bottom border
// down to the footer. A thin form over TCompareTable and comparetable.h's rules.
class TCompareReport : public TRootReport
{
public:
    explicit TCompareReport(const TReportEnvironment& environment);

    const TCompareTable* SourceGrid = nullptr; // the window's table; not owned
    bool ComparesStudies = false; // saved studies compared, else periods of the open study

    gui::ReportBand* TitleBand = nullptr;
    gui::ReportBand* DataBand = nullptr;
    gui::ReportBand* DownBand = nullptr;
    gui::ReportLabel* WhatLabel = nullptr;
    gui::ReportShape* TitleShape = nullptr;
    gui::ReportLabel* TitleCol0 = nullptr;
    std::array<gui::ReportLabel*, 4> TitleCols {};
    std::array<gui::ReportShape*, 4> Separators {}; // QRShape1 .. QRShape4
    gui::ReportLabel* LabelCol0 = nullptr;
    std::array<gui::ReportLabel*, 4> LabelCols {};
    gui::ReportLabel* LabelHead = nullptr;

    void PreparePass() override;
    void TitleBandBeforePrint();
    void DataBandBeforePrint();
    void DataBandAfterPrint();
    void DownBandBeforePrint();
    void LayoutColumns(int columns);

private:
    gui::ReportShape* m_dataRow = nullptr;
};

// How the preview of a printout shows: under the hourglass (NoProgress) or with the progress
// window, and the question asked when the page total is above PageWarnLimit (0: none).
struct TPrintoutPreview
{
    bool NoProgress = true;
    int PageWarnLimit = 0;
    std::function<bool(int total)> OnPageCount;
};

// A printout of one form outside the study's report set, with a composite report of its own: the
// comparison table, the fragment printouts.
class TFormPrintout
{
public:
    explicit TFormPrintout(TRootReport& form);
    TFormPrintout(const TFormPrintout&) = delete;
    TFormPrintout& operator=(const TFormPrintout&) = delete;

    gui::CompositeReport Composite;

    // The composite's OnAddReports: not cancelled, and the one form.
    void AddReports(gui::CompositeReport& composite);
    // The preview of the printout in a modal window owned by `owner`: built under the hourglass
    // (or with progress), the report-structure button off (the printout is no part of the set).
    void Preview(gui::PrinterSeam& printers, const TReportMessages& messages, QWidget* owner = nullptr,
        const TPreviewContext& context = {}, const TPrintoutPreview& options = {});

private:
    TRootReport& m_form;
};

// Owns a comparison printout and a composite report of its own, outside the study's report set.
class TCompareReportPrinter : public TFormPrintout
{
public:
    explicit TCompareReportPrinter(const TReportEnvironment& environment);

    TCompareReport Form;
};
