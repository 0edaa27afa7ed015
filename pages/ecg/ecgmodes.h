#pragma once

#include <memory>

#include <QObject>

#include "pages/ecg/ecgscales.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class TCollapsePanel;
class TEcgFrame;
struct TAppSettings;

// The "Отображение" panel of the ECG page: which leads the strip and the correction view show and
// which is active, the disclosure view, and the amplitude and speed combos over TEcgScales. The
// panel passes the user's choices to the page's painters as they are made and once more on each
// Update of the page. Owned by the page; user-interface thread only.
class TEcgModes : public QObject
{
public:
    // Builds the panel's controls on `panel`, which the page lays out.
    TEcgModes(TEcgFrame& page, TAppSettings& settings, TCollapsePanel* panel);
    ~TEcgModes() override;

    // Fills the combos and selects 10 mm/mV and 25 mm/s, silently.
    void Initialize();
    // Enables the controls for a study with an ECG; without one every lead is checked again and
    // the controls are disabled.
    void Enable(bool ecg);
    // Passes the checks, the disclosure, the active lead and both scales to the strip.
    void ApplyToStrip();
    // Enables and checks the lead items the study has; selects the first when enabled.
    void ResetLeadChecks();
    int LowerAmplitude(int value) const;
    int LowerSpeed(int value) const;
    void FillAmplitudeCombo();
    void FillSpeedCombo();
    // Which of the four lead items (three leads and the pacemaker channel) are shown: checked and
    // enabled.
    bool LeadShown(int item) const;
    // The control widths after the panel's width changed.
    void Resized();

    // The scale dialog that "Другая..." opens; not owned; null: the item only re-selects.
    void SetScaleDialog(IUserScaleDialog* dialog) { m_scales.Dialog = dialog; }
    // "Другая..." opens the program's scale window.
    void UseScaleWindow();

    TCollapsePanel* ModesPanel = nullptr;
    QListWidget* LeadsCheck = nullptr;
    QCheckBox* DisclCheck = nullptr;
    QComboBox* AmplCombo = nullptr;
    QComboBox* SpeedCombo = nullptr;

private:
    // The handlers of the panel's controls.
    void LeadsCheckClickCheck();
    void LeadsCheckClick();
    void DisclCheckClick();
    void AmplComboChange(bool byUser);
    void SpeedComboChange(bool byUser);
    void scaleComboChange(bool amplitude, bool byUser);
    void fillScaleCombo(bool amplitude);
    void passLeadChecks();

    TEcgFrame& m_page;
    TAppSettings& m_settings;
    TEcgScales m_scales;
    std::unique_ptr<IUserScaleDialog> m_scaleWindow;
    int m_leadTag = 0; // the lead item selected before
};
