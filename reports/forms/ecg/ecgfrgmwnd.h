#pragma once

#include <array>
#include <memory>

#include "widgets/kit/fixeddialog.h"
#include "reports/forms/ecg/ecgfrgmmodel.h"
#include "reports/engine/previewcontext.h"
#include "reports/engine/report.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TBevelBox;

namespace gui {
class CompositeReport;
class PrinterSeam;
} // namespace gui

// "Печать фрагмента ЭКГ" / "Фрагмент ЭКГ": the settings of an ECG fragment around a position, to
// print at once (one page, or the selected section on many pages) or to add to the report. A thin
// form over TEcgFrgmModel: the caller sets the fields (TEcgFrgmSettings) and enables the channel
// rows the study has, shows it modally and reads the fields after a result of 1. The printouts
// are TFrgmReport and TMultiEcgReport, printed and previewed outside the report set.
class TEcgFrgmWnd : public TFixedDialog, public TEcgFrgmSettings
{
public:
    TEcgFrgmWnd(TAppSettings& settings, const TReportEnvironment& environment, gui::PrinterSeam& printers,
        TReportMessages messages, QWidget* parent = nullptr);
    ~TEcgFrgmWnd() override;

    TEcgFrgmModel Model;
    // The previews' settings, file dialogs and modal show (tests drive the window there).
    TPreviewContext PreviewContext;
    // The printout being printed or previewed (owned during the click) and the preview's composite.
    std::unique_ptr<TRootReport> Report;
    gui::CompositeReport* Composite = nullptr;

    QListWidget* LeadsCheck = nullptr;
    QComboBox* FormatBox = nullptr;
    QCheckBox* CheckSelected = nullptr;
    QPushButton* ButtonPrint = nullptr;
    QPushButton* ButtonPreview = nullptr;

    void FormShow() override;
    void LeadsCheckClickCheck(int row);
    void LeadsCheckClick(int row);
    void FormatBoxClick();
    void CheckSelectedClick();
    void ButtonOkClick() override;
    void ButtonPrintClick();
    void ButtonPreviewClick();
    void ReadControls();
    // The page-count question: true means stop.
    bool ConfirmPages(int pages);

    // Whether the selection is one interval of at least one sample (multipage printing).
    bool OneIntervalSelected() const;

private:
    // Builds Report from the fields read: the multipage printout with the box on, else one page.
    void BuildReport();
    bool Multipage() const;
    // The controls from the model, their handlers detached.
    void MirrorModel();
    void FillCombo(QComboBox* combo, bool expanded, bool amplitude);
    // Frees the printout and finishes the progress window.
    void EndPrintout();

    // A view's scale box: its frame and its lists of amplitudes and speeds, children named
    // <Up|Dn><Ampl|Speed>Combo.
    struct TScaleBox
    {
        TBevelBox* Bevel = nullptr;
        QComboBox* Ampl = nullptr;
        QComboBox* Speed = nullptr;
    };

    TReportEnvironment m_environment;
    gui::PrinterSeam& m_printers;
    TReportMessages m_messages;
    TBevelBox* m_bevel = nullptr; // the frame of all but the buttons
    std::array<TScaleBox, 2> m_scales {}; // the expanded view's, then the standard view's
    QLabel* m_commentLabel = nullptr;
    QPlainTextEdit* m_comment = nullptr; // a child named MemoComment
    bool m_mirroring = false;
};
