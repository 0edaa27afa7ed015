/*
 * Reads the screening file that accompanies a study and shows its contents modally, or reports an
 * error and returns when the read fails.
 */
#include "dialogs/recorder/screeningshow.h"

#include <QGuiApplication>
#include <QScreen>

#include "widgets/kit/messagewnd.h"
#include "dialogs/recorder/screeningwnd.h"
#include "formats/tdvxscreening.h"
#include "study/import/screening.h"
#include "study/research/research.h"
#include "study/research/studynames.h"

void ShowStudyScreening(const TResearch& study, QWidget* owner, const std::function<int(QDialog& dialog)>& execModal)
{
    TdvxScreening screening {};
    if (!ReadScreeningHeader(FindStudyCompanion(study.FileName, ".scr"), screening)) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        ShowMessageWnd(QStringLiteral("Не найден файл с результатами скрининг-диагностики"), QStringLiteral("Ошибка"),
            1, screen != nullptr ? screen->geometry().height() / 2 : -1);
        return;
    }
    TScreeningWnd wnd(owner);
    // The window gets only a pointer to the local record, and both end with this function, so
    // execModal must not return before the window has closed.
    wnd.Screening = &screening;
    wnd.SampleRate = study.Signal->GetSourceSampleRate();
    wnd.AdcBits = study.Signal->AdcBits;
    if (execModal)
        execModal(wnd);
    else
        wnd.exec();
}
