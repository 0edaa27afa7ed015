#pragma once

#include <cstdint>

#include <QString>

#include "reports/engine/rootreport.h"

namespace gui {
class ReportImage;
class ReportMemo;
} // namespace gui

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
    bool ShowLead1 = true;
    bool ShowLead2 = true;
    bool ShowLead3 = true;
    bool ShowPacer = true;
    int DiscAmplitude = 10;
    int DiscSpeed = 250;
    int DiscLead = 0; // the expanded view's channel; -1: none
    QString Comment;

    gui::ReportBand* WorkSpace = nullptr;
    gui::ReportImage* DiscImage = nullptr;
    gui::ReportImage* EcgImage = nullptr;
    gui::ReportMemo* NoteMemo = nullptr;

    void PreparePass() override;
    void PagesLabelPrint(QString& text);
    void WorkSpaceBeforePrint();

    int ChannelCount() const;
};
