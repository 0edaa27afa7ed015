#pragma once

#include <cstdint>

#include "dialogs/common/detailsgrid.h"
#include "dialogs/recorder/screeningmodel.h"

// The modal window "Скрининг-диагностика": the seventeen figures of a recorder's screening record
// on the rows' colours. The opener sets the record and the recording's rate and ADC bit count
// (the open study's for its ".scr"; the recorder's set-up rate and ADC for a record just
// received), shows the window and keeps the record alive meanwhile. Without a record the value
// column stays empty. "Закрыть" closes it with 2.
class TScreeningWnd : public TDetailsWnd
{
public:
    explicit TScreeningWnd(QWidget* parent = nullptr); // over the program's settings and colours
    TScreeningWnd(TAppSettings& settings, QWidget* parent = nullptr);

    const TdvxScreening* Screening = nullptr; // not owned
    std::int32_t SampleRate = 0; // of the durations; 0 counts as 250
    std::int32_t AdcBits = 10; // of the ST values

protected:
    void showEvent(QShowEvent* event) override;
};
