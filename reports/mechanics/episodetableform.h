#pragma once

#include <array>
#include <vector>
#include <span>
#include <string>

#include <QStringList>

#include "reports/mechanics/episodetablemodel.h"
#include "reports/mechanics/pagebands.h"
#include "reports/mechanics/headedform.h"

// The page family of the ST and QT episode tables: a title over a table header on every page,
// one row a line, 42 rows a page each closed by a line, and after the last row a statistics block,
// on the same page when it fits below, else on a page of its own headed by the title followed by
// " (Итоговые сведения)" without the table header. The form puts its heading back right after that
// page, so that a later pass finds it as designed. A form gives its rows, fills a row and fills
// and measures its block.
class TEpisodeTableForm : public THeadedForm
{
public:
    static constexpr int RowsPerPage = 42;

    // The columns' widths and titles, in millimetres from 2.91 mm in.
    TEpisodeTableForm(const TReportEnvironment& environment, const QString& title, std::span<const double> columnsMm,
        const QStringList& columnTitles);

    gui::ReportBand* DownBand = nullptr;
    gui::ReportBand* StatBand = nullptr;
    gui::ReportLabel* WhatLabel = nullptr;
    gui::ReportShape* TitleShape = nullptr;
    gui::ReportShape* FillShape = nullptr;
    gui::ReportShape* BevelShape = nullptr;
    gui::ReportShape* BevelSummary = nullptr;

    int PrintedRows = 0;

    void PreparePass() override;
    void DataBandBeforePrint();
    void DownBandBeforePrint();
    void StatBandBeforePrint();
    void StatBandAfterPrint();

protected:
    // Builds the rows of the study of this pass; returns their count.
    virtual int BuildRows(const TResearch& study) = 0;
    // Fills the row cells of row `row` (0-based).
    virtual void FillRow(int row) = 0;
    // Fills the statistics block and places its rows; returns the height they take (native units,
    // from the block's top).
    virtual double FillStatistics() = 0;

    const TTableRow& Row() const { return m_row; }

    // A title and a value of the block at `top`: the title from `left`, the value right-aligned
    // ending at `valueRight` or, when `valueLeft` is not negative, left-aligned from there.
    struct TStatLine
    {
        gui::ReportLabel* Title = nullptr;
        gui::ReportLabel* Value = nullptr;
        void Place(double top, bool shown);
        // Shows the texts of `row` at `top`.
        void Show(const TEpisodeStatRow& row, double top);
    };
    // Shows `rows` in `lines`, one a row from `top` down, and hides the lines left over; answers
    // the top under the last row shown.
    static double PlaceStatRows(std::span<TStatLine> lines, std::span<const TEpisodeStatRow> rows, double top);
    TStatLine AddStatLine(double left, double valueRight, double valueLeft = -1);
    gui::ReportLabel& AddStatTitle(double left, double top, bool underline);
    // The block of the analysis's two thresholds at `left`: its title underlined at the block's
    // top, then the two lines in rows 1 and 2 with their values ending at `valueRight`.
    void AddThresholds(
        double left, double valueRight, const QString& title, const QString& first, const QString& second);
    // Shows the values of the two thresholds.
    void ShowThresholds(const std::string& first, const std::string& second);
    // The bottom of the thresholds block (native units, from the block's top).
    double ThresholdsBottom() const { return m_thresholds[1]->Top + StatRowHeight; }
    // Sets the cells of the current row from the second on (after the row number) to `texts`.
    void FillCells(std::span<const std::string* const> texts);
    static constexpr double StatRowHeight = 50; // 5 mm

private:
    void RestoreHeading();

    TTableRow m_row;
    std::array<gui::ReportLabel*, 2> m_thresholds {};
    QString m_savedCaption;
    double m_savedHeight = -1;
};

// An episode table form over its own model, which builds the rows of the study; the form names the
// texts of a row that its cells print.
template <class TModel> class TEpisodeModelForm : public TEpisodeTableForm
{
public:
    using TEpisodeTableForm::TEpisodeTableForm;

    const TModel& Model() const { return m_model; }

protected:
    using TRow = typename TModel::TRow;

    // The texts of the cells of `row` after the row number.
    virtual std::vector<const std::string*> Cells(const TRow& row) const = 0;

    int BuildRows(const TResearch& study) override
    {
        m_model.Build(study);
        return static_cast<int>(m_model.Rows().size());
    }
    void FillRow(int row) override
    {
        const auto& rows = m_model.Rows();
        if (row >= 0 && row < static_cast<int>(rows.size()))
            FillCells(Cells(rows[static_cast<std::size_t>(row)]));
    }

    TModel m_model;
};
