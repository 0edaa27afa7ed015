#pragma once

#include <array>

#include <QDialog>

#include "dialogs/analysis/analparammodel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class TBevelBox;
class TFontDefence;
class TJustCombo;
class TResearch;
class TTextGridView;

// The modal dialog "Автоматический анализ ЭКГ" that sets up a full analysis run. The caller fills
// Model's public fields, shows the dialog, and after result 1 (Ok) reads them back (Model.Choice()
// for the run). The dialog reads the study only for its lead count, pacing type, screening flag
// and the selection's start time; it changes nothing in the study.
class TAnalParamWnd : public QDialog
{
public:
    TAnalParamWnd(const TResearch& study, QWidget* parent = nullptr);
    ~TAnalParamWnd() override;

    TAnalParamModel Model;

    // FormShow: lays the controls out from the model (also run by showEvent).
    void FormShow();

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
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    // Places every control: the designed geometry, widened where the form's font needs it.
    void layOut();
    void ButtonOkClick();

    const TResearch& m_study;
    TFontDefence* m_fontDefence = nullptr;
    bool m_syncing = false;
    bool m_shown = false;
    int m_clientWidth = 409;
};
