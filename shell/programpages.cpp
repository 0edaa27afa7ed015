#include "shell/programpages.h"

#include "pages/compframe.h"
#include "pages/conclframe.h"
#include "pages/ecgframe.h"
#include "pages/episframe.h"
#include "pages/navframe.h"
#include "pages/trends/trendframe.h"
#include "pages/vioframe.h"
#include "study/research/research.h"

std::function<TRootFrame*(TAppMainWnd::TPage page, QWidget* parent)> ProgramPageFactory(TResearch& research)
{
    return [&research](TAppMainWnd::TPage page, QWidget* parent) -> TRootFrame* {
        switch (page) {
        case TAppMainWnd::NavPage:
            return new TNavFrame(research, parent);
        case TAppMainWnd::CompPage:
            return new TCompFrame(research, parent);
        case TAppMainWnd::EpisPage:
            return new TEpisFrame(research, parent);
        case TAppMainWnd::VioPage:
            return new TVioFrame(research, parent);
        case TAppMainWnd::TrendPage:
            return new TTrendFrame(research, parent);
        case TAppMainWnd::NotePage:
            return new TNoteFrame(research, parent);
        case TAppMainWnd::EcgPage: {
            auto* ecg = new TEcgFrame(research, parent);
            ecg->UseScaleWindow();
            ecg->UseCompareWindow();
            return ecg;
        }
        default:
            return nullptr;
        }
    };
}
