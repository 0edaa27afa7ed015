#pragma once

#include <array>

#include <QImage>
#include <QObject>

#include "pages/ecg/ecgedit.h"

class QAction;
class QMenu;
class QWidget;
class QWidgetAction;
class TColorTable;

// The class images of the ECG page's menus: 0-4 the classes N, V, P, A, U in their colours of
// the colour table, 5-9 the same drawn disabled (grey). 16 x 16, transparent around the mark.
QImage EcgClassImage(int index, const TColorTable& colors);

// The three popup menus of the ECG page: the strip's EcgMenu, the header's HeaderMenu and the
// quick menu of the Space key, with the captions, hints and images the page shows. The menus
// only show state: the page fills them from TEcgEditModel's rules before each popup and runs the
// model's commands from their items' triggered signals. Owned by the widget given (the page).
class TEcgMenus : public QObject
{
public:
    TEcgMenus(QWidget* owner, const TColorTable& colors);

    QMenu* EcgMenu = nullptr;
    QAction* EcgMenuIns = nullptr;
    std::array<QAction*, 5> EcgMenuInsItems {};
    QAction* EcgMenuType = nullptr;
    std::array<QAction*, 5> EcgMenuTypeItems {};
    QAction* EcgMenuDel = nullptr;
    QAction* EcgMenuViolate = nullptr;
    std::array<QAction*, kRhythmItemCount> EcgMenuRhythm {};
    QAction* EcgMenuStartSel = nullptr;
    QAction* EcgMenuEndSel = nullptr;
    QAction* EcgMenuSelComp = nullptr;
    QAction* EcgMenuClearSel = nullptr;
    QAction* EcgMenuCompareSel = nullptr;
    QAction* EcgMenuSimsView = nullptr;
    QAction* EcgMenuFindComp = nullptr;
    QAction* EcgMenuNewCluster = nullptr;
    QAction* EcgMenuEtalon = nullptr;
    QAction* EcgMenuPrintFrgm = nullptr;
    QAction* EcgMenuAddRep = nullptr;
    QAction* EcgMenuPhoto = nullptr;

    QMenu* HeaderMenu = nullptr;
    std::array<QAction*, 5> HeaderMenuItems {};
    QAction* HeaderMenuDel = nullptr;

    QMenu* QuickMenu = nullptr;
    QWidgetAction* QuickMenuTitle = nullptr;
    std::array<QAction*, 5> QuickMenuItems {};
    QAction* QuickMenuDel = nullptr;
    int QuickTag = 0; // what the quick menu was last opened for (TQuickMenuState::Tag)

    void ApplyEcgMenu(const TEcgMenuState& state);
    void ApplyHeaderMenu(const THeaderMenuState& state);
    void ApplyQuickMenu(const TQuickMenuState& state);
    // The letters N, V, P, A, U and Delete shown as the class and delete items' shortcuts, or none.
    void SetHotKeys(bool on);
    // The images after a change of the colour scheme.
    void ApplyColors(const TColorTable& colors);

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QString& hint);

    std::array<QImage, 10> m_images;
};
