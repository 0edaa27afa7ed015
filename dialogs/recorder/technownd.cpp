/*
 * Shows technical details in a two-column grid, taken from a recorder or from a study. The
 * constructor sets the titles; the source is chosen at each show, so the device pointers can be
 * assigned after construction and must stay valid while the window may be shown.
 */
#include "dialogs/recorder/technownd.h"

#include "dialogs/common/detailsgrid.h"
#include "foundation/appsettings.h"
#include "study/research/research.h"

namespace {

QStringList Texts(const TTechnoTexts& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

TTechnoWnd::TTechnoWnd(TAppSettings& settings, const TResearch* study, QWidget* parent)
    : TDetailsWnd(
        settings, QStringLiteral("TechnoWnd"), QStringLiteral("Технические подробности"), QSize(420, 190), parent)
    , m_study(study)
{
    makeDetailsFrame(QStringLiteral("Технические подробности об исследовании"), QRect(8, 8, 405, 142), kTechnoRows, 15,
        QRect(9, 17, 386, 115), QRect(172, 158, 75, 22));
    Grid->SetColumn0Width(220, 0);
    Grid->SetTitles(Texts(TechnoTitles()));
    restorePlacement();
}

void TTechnoWnd::showEvent(QShowEvent* event)
{
    // One recorder record alone is not enough, because the device texts draw on both; the window
    // then falls back to the study.
    if (DeviceInfo != nullptr && DesktopInfo != nullptr)
        ShowDeviceDetails();
    else
        ShowStudyDetails();
    TFixedDialog::showEvent(event);
}

void TTechnoWnd::ShowDeviceDetails()
{
    Grid->SetValues(Texts(DeviceDetailsTexts(*DeviceInfo, *DesktopInfo)));
}

void TTechnoWnd::ShowStudyDetails()
{
    // Without a study a default TTechnoStudy is formatted: its Kind and channel counts are 0, so
    // the first six rows show dashes.
    Grid->SetValues(Texts(StudyDetailsTexts(m_study != nullptr ? TechnoStudyOf(*m_study) : TTechnoStudy {})));
}
