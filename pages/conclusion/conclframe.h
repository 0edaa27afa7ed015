#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "foundation/datapaths.h"
#include "widgets/pagepieces/pagecontext.h"
#include "pages/conclusion/conclmodel.h"
#include "pages/conclusion/concltemplates.h"
#include "pages/rootframe.h"
#include "pages/conclusion/summarygrid.h"

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;
struct TAppSettings;
class TNoteMemo;
class TResearch;
class TSummaryGridView;

// Where the conclusion page takes its template file, screen resolution and template names from;
// empty means the program's own (the program's data folder, the screen's resolution, TTmplNameWnd
// run through the context's dialog host). The page changes the setting FontSize.
struct TNotePageOptions
{
    std::optional<DataFileLocations> TemplateFiles;
    std::function<int()> ScreenDpi;
    // The name to keep the conclusion under; empty when the user cancelled.
    std::function<QString(QWidget* owner)> AskTemplateName;
};

// The lower page "Заключение": the physician's conclusion of the open study (TResearch::Conclusion),
// the conclusion templates of the workstation (TTemplateStore), the font size of the text, and the
// study summary grid beside it (TSummaryGrid), which can be copied into the conclusion.
//
// The main window assigns only Closures.OnModified, which fires whenever the conclusion of a loaded
// study changed; it never moves this page to a position, calls Update when the study changed and
// Invalidate at idle while the page is active (the buttons' enabled states are set there).
// Inserted texts (a template, the summary) replace the editor's selection at the caret, are cut to
// the room left and stay selected; the clipboard is never used. User-interface thread only.
class TNoteFrame : public TPageFrame
{
public:
    using TOptions = TNotePageOptions;

    explicit TNoteFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TNoteFrame() override;

    TConclModel& Model() { return m_model; }
    const TSummaryGrid& Summary() const { return m_summary; }

    // ---- the page protocol ----
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    void Invalidate() override;
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // ---- components ----
    TCollapsePanel* TemplatePanel = nullptr;
    QListWidget* ListBox = nullptr;
    QToolButton* MoreButton = nullptr;
    QToolButton* LessButton = nullptr;
    QToolButton* LoadButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QCheckBox* InfoCheck = nullptr;
    QLabel* SizeLabel = nullptr;
    TNoteMemo* NoteMemo = nullptr;
    QFrame* InfoPanel = nullptr;
    TSummaryGridView* InfoGrid = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* PopupCopy = nullptr;

    // ---- handlers ----
    // The text changed: stored into a loaded study (OnModified), the free count, no template
    // selected.
    void NoteMemoChange();
    void ListBoxClick();
    void LoadButtonClick();
    void SaveButtonClick();
    void DeleteButtonClick();
    void MoreButtonClick();
    void LessButtonClick();
    void InfoCheckClick();
    void TemplatePanelResize();
    void InfoPanelResize();
    void PopupMenuPopup();
    void PopupCopyClick();

    // Fills the template list again, keeping the selected index (clamped to the list).
    void ListTemplates();
    // Lays the summary grid out for the study's kind, values empty.
    void BuildSummaryLayout();
    // The memo's font: FontSize points of NoteFontFamily.
    void ApplyFontRule();
    // "MS Sans Serif" (mapped to the installed sans face) at size 8 on a 96-dpi screen, else
    // "Arial".
    static QString NoteFontFamily(int fontSize, int dpi);

private:
    // Replaces the selection by the text (editor line breaks), selects it, then NoteMemoChange.
    void insertIntoMemo(const QString& text);
    void writeFailed(const QString& caption);
    int screenDpi() const;

    TOptions m_options;
    TAppSettings* m_settings;
    TConclModel m_model;
    TTemplateStore m_templates;
    TSummaryGrid m_summary;
    bool m_memoAttached = false;
};
