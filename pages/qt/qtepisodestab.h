#pragma once

#include "pages/qt/qtepisodes.h"
#include "pages/quanttabs.h"

class QAction;
class QMenu;
class QPoint;
class QTableWidget;
class TQtFrame;

// The episodes of the QT page: the table "Значимая динамика QT" (the frame's EpisodeGrid) with its
// report flags and popup, and the statistics "Статистика" (DetailsGrid, on the page's console) that
// step through the included episodes. It lives as long as the page that owns it. User-interface
// thread only.
class TQtEpisodesTab : public TQuantEpisodesTab
{
public:
    explicit TQtEpisodesTab(TQtFrame& frame);

    QTableWidget* DetailsGrid = nullptr; // the page builds it on its console
    QAction* EpisodePopupGoMax = nullptr; // "Показать экстремум"
    QAction* EpisodePopupReport = nullptr; // "Включить в отчет"

    TQtEpisodes& Episodes() { return m_episodes; }

    // The handlers of the table and the statistics, and the popup.
    void Connect();
    // The first row current.
    void Reset();
    // The table and the statistics refilled.
    void Fill() override;

    void EpisodeGridSelectCell(int row);
    // Makes the row under the popup point current (an emulated click) and sets up the items.
    void EpisodePopupPopup(const QPoint& globalPos);
    void EpisodePopupGoMaxClick();
    void DetailsGridMouseMove(const QPoint& at);
    void DetailsGridMouseDown(const QPoint& at);

private:
    bool toggleIncluded(int index) override;
    void selectQuietly(int index);

    TQtFrame& m_frame;
    TQtEpisodes m_episodes;
    TQtEpisodes::TDetails m_details;
};
