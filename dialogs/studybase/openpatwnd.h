#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/studybase/openpatmodel.h"
#include "dialogs/studybase/studylistwnd.h"
#include "widgets/pagepieces/pagecontext.h"

class TCompareWnd;
class TResearch;

namespace gui {
class PrinterSeam;
}

// "Все исследования пациента": the saved ECG studies of one patient in the data folder, chosen
// from the names found there (at first the open study's patient), to open one here or in a second
// copy of the program, or to compare several. The view, sort and data-folder controls are the
// study list's; the view style is read from the settings, never written, and the order starts by
// date every time.
class TOpenPatWnd : public TStudyListWnd
{
public:
    explicit TOpenPatWnd(const TPageContext& context, QWidget* parent = nullptr);
    ~TOpenPatWnd() override;

    std::string CurrentFile; // the open study's path without extension; empty: none
    QString PatientName;

    // Asks the main window to open a study (its ".rsh" path); empty: nothing is opened.
    std::function<void(const std::string& path)> OpenStudy;
    // Seams, the program's unless a test puts its own: the program started as a second copy, the
    // error box, the modal run of the comparison window, and the printers the comparison previews
    // with (null: the system's).
    std::function<std::string()> ProgramPath;
    std::function<void(const QString& text)> ShowError;
    std::function<void(TCompareWnd& wnd)> ExecCompareWnd;
    gui::PrinterSeam* Printers = nullptr;

    const std::vector<TPatientStudyRow>& Rows() const { return m_rows; }
    void SelectRows(const std::vector<int>& rows);

    void FillPatients();
    void FillStudies();
    void ComboSearchChange();
    void SetSortKey(int key);
    void MenuOrderClick();
    void ButtonOpenClick();
    void ButtonNewClick();
    void ButtonCompareClick();

    QPushButton* ButtonNew = nullptr;
    QPushButton* ButtonCompare = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    std::string dataFolder() const override;
    void rescan() override;

private:
    void selectionChanged();
    void refill();

    TPageContext m_context;
    TResearch& m_study;
    std::vector<TStudyRow> m_folder; // the data folder's studies of the last scan
    std::vector<TPatientStudyRow> m_rows;
};
