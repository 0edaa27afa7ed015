#pragma once

#include <string>
#include <vector>

#include "study/signal/timebase.h"
#include "reports/mechanics/headedform.h"

class TQuantPaper;
struct TQuantPair;

namespace gui {
class ReportImage;
class ReportShape;
} // namespace gui

// The page family the ST and QT quantum reports share: a heading with the scale of the pictures
// over every page, three picked quanta a page (a picture at the left, a table of values with the
// note at the right), and a closing band from the last one down to the footer. A derived form
// builds its table and fills one quantum a band.
class TQuantSampleReport : public THeadedForm
{
public:
    static constexpr int PerPage = 3;

    TQuantSampleReport(const TReportEnvironment& environment, const QString& title);

    gui::ReportLabel* ScaleLabel = nullptr;
    gui::ReportImage* Image = nullptr;
    gui::ReportShape* TableShape = nullptr;
    gui::ReportLabel* NoteLabel = nullptr;
    gui::ReportBand* DownBand = nullptr;

    void PreparePass() override;
    void TitleBandBeforePrint();
    void DataBandBeforePrint();
    void DownBandBeforePrint(bool& print);

protected:
    // The amplitude (mm/mV) and speed (0.1 mm/s) the pictures and the caption use.
    int Amplitude() const;
    virtual int Speed() const = 0;
    // The form's quantum pairs in `study`.
    virtual const std::vector<TQuantPair>& Pairs(const TResearch& study) const = 0;
    // Fills the band of `pair`: its table and its picture (WidthMm, HeightMm of Image).
    virtual void FillItem(const TResearch& study, const TQuantPair& pair) = 0;

    // Table pieces in millimetres from the band's left and the table's top.
    gui::ReportLabel& AddCell(
        double left, double top, double width, const QString& text = {}, Qt::Alignment alignment = Qt::AlignHCenter);
    gui::ReportShape& AddFill(double top, double height);
    void AddColumnLine(double x, double top, double bottom);
    void AddRowLine(double top);
    // The note under the table from `top` (mm) down to the band's end.
    void AddNote(double top);
    void SetNote(const std::string& note);
    // The picture's common settings at this pass.
    void SetUpPicture(TQuantPaper& picture) const;

    static constexpr double TableLeft = 95.25; // mm
    static constexpr double TableWidth = 91.81;
    static constexpr double HeaderHeight = 6.61;
    static constexpr double RowHeight = 5.03;
    static double RowTop(int row) { return HeaderHeight + RowHeight * row; }

private:
    TTimeBase m_time;
};
