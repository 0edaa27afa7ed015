#pragma once

#include <vector>

#include "core/datetime.h"
#include "widgets/kit/fixeddialog.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TDateTimeEdit;

// "Обнаружено несколько фрагментов SpO2": the pulse oximeter's recording segments, of which the
// physician ticks those that belong to the study being received, and the start time of the first
// ticked one, which may be corrected when the oximeter's clock was wrong. The caller adds the
// segments and the study's period before showing it, and after a result of 1 reads the ticks,
// GetSegmentStart and SegmentTimeEdited.
class TOxiPickerWnd : public TFixedDialog
{
public:
    TOxiPickerWnd(TAppSettings& settings, QWidget* parent = nullptr);

    TDateTime StudyPeriodStart = 0; // "now" until SetStudyPeriod
    bool SegmentTimeEdited = false; // EditSegTime changed by the physician since it was last filled

    QLabel* Image = nullptr;
    QLabel* LabelNote = nullptr;
    QLabel* LabelRshTime = nullptr;
    QTreeWidget* ListView = nullptr;
    TDateTimeEdit* EditSegTime = nullptr;

    void AddSegment(const SYSTEMTIME& start, int lengthSeconds, bool ticked);
    void SetStudyPeriod(const SYSTEMTIME& start, int seconds);
    bool IsSegmentChecked(int index) const;
    void GetSegmentStart(SYSTEMTIME& start) const;
    // EditSegTime from the first ticked row in row order (the study start when none), "Оk" only
    // while a row is ticked; clears SegmentTimeEdited.
    void UpdateSegmentTime();

    // The icon and note by the ticks; run when the window is shown.
    void FormShow() override;
    bool WarningShown() const { return m_warning; }

private:
    void itemChanged(QTreeWidgetItem* item, int column);

    std::vector<TDateTime> m_starts; // per row; 0 for a start that was no valid date
    std::vector<bool> m_ticks; // the ticks last seen, so that only tick changes count
    bool m_warning = false;
    bool m_filling = false;
};
