// The main window's side of the analysis: the study object's hooks for the window's lifetime and
// the profile entries of the menu and the tool bar; the analysis itself is TAnalysisController's.
#include "shell/appmainwnd.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>

#include "foundation/datapaths.h"
#include "foundation/fileutils.h"
#include "foundation/profile.h"
#include "study/analysis/profilemenu.h"
#include "study/research/research.h"
#include "dialogs/common/progresswnd.h"
#include "pages/rootframe.h"

void TAppMainWnd::HookStudy()
{
    m_analysis.Start(*m_progress);
    if (m_research == nullptr)
        return;
    TResearch& study = *m_research;
    if (IsDllLoadable("Splicor.dll")) {
        study.Signal->OnConvert = [this, &study](const std::string& source, std::string& target) {
            return LeadConversion ? LeadConversion(study, HostTable(), source, target)
                                  : EcgRemuxHook(study, HostTable(), source, target);
        };
    }
}

void TAppMainWnd::ReleaseStudyHooks()
{
    // The study object outlives the window: nothing of the window may stay reachable from it, nor
    // the controllers from the pages, which go after them.
    m_analysis.Release();
    if (m_research != nullptr)
        m_research->Signal->OnConvert = {};
    for (int page = 0; page < PageCount; ++page)
        if (TRootFrame* frame = Frame(static_cast<TPage>(page)))
            frame->BeatEditAnalysis = nullptr;
}

void TAppMainWnd::FillProfileMenu()
{
    const TProfileMenuEntries entries = ProfileMenuEntries(CommonDataFileName(".pfa", false), Defaults().Profile);
    QComboBox* box = Menus.ToolProfileBox;
    QMenu* menu = Menus.MenuAnalysisProfile;
    {
        const QSignalBlocker silent(box);
        box->setUpdatesEnabled(false);
        box->clear();
        for (const std::string& name : entries.Names)
            box->addItem(QString::fromStdString(name));
        box->setCurrentIndex(entries.Selected);
        box->setUpdatesEnabled(true);
    }

    // Everything above the separator and "Настройка профилей..." is rebuilt. An entry may be the
    // sender of the click that led here, so it is freed once that click is over.
    for (QAction* action : menu->actions()) {
        if (action == Menus.MenuSeparator35 || action == Menus.MenuProfileSetup)
            continue;
        menu->removeAction(action);
        if (m_profileGroup != nullptr)
            m_profileGroup->removeAction(action);
        action->deleteLater();
    }
    if (m_profileGroup == nullptr) {
        m_profileGroup = new QActionGroup(menu);
        m_profileGroup->setExclusive(true);
    }
    const QString hint = menu->menuAction()->statusTip();
    for (int i = 0; i < static_cast<int>(entries.Names.size()); ++i) {
        auto* entry = new QAction(QString::fromStdString(entries.Names[i]), menu);
        const int tag = i - 1;
        entry->setData(tag);
        entry->setCheckable(true);
        entry->setChecked(i == entries.Selected);
        entry->setStatusTip(hint);
        m_profileGroup->addAction(entry);
        menu->insertAction(Menus.MenuSeparator35, entry);
        connect(entry, &QAction::triggered, this, [this, tag] { MenuProfilesClick(false, tag); });
    }
}
