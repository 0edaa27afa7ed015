#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "reports/engine/rootreport.h"
#include "reports/forms/ecg/ecgfrgmlayout.h"

// "Фрагмент ЭКГ": the ECG around one position on a page of its own, printed from the fragment
// dialog outside the report set: the expanded (disclosure) view filling the page above the
// standard strip, which stands above the comment at the bottom. The pictures are TEcgPrint's.
class TFrgmReport : public TRootReport
{
public:
    explicit TFrgmReport(const TReportEnvironment& environment);

    std::int32_t Position = 0;
    int StdAmplitude = 10;
    int StdSpeed = 250;
    std::array<bool, 4> Shown { true, true, true, true }; // leads 1-3, then the pacemaker channel
    int DiscAmplitude = 10;
    int DiscSpeed = 250;
    int DiscLead = 0; // the expanded view's channel; -1: none
    QString Comment;

    gui::ReportBand* WorkSpace = nullptr;
    TFragmentParts Parts;

    void PreparePass() override;
    void PagesLabelPrint(QString& text);
    void WorkSpaceBeforePrint();

    int ChannelCount() const;
};
