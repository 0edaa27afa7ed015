/*
 * Decides from a form's need and a study whether the form belongs in the report, and builds it
 * through its descriptor.
 */
#include "reports/engine/reportforms.h"

#include "reports/engine/rootreport.h"
#include "study/research/research.h"

bool ReportFormShown(const TReportFormDesc& form, const TResearch* study)
{
    switch (form.Need) {
    case TReportFormNeed::BySwitch:
        return true;
    case TReportFormNeed::EcgStudy:
        // A study with both ECG and blood pressure still passes.
        return study != nullptr && (study->Kind & ~StudyKindBp & StudyKindEcg) != 0;
    case TReportFormNeed::WithItems:
        return study != nullptr && form.HasItems != nullptr && form.HasItems(*study->Report);
    }
    return false;
}

std::unique_ptr<TRootReport> CreateReportForm(const TReportFormDesc& form, const TReportEnvironment& environment)
{
    return form.Create(environment);
}
