#pragma once

#include "foundation/fileprogress.h"
#include "study/analysis/analysisrun.h"

class TProgressWnd;

// The program's one progress window as the Qt-free long operations see it: the file operations'
// progress routine (TProgressView) and the analysis runs (TAnalysisProgress). Texts cross as
// UTF-8. The window must outlive the closures' use; a null window gives empty closures, which the
// operations skip.
TProgressView ProgressViewOf(TProgressWnd* window);
TAnalysisProgress AnalysisProgressOf(TProgressWnd* window);
