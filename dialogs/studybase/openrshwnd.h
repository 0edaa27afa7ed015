#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/studybase/openrshmodel.h"
#include "dialogs/studybase/studylistwnd.h"

class QLabel;

// The study browser of the data folder, one instance for the program's run: the studies whose
// header holds ECG data, one row each, with a quick search by surname, five sort keys and their
// reversal, four view styles, a menu of recent data folders and the "i" tooltip of a study's
// recorder and doctors. The folder is scanned again at every showing.
//
// Open mode: one row is chosen; the window closes with 1 and FileName holds the study's ".rsh".
// Delete mode: the selected studies lose all their files (to the desktop trash) after a question;
// OnDeleteCurrent, when set, is called once before any file goes when the open study (CurrentFile)
// is among them, and ClaimStudy, when set, takes each study's lock first; the window stays open
// until "Закрыть" (result 2).
class TOpenRshWnd : public TStudyListWnd
{
public:
    explicit TOpenRshWnd(QWidget* parent = nullptr); // over the program's settings
    TOpenRshWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);
    ~TOpenRshWnd() override;

    std::string FileName; // open mode: preselected, then the chosen study's ".rsh"
    std::string CurrentFile; // delete mode: the open study's path, without extension
    bool DeleteMode = false;
    std::function<void(TOpenRshWnd* sender)> OnDeleteCurrent;
    // Delete mode: takes a study's lock before its files go (DeleteStudies); a study it refuses
    // keeps its files and its row. Unset, nothing is claimed.
    TStudyClaim ClaimStudy;

    // Seams, the program's unless a test puts its own: a study file's way out (the desktop trash)
    // and whether the health-service library is loaded.
    std::function<bool(const std::string& file)> RemoveFile;
    std::function<bool()> EmiasLoaded;

    // The rows in list order.
    const std::vector<TStudyRow>& Rows() const { return m_rows; }
    void SelectRow(int row);

    void ScanStudies();
    void SetSortKey(int key);
    void MenuOrderClick();
    void ComboSearchChange();
    void ButtonOpenClick();

    QLabel* CountTitle = nullptr;
    QLabel* CountLabel = nullptr;
    QLabel* ScanLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::string dataFolder() const override;
    void rescan() override;
    void viewStyleShown() override;

private:
    void openStudy();
    void deleteStudies();
    void sortRows();
    void refreshSortChecks();
    void updateStatus();
    void layoutStatus();
    void updateHint(const QPoint& at);

    std::vector<TStudyRow> m_rows;
    int m_hintRow = -1;
};
