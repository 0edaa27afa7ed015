#include "reports/reportforms.h"

#include "reports/brstatreport.h"
#include "reports/corrreport.h"
#include "reports/ecgreport.h"
#include "reports/episreport.h"
#include "reports/ishemreport.h"
#include "reports/legacyreport.h"
#include "foundation/appsettings.h"
#include "reports/mainreport.h"
#include "reports/sumreport.h"
#include "reports/qtquantreport.h"
#include "reports/quantreport.h"
#include "reports/rhythmreport.h"
#include "reports/spectrreport.h"
#include "reports/qtepisreport.h"
#include "reports/qttrendreport.h"
#include "reports/streport.h"
#include "reports/tablereport.h"
#include "reports/trendreport.h"
#include "reports/vrsrrsreport.h"
#include "reports/vkrmreport.h"
#include "reports/rootreport.h"
#include "study/research/research.h"

template <class Form> std::unique_ptr<TRootReport> CreateReportOf(const TReportEnvironment& environment)
{
    return std::make_unique<Form>(environment);
}

void ComposeMainReport(TRootReport& form)
{
    if (auto* main = dynamic_cast<TMainReport*>(&form))
        main->DisableFirstPageInReport = form.Settings().DisableFirstPageInReport;
}

// The template's body is in this source file, so other files can link only to the instances listed
// here. A new form class needs its own line, or taking the address of its creator fails at link
// time.
template std::unique_ptr<TRootReport> CreateReportOf<TMainReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TTableReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TTrendReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TEpisReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TBRStatReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TSumReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TEcgReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TRhythmReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TQuantReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TQtQuantReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TStReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TIshemReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TQtTrendReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TQtEpisReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TVrsRRsReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TStCorrReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TQtCorrReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TLegacyReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TVkrmReport>(const TReportEnvironment&);
template std::unique_ptr<TRootReport> CreateReportOf<TSpectrReport>(const TReportEnvironment&);

namespace {

// Until a form's own class exists its row prints one page headed by its page title.
class TStandInReport : public TRootReport
{
public:
    // Reads the row only while constructing and keeps no reference to it.
    TStandInReport(const TReportEnvironment& environment, const TReportFormDesc& form)
        : TRootReport(environment)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Detail, QStringLiteral("TitleBand"));
        band.Height = 100;
        auto& title = band.Add<gui::ReportLabel>();
        // The title is a plain byte string and is decoded as UTF-8, so the table has to hold it in
        // that encoding.
        title.Text = QString::fromUtf8(form.Title);
        title.Font.Bold = true;
        title.Font.Points = 14;
        title.Alignment = Qt::AlignHCenter;
        title.AlignToBand = true;
        title.Top = 30;
    }
};

} // namespace

// Answers only for the row's condition; whether the user has switched the form on is not looked at
// here.
bool ReportFormShown(const TReportFormDesc& form, const TResearch* study)
{
    switch (form.Need) {
    case TReportFormNeed::BySwitch:
        // Holds even with no study open.
        return true;
    case TReportFormNeed::EcgStudy:
        // Evaluated left to right: the blood-pressure bits are removed first, then an ECG bit must
        // remain. A bit that both masks share therefore does not count as ECG.
        return study != nullptr && (study->Kind & ~StudyKindBp & StudyKindEcg) != 0;
    case TReportFormNeed::WithItems:
        // A row of this kind without a HasItems function is never shown. The null tests come first
        // because the last one reads the study's report.
        return study != nullptr && form.HasItems != nullptr && form.HasItems(*study->Report);
    }
    // Reached only by a value outside the three cases, which hides the form.
    return false;
}

// The caller owns the result and always gets a form, never null for want of a creator.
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
