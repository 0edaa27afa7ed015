#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "dialogs/studybase/comparegrid.h"
#include "dialogs/studybase/compareresults.h"
#include "dialogs/studybase/comparewindow.h"
#include "widgets/pagepieces/pagecontext.h"
#include "gui/report/printerseam.h"
#include "reports/engine/previewcontext.h"
#include "reports/engine/report.h"

class QPushButton;
class QTableWidget;
class IVrsLibrary;
class TBevelBox;
class TColorTable;
class TResearch;

// "Сравнение результатов исследований": the main ECG and blood-pressure figures of saved studies
// (StudyFiles) or of periods of the open study (otherwise), one column each, the differences to
// the reference column in colour, and a print preview of the table.
//
// The opener sets the public fields and shows the window modally; everything is computed when it
// is first shown, under the hourglass.
class TCompareWnd : public QDialog
{
public:
    // Over the context's study and settings, the program's profile and rhythm library.
    explicit TCompareWnd(const TPageContext& context, QWidget* parent = nullptr);
    TCompareWnd(const TPageContext& context, std::unique_ptr<TCompareModel> model, QWidget* parent = nullptr);
    ~TCompareWnd() override;

    std::vector<std::string> StudyFiles; // paths without extension; empty: periods of the open study
    std::int32_t FragmentStart = 0; // samples of a fragment shown as the first period
    std::int32_t FragmentEnd = 0;
    // The printers of the preview; null: the system's. The messages default to the program's.
    gui::PrinterSeam* Printers = nullptr;
    TReportMessages Messages;
    TPreviewContext PreviewContext; // the preview's context; empty members: the program's

    std::vector<std::unique_ptr<TCompareResults>> Results;
    TCompareGrid Grid;

    bool StudyMode() const { return !StudyFiles.empty(); }
    int CurrentColumn() const { return Grid.CurrentColumn; }

    // What showing does: the records, the table and the window size.
    void FormShow();
    void ButtonPrintClick();
    void ClearResults();

    TBevelBox* BevelBox = nullptr;
    QTableWidget* GridView = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonPrint = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutControls(bool resized);
    void drawCell(QPainter& painter, const QRect& section, int row, int column) const;

    TResearch& m_study;
    const TColorTable& m_colors;
    // The preferences, profile and library the printed report works with.
    const TAppSettings& m_settings;
    const TDefaults& m_defaults;
    IVrsLibrary& m_vrs;
    std::unique_ptr<TCompareModel> m_model;
    gui::SystemPrinters m_systemPrinters;
    bool m_shown = false;
    bool m_layoutDetached = false;
};

// The comparison window over the ECG page's selection: centred on the screen, shown modally and
// freed by Execute.
class TCompareWindowOpener : public ICompareWindow
{
public:
    TCompareWindowOpener(const TPageContext& context, QWidget* owner);
    void Execute() override;

private:
    TPageContext m_context;
    QWidget* m_owner;
};
