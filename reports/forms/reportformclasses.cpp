// The classes of the report forms, which only the form table's factories name: the engine itself
// knows the forms by their descriptors alone.
#include "reports/engine/reportforms.h"

#include "reports/forms/ecg/ecgreport.h"
#include "reports/forms/hrv/legacyreport.h"
#include "reports/forms/hrv/rhythmreport.h"
#include "reports/forms/hrv/spectrreport.h"
#include "reports/forms/hrv/vkrmreport.h"
#include "reports/forms/hrv/vrsrrsreport.h"
#include "reports/forms/main/mainreport.h"
#include "reports/forms/qt/qtepisreport.h"
#include "reports/forms/qt/qtquantreport.h"
#include "reports/forms/qt/qttrendreport.h"
#include "reports/forms/rhythm/brstatreport.h"
#include "reports/forms/rhythm/episreport.h"
#include "reports/forms/rhythm/tablereport.h"
#include "reports/forms/rhythm/trendreport.h"
#include "reports/forms/st/ishemreport.h"
#include "reports/forms/st/quantreport.h"
#include "reports/forms/st/streport.h"
#include "reports/forms/stqt/corrreport.h"
#include "reports/forms/trends/sumreport.h"
#include "foundation/appsettings.h"
#include "reports/engine/rootreport.h"

// The template body is visible only in this source file. Other files can call it just for the
// forms instantiated at the end, and get a TRootReport pointer without including any concrete
// form's header.
template <class Form> std::unique_ptr<TRootReport> CreateReportOf(const TReportEnvironment& environment)
{
    // make_unique calls the constructor directly, so explicit constructors such as that of
    // TQtEpisReport are accepted. The resulting pointer converts to one of the base class on
    // return and hands ownership to the caller.
    return std::make_unique<Form>(environment);
}

// Passes the first-page setting to the main report, taking it from the form's own settings. It can
// be called with any form.
void ComposeMainReport(TRootReport& form)
{
    // The cast gives null for a form that is not a TMainReport, and the call then changes nothing.
    if (auto* main = dynamic_cast<TMainReport*>(&form))
        main->DisableFirstPageInReport = form.Settings().DisableFirstPageInReport;
}

// Each line makes the compiler emit the factory for one form. A new form needs its header included
// above and a line here; without the line, a factory table in another source file that names it
// compiles but fails to link. The form must derive from TRootReport and be constructible from a
// TReportEnvironment alone.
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
