#pragma once

#include <array>

#include "widgets/kit/fixeddialog.h"

#include "dialogs/analysis/analparammodel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QRadioButton;
class TBevelBox;
class TJustCombo;
class TResearch;
class TTextGridView;

// The modal dialog "Автоматический анализ ЭКГ" that sets up a full analysis run. The caller fills
// Model's public fields, shows the dialog, and after result 1 (Ok) reads them back (Model.Choice()
// for the run). The dialog reads the study only for its lead count, pacing type, screening flag
// and the selection's start time; it changes nothing in the study.
class TAnalParamWnd : public TFixedDialog
{
public:
    TAnalParamWnd(const TResearch& study, QWidget* parent = nullptr);
    ~TAnalParamWnd() override;

    TAnalParamModel Model;

    // FormShow: lays the controls out from the model (also run by showEvent).
    void FormShow() override;

    // Controls (public for tests and the caller's focus handling).
    TBevelBox* BevelLeads = nullptr;
    std::array<QCheckBox*, 3> CheckLead {};
    QFrame* ShapeLeads = nullptr;
    QLabel* LabelMain = nullptr;
    QComboBox* ComboMain = nullptr;
    TBevelBox* BevelArea = nullptr;
    QRadioButton* RadioAll = nullptr;
    QRadioButton* RadioFragment = nullptr;
    QCheckBox* CheckPartial = nullptr;
    QFrame* ShapeArea = nullptr;
    QLabel* LabelSelect = nullptr;
    QLabel* TitleBegin = nullptr;
    QLabel* TitleDelay = nullptr;
    QLabel* LabelBegin = nullptr;
    QLabel* LabelDelay = nullptr;
    TBevelBox* BevelAddon = nullptr;
    QLabel* LabelQuality = nullptr;
    TTextGridView* GridQuality = nullptr;
    std::array<TJustCombo*, 3> ComboLead {};
    QCheckBox* CheckPace = nullptr;
    TBevelBox* BevelWarn = nullptr;
    QLabel* ImageWarn = nullptr;
    QLabel* LabelWarn = nullptr;

    void ButtonOkClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    // Places every control: the designed geometry, widened where the form's font needs it.
    void layOut();

    const TResearch& m_study;
    bool m_syncing = false;
    bool m_shown = false;
    int m_clientWidth = 409;
};
