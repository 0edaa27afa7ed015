#pragma once

#include "dialogs/common/detailsgrid.h"
#include "dialogs/recorder/technomodel.h"

class TResearch;

// The modal window "Технические подробности": seven facts of a recording. With both recorder
// records set it shows the recorder's device information and set-up; otherwise the study it was
// given (the program's open study by default). "Закрыть" closes it with 2.
class TTechnoWnd : public TDetailsWnd
{
public:
    TTechnoWnd(TAppSettings& settings, const TResearch* study, QWidget* parent = nullptr);

    const TdvxDeviceInfo* DeviceInfo = nullptr; // not owned
    const TdvxDesktopInfo* DesktopInfo = nullptr; // not owned

    void ShowDeviceDetails();
    void ShowStudyDetails();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TResearch* m_study;
};
