#include "shell/progressbinding.h"

#include <QString>

#include "dialogs/progresswnd.h"

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

TProgressView ProgressViewOf(TProgressWnd* window)
{
    TProgressView view;
    if (window == nullptr)
        return view;
    view.IsVisible = [window] { return window->isVisible(); };
    view.SetCaption = [window](const std::string& caption) { window->setWindowTitle(Text(caption)); };
    view.Setup = [window](std::uint8_t mode, std::int8_t animation) { window->Setup(mode, animation); };
    view.BeginStep = [window](const std::string& text, std::int32_t share, std::int32_t divisor) {
        window->BeginStep(Text(text), share, divisor);
    };
    view.SetStepProgress = [window](std::int32_t value) { window->SetStepProgress(value); };
    view.Cancelled = [window] { return window->Cancelled(); };
    return view;
}

TAnalysisProgress AnalysisProgressOf(TProgressWnd* window)
{
    TAnalysisProgress progress;
    if (window == nullptr)
        return progress;
    const TProgressView view = ProgressViewOf(window);
    progress.SetCaption = view.SetCaption;
    progress.Setup = view.Setup;
    progress.BeginStep = view.BeginStep;
    progress.SetStepProgress = view.SetStepProgress;
    progress.Cancelled = view.Cancelled;
    progress.Visible = view.IsVisible;
    progress.Finish = [window] { window->Finish(); };
    return progress;
}
