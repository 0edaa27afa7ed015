#include "reports/engine/reportforms.h"

#include "reports/engine/rootreport.h"
#include "study/research/research.h"

namespace {

// Until a form's own class exists its row prints one page headed by its page title.
class TStandInReport : public TRootReport
{
public:
    TStandInReport(const TReportEnvironment& environment, const TReportFormDesc& form)
        : TRootReport(environment)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Detail, QStringLiteral("TitleBand"));
        band.Height = 100;
        auto& title = band.Add<gui::ReportLabel>();
        title.Text = QString::fromUtf8(form.Title);
        title.Font.Bold = true;
        title.Font.Points = 14;
        title.Alignment = Qt::AlignHCenter;
        title.AlignToBand = true;
        title.Top = 30;
    }
};

} // namespace

bool ReportFormShown(const TReportFormDesc& form, const TResearch* study)
{
    switch (form.Need) {
    case TReportFormNeed::BySwitch:
        return true;
    case TReportFormNeed::EcgStudy:
        return study != nullptr && (study->Kind & ~StudyKindBp & StudyKindEcg) != 0;
    case TReportFormNeed::WithItems:
        return study != nullptr && form.HasItems != nullptr && form.HasItems(*study->Report);
    }
    return false;
}

std::unique_ptr<TRootReport> CreateReportForm(const TReportFormDesc& form, const TReportEnvironment& environment)
{
    if (form.Create != nullptr)
        return form.Create(environment);
    return std::make_unique<TStandInReport>(environment, form);
}

bool IsStandInForm(const TRootReport& form)
{
    return dynamic_cast<const TStandInReport*>(&form) != nullptr;
}
