#pragma once

#include <memory>

#include <QList>
#include <QObject>

#include "pages/violations/viocorrect.h"

class QAction;
class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QMenu;
class QToolButton;
class ControlTimer;
class TCollapsePanel;
class TVioFrame;
class TVioModel;

// The corrections of the violations page's thumbnails: the "Коррекция" console (the kind box, the
// delete button, the episode and ECG-selection boxes), the thumbnails' popup with its change
// menu, the quick menu of the Space key and the drop of thumbnails on the kinds grid. The rules
// are TVioCorrections'; this part forwards and shows. User-interface thread only.
class TVioCorrectPanel : public QObject
{
public:
    // Builds the console's controls on `console` and the menus; `timer` resets the momentary
    // controls. The page's kinds grid takes the drops from here on.
    TVioCorrectPanel(TVioFrame& frame, TCollapsePanel* console, std::unique_ptr<ControlTimer> timer);
    ~TVioCorrectPanel() override;

    TVioCorrections& Corrections() { return m_corrections; }

    // ---- components ----
    QComboBox* KindCombo = nullptr;
    QToolButton* DeleteButton = nullptr;
    QCheckBox* EpisodCheck = nullptr;
    QCheckBox* SelectCheck = nullptr;
    std::unique_ptr<ControlTimer> Timer;
    QMenu* VioMenu = nullptr;
    QMenu* VioMenuChangeKind = nullptr;
    QAction* VioMenuDelViolate = nullptr;
    QAction* VioMenuInEpisodes = nullptr;
    QAction* VioMenuSelectAll = nullptr;
    QMenu* QuickMenu = nullptr;

    // The console's controls to its width.
    void ConsoleResized();
    // Enables what changes the events when the study has complexes.
    void StudyChanged(bool complexes);
    // The episode box for the selection of the current kind.
    void ShowEpisodBox();

    // ---- handlers ----
    // A kind item, the kind box or a drop: the selected events to a target (TVioCorrections).
    void ChangeSelectedKind(int target);
    // The kind box's items, rebuilt at each drop-down: the offered targets with their target.
    void KindComboDropDown();
    void KindComboChange(int item);
    void DeleteButtonClick();
    void EpisodCheckClick();
    void VioMenuInEpisodesClick();
    void VioGridDblClick(int index);
    void SelectCheckClick();
    void TimerTimer();
    // The kind items of a change menu (VioMenu's sub-menu or QuickMenu): visible when allowed or
    // current, checked when current; "Нормальные комплексы" when offered.
    void ShowKindItems(const QList<QAction*>& items);
    // The quick menu's captions and items for the selection; false when it does not pop up.
    bool QuickMenuPrepare();
    // The thumbnails' popup (the grid has already clicked at the menu's point for one mark).
    void VioMenuPopup();
    // A drag of thumbnails over a kinds-grid row (-1: left the grid); the row's hint; the drop.
    bool KindGridDragOver(int row);
    void VioGridEndDrag(int row);
    QString KindGridHint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(TCollapsePanel* console);
    void buildMenus();
    void connectCommands();

    TVioFrame& m_frame;
    TVioModel& m_model;
    TVioCorrections m_corrections;
};
