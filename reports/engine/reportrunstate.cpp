#include "reports/engine/reportrunstate.h"

TReportRunState ReportRun;
