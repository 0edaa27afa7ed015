#pragma once

#include "reports/forms/stqt/analysistrendmodel.h"
#include "reports/mechanics/trendpageform.h"

// The ST and QT trend reports: a trend page form over an analysis trend model, which gives each
// line its captions and label scale.
class TAnalysisTrendForm : public TTrendPageForm
{
public:
    using TTrendPageForm::TTrendPageForm;

protected:
    virtual TAnalysisTrendModel& TrendModel() = 0;
    virtual const TAnalysisTrendModel& TrendModel() const = 0;

    const TTrendPageAveraging& Averaging() const override { return TrendModel().Averaging(); }
    TTrendPageLines& Lines() override { return TrendModel().Lines(); }
    TTrendPageLine Line(int trend) const override
    {
        const TAnalysisTrendModel& model = TrendModel();
        return { &model.Series(trend), model.LabelDivisor(), model.LabelStep(trend), model.LeftCaption(trend),
            model.RightCaption(trend) };
    }
};
