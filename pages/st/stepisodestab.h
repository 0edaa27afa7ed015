#pragma once

#include <optional>

#include "pages/quanttabs.h"
#include "pages/st/stepisodes.h"

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPoint;
class QTableWidget;
class TStFrame;

// The episodes of the ST page: the compact list "Динамика ST" (DeflexList) on the page's leading
// console and the table "Значимая динамика ST" (the frame's EpisodeGrid) with its comments typed
// in place (FloatEdit) and report flags, its popup, and the selection of the episode under the
// current position. It lives as long as the page that owns it. User-interface thread only.
class TStEpisodesTab : public TQuantEpisodesTab
{
public:
    explicit TStEpisodesTab(TStFrame& frame);

    QTableWidget* DeflexList = nullptr; // the page builds it on its leading console
    QLineEdit* FloatEdit = nullptr; // the page builds it on the table
    QMenu* DeflexPopup = nullptr; // the page builds it with its own items first
    QAction* PopupDeflexEtal = nullptr; // "Показать эталон"
    QAction* PopupGotoMax = nullptr; // "Показать максимум"
    QAction* PopupIshReport = nullptr; // "Включить в отчет"
    int EpisodeRow = -1;

    TStEpisodes& Episodes() { return m_episodes; }

    // The handlers of the list, the table, the editor and the popup's own items.
    void Connect();
    // The first row current in both, the editor closed.
    void Reset();
    // The list refilled from the episodes, its current row kept where it can be.
    void RefillList();
    // The table refilled; an editor whose episode went closes without storing.
    void Fill() override;
    // The list's columns: the times as wide as they need, the kinds the rest.
    void FitListColumns();
    // The episode of the current position current in both.
    void Sync();

    void DeflexListSelectCell(int row);
    void DeflexListMouseMove(const QPoint& at);
    void DeflexGridSelectCell(int row, int column);
    void DeflexGridTopLeftChanged();
    void FloatEditExit();
    // The keys of the comment editor; true when taken.
    bool FloatEditKeyDown(QKeyEvent* event);
    // Makes the row under the popup point current (an emulated click) and sets up the items.
    void DeflexPopupPopup(const QPoint& globalPos);
    void PopupGotoMaxClick();

private:
    bool toggleIncluded(int index) override;
    void placeFloatEdit();

    TStFrame& m_frame;
    TStEpisodes m_episodes;
    // The episode the comment editor was opened for; none while it is hidden.
    std::optional<TStEpisodes::TCommentTarget> m_commentTarget;
};
