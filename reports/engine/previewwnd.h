#pragma once

#include <array>
#include <functional>
#include <string>

#include <QDialog>
#include <QTimer>

#include "gui/report/pagestore.h"
#include "reports/engine/previewcontext.h"
#include "reports/engine/previewmodel.h"
#include "reports/engine/report.h"

class QAction;
class QComboBox;
class QLabel;
class QStatusBar;

namespace gui {
class CompositeReport;
class PagePreview;
class PrinterSeam;
} // namespace gui

// "Предварительный просмотр": the modal window in which a report is looked at page by page, then
// printed, edited in the word processor or saved. It shows either a composite report that it
// prepares itself (`Report`) or the pages of a prepared-report file (SetLoadedPages), which can be
// printed and navigated but not saved or edited.
//
// The caller sets Report (or the loaded pages), NoProgress, PageWarnLimit, OnPageCount and
// ShowReportStructure, enables or disables CastButton, shows the window modally and destroys it.
// Showing builds the pages (a failed build shows its message, unless it was shown already, and
// closes the window); 50 ms later the zoom is applied and the page appears. Closing stores the zoom
// "PreviewZoom" and the placement "PreviewState" in section "Report"; a placement that passed its
// checks is taken when the window is next shown.
//
// Every pass lays out at one resolution: the current printer's (300 dpi without a printer) when the
// window is built, the chosen printer's once another printer has been chosen for a print. The
// writers prepare the pages once more at that resolution and keep the total the build counted.
class TPreviewWnd : public QDialog
{
public:
    TPreviewWnd(const TReportEnvironment& environment, gui::PrinterSeam& printers, TReportMessages messages,
        QWidget* owner = nullptr, TPreviewContext context = {});
    ~TPreviewWnd() override;

    gui::CompositeReport* Report = nullptr; // not owned; null when a loaded file is shown
    bool ErrorShown = false; // the last build failed after its message had been shown
    bool NoProgress = false; // build under the hourglass instead of the progress window
    TWindowStateRecord SavedState; // the placement read from and written to "PreviewState"
    bool StateRestored = false; // SavedState passed its checks and is taken when shown
    int PageWarnLimit = 0; // when positive and below the page total, OnPageCount is asked
    std::function<bool(int total)> OnPageCount; // true cancels the build
    // The report-structure dialog behind CastButton: true when it was closed with Ok.
    std::function<bool()> ShowReportStructure;

    // Shows the pages of a prepared-report file instead of a report.
    void SetLoadedPages(gui::PageStore pages);
    // Shows the window modally (the context's ShowModal, else exec) until it is closed.
    void ShowModal();

    // The toolbar's buttons are children named after their handlers (FirstButton, PrintButton, ...).
    QAction* CastButton = nullptr;
    QComboBox* ScaleCombo = nullptr;
    QAction* EditButton = nullptr;
    QAction* SaveButton = nullptr;
    gui::PagePreview* Preview = nullptr;
    QTimer Timer;

    // The text of status panel 0 (current page) or 1 (page total).
    QString PanelText(int panel) const;
    // The resolution the pages are laid out at (0 before the first build).
    double Dpi() const { return m_dpi; }

    // Prepares Report (quiet: under the hourglass) and binds the preview to its pages. False when
    // the build was cancelled, had no forms (message shown: ErrorShown) or failed.
    bool BuildPreview(bool quiet);
    void UpdateNavigation();

    void FormShow();
    void TimerTimer();
    void CastButtonClick();
    void FirstButtonClick();
    void PrevButtonClick();
    void NextButtonClick();
    void LastButtonClick();
    void ScaleComboChange(int index);
    void PageButtonClick();
    void CloseButtonClick();
    // Page Up, Page Down, End, Home and the arrows; false for any other key.
    bool FormKeyDown(int key);
    void FormClose();
    void StatusBarResize();
    void PrintButtonClick();
    void EditButtonClick();
    void SaveButtonClick();

    // The window's writers: one preparation at the build's resolution with the build's total.
    void SavePdf(const std::string& fileName);
    void SaveRtf(const std::string& fileName, int code); // code 1 RTF, 2 ODT
    void SaveEmf(const std::string& fileName);
    void SaveDicom(const std::string& fileName);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowReportError(int code, bool printing = false);
    TReportExporter Exporter();
    void PrintReport();
    void PrintLoadedPages();
    TSettingsStore& Store();

    TReportEnvironment m_environment;
    gui::PrinterSeam& m_printers;
    TReportMessages m_messages;
    TPreviewContext m_context;
    gui::PageStore m_pages; // what the preview shows: the build's pages or the loaded file's
    std::array<QAction*, 4> m_steps {}; // the first, previous, next and last page
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_panels[2] {};
    double m_dpi = 0;
    bool m_shown = false;
    bool m_closed = false;
};
