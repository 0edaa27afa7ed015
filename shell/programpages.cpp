#include "shell/programpages.h"

#include "pages/complexes/compframe.h"
#include "pages/conclusion/conclframe.h"
#include "pages/ecg/ecgframe.h"
#include "pages/episodes/episframe.h"
#include "pages/hrv/varframe.h"
#include "pages/navigator/navframe.h"
#include "pages/qt/qtframe.h"
#include "pages/st/stframe.h"
#include "pages/trends/trendframe.h"
#include "pages/violations/vioframe.h"

TAppMainWnd::TPageFactory ProgramPageFactory()
{
    return [](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
        switch (page) {
        case TAppMainWnd::NavPage:
            return new TNavFrame(context, parent);
        case TAppMainWnd::CompPage:
            return new TCompFrame(context, parent);
        case TAppMainWnd::EpisPage:
            return new TEpisFrame(context, parent);
        case TAppMainWnd::VioPage:
            return new TVioFrame(context, parent);
        case TAppMainWnd::VarPage:
            return new TVarFrame(context, parent);
        case TAppMainWnd::StPage:
            return new TStFrame(context, parent);
        case TAppMainWnd::QtPage:
            return new TQtFrame(context, parent);
        case TAppMainWnd::TrendPage:
            return new TTrendFrame(context, parent);
        case TAppMainWnd::NotePage:
            return new TNoteFrame(context, parent);
        case TAppMainWnd::EcgPage: {
            auto* ecg = new TEcgFrame(context, parent);
            ecg->UseScaleWindow();
            ecg->UseCompareWindow();
            ecg->UseProgramWindows();
            return ecg;
        }
        default:
            return nullptr;
        }
    };
}
