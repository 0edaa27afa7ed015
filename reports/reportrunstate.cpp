#include "reports/reportrunstate.h"

TReportRunState ReportRun;
