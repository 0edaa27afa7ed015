/*
 * Runs the similar-complex search and the new cluster from the strip's menu, plugs the program's
 * own library and windows into the page, and saves the strip as a picture. buildPanels makes the
 * search model and passes it callbacks of the edit model, so buildEditing must have run before.
 * Both search commands hand the hovered sample and the visible leads to the model just before they
 * start it.
 */
#include "pages/ecg/ecgframe.h"

#include <QAction>

#include "pages/ecg/ecgmenus.h"
#include "render/strip/ecgview.h"
#include "study/research/research.h"

// The similar-complex search of the ECG page, the program's windows and the snapshot.
void TEcgFrame::buildPanels()
{
    m_sims = std::make_unique<TEcgSimsModel>(m_study, m_settings, m_context.Progress, m_context.Dialogs, CurrentIndex);
    m_sims->Recog = m_context.Libraries;
    // These are the callbacks set in buildEditing, so a change made by the search leads to the
    // same rerun or repaint as a manual edit.
    m_sims->ComplexesChanged = m_edit->ComplexesChanged;
    m_sims->ShowComplexClass = m_edit->ShowComplexClass;
    m_sims->MoveTo = [this](std::int32_t sample) { SetPosition(sample); };
    m_sims->Repaint = [this] { Repaint(); };
    m_sims->AfterWindow = [this] { SendMouseMoveHere(EcgPaint); };

    // The strip menu's items.
    connect(m_menus->EcgMenuSimsView, &QAction::triggered, this, [this] { EcgMenuSimsViewClick(); });
    connect(m_menus->EcgMenuNewCluster, &QAction::triggered, this, [this] { EcgMenuNewClusterClick(); });
    // m_report is looked up when the item is triggered, so the report panel need not exist yet
    // while this is connected.
    connect(m_menus->EcgMenuPrintFrgm, &QAction::triggered, this, [this] { m_report->PrintButtonClick(); });
    connect(m_menus->EcgMenuAddRep, &QAction::triggered, this, [this] { m_report->AddFrgButtonClick(); });
    connect(m_menus->EcgMenuPhoto, &QAction::triggered, this, [this] { PhotoButtonClick(); });
}

void TEcgFrame::UseProgramWindows()
{
    // The page owns the four objects through its members and hands out plain pointers to them.
    // m_sims, m_correction and m_report must already exist.
    m_programShapes = ProgramShapeMatching();
    m_programSims = ProgramSimsWindow(m_context, this);
    m_programCompView = ProgramCompViewWindow(m_context, this);
    m_programFragmentDialog = ProgramFragmentDialog(m_context, this);
    SetShapeMatching(m_programShapes.get());
    SetSimsWindow(m_programSims.get());
    m_correction->SetCompViewWindow(m_programCompView.get());
    m_report->SetFragmentDialog(m_programFragmentDialog.get());
}

std::array<bool, 3> TEcgFrame::visibleLeads() const
{
    // Without a painter, before Initialize or after SaveState, all three leads count as shown.
    if (!m_strip)
        return { true, true, true };
    return { m_strip->ShowLead1, m_strip->ShowLead2, m_strip->ShowLead3 };
}

// ---- Similar complexes and new cluster ------------------------------------------------------------

void TEcgFrame::EcgMenuSimsViewClick()
{
    syncEditState();
    m_sims->HoverSample = HoverSample();
    m_sims->Leads = visibleLeads();
    // Read from the current profile at each search, so a changed threshold takes effect at the
    // next one.
    m_sims->SimilarityPercent = m_context.Defaults.CurrentProfile.SimilarityThreshold;
    m_sims->EcgMenuSimsViewClick();
}

void TEcgFrame::EcgMenuNewClusterClick()
{
    m_sims->HoverSample = HoverSample();
    m_sims->Leads = visibleLeads();
    m_sims->EcgMenuNewClusterClick();
}

// ---- The snapshot ------------------------------------------------------------------------------------

void TEcgFrame::PhotoButtonClick()
{
    // With no painter or an empty picture the file dialog is not even opened.
    if (!m_strip || m_strip->Buffer.isNull())
        return;
    std::string fileName;
    const char* filter = "Файл BMP (*.bmp)|*.bmp|Файл JPEG (*.jpg)|*.jpg";
    const char* title = "Создание снимка фрагмента ЭКГ";
    // A handler in PhotoDialog takes the place of the program's dialog; the filter, extension and
    // title are the same in both cases.
    const bool accepted = PhotoDialog
        ? ExecuteFileDialog(this, fileName, filter, "bmp", title, "", true, m_context.Store, PhotoDialog)
        : ExecuteFileDialog(this, fileName, filter, "bmp", title, "", true);
    if (!accepted)
        return;
    // The painter's own picture: no highlight, focus rectangle or drag line of the screen.
    if (!SaveSnapshot(m_strip->Buffer, fileName))
        m_context.Dialogs.ShowMessage(
            QStringLiteral("Ошибка записи файла ") + QString::fromStdString(fileName), QStringLiteral("Ошибка"), 1);
}
