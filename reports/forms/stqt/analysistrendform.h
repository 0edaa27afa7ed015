#pragma once

#include "reports/forms/stqt/analysistrendmodel.h"
#include "reports/mechanics/trendpageform.h"

// The ST and QT trend reports: a trend page form over its analysis trend model (a
// TAnalysisTrendModel), which gives each line its captions and label scale; the form builds the
// model for its study.
template <class TModel> class TAnalysisTrendForm : public TTrendModelForm<TModel>
{
public:
    using TTrendModelForm<TModel>::TTrendModelForm;

protected:
    TTrendPageLine Line(int trend) const override
    {
        const TAnalysisTrendModel& model = this->m_model;
        return { &model.Series(trend), model.LabelDivisor(), model.LabelStep(trend), model.LeftCaption(trend),
            model.RightCaption(trend) };
    }
};
