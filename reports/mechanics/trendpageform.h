#pragma once

#include <string>

#include "reports/mechanics/trendpages.h"
#include "study/signal/timebase.h"
#include "reports/mechanics/headedform.h"

class TTrendDesc;

namespace gui {
class ReportImage;
} // namespace gui

// What one trend line of a page prints: its series, the labels' scale and the two captions.
struct TTrendPageLine
{
    const TTrendDesc* Series = nullptr;
    double LabelDivisor = 100.0; // TTrendPrint::LabelDivisor
    int LabelStep = 0; // TTrendPrint::LabelStep
    std::string Left;
    std::string Right;
};

// The page family of the trend report forms: a heading with the form's title and the averaging,
// one trend picture a line, seven a page, and the hour scale under the lines the form's model
// marks. The model says which trends print and fills them; the pictures are TTrendPrint's.
class TTrendPageForm : public THeadedForm
{
public:
    TTrendPageForm(const TReportEnvironment& environment, const QString& title);

    gui::ReportBand* ScaleBand = nullptr;
    gui::ReportLabel* MeanLabel = nullptr;
    gui::ReportImage* TrendImage = nullptr;
    gui::ReportImage* ScaleImage = nullptr;

    void PreparePass() override;
    void TitleBandBeforePrint();
    void DataBandBeforePrint();
    void ScaleBandBeforePrint();

protected:
    // Builds the form's model for the study of this pass; every pass fills every line anew, since
    // the study may have changed between passes.
    virtual void BuildModel(const TResearch& study) = 0;
    virtual const TTrendPageAveraging& Averaging() const = 0;
    // Not const: the lines count what has printed since the last scale.
    virtual TTrendPageLines& Lines() = 0;
    virtual TTrendPageLine Line(int trend) const = 0;

private:
    TTimeBase m_time; // of the pictures, for the pass
};

// A trend page form over its own model, which gives the averaging and the lines that print; the
// form builds the model for its study and says what each line prints.
template <class TModel> class TTrendModelForm : public TTrendPageForm
{
public:
    using TTrendPageForm::TTrendPageForm;

    const TModel& Model() const { return m_model; }

protected:
    const TTrendPageAveraging& Averaging() const override { return m_model.Averaging(); }
    TTrendPageLines& Lines() override { return m_model.Lines(); }

    TModel m_model;
};
