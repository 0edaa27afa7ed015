/*
 * Ties the strip's and header's menus, the quick menu and the hot keys to the edit model, and
 * gives that model the callbacks through which its edits reach the screen, the analysis and the
 * other pages. buildEditing makes the model and the menus and wires them together. syncEditState
 * copies the pointer's and header's state into the model before menu rules are worked out or a key
 * command runs. A triggered item does not sync again here, so it works on the State the model
 * holds at that moment.
 */
#include "pages/ecg/ecgframe.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/reviewform.h"
#include "pages/ecg/ecgmenus.h"
#include "render/strip/ecgview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

// The editing half of the ECG page: its menus and keys over TEcgEditModel.
// Pointing at "Выделить комплекс" frames the complex it would select, at the menu's point.
void TEcgFrame::frameMenuComplex(const QString& hint)
{
    // Cleared before the checks, so pointing at another item, or at this one when it cannot
    // select, takes the old frame off.
    m_menuFrame = QRect();
    const QAction* item = m_menus->EcgMenuSelComp;
    // The hint arrives as plain text, so the item is recognised by its status tip.
    if (hint != item->statusTip() || !item->isEnabled() || item->isChecked() || m_edit->State.PopupSample < 0)
        return;
    if (const TComplex* complex = m_study.Results->FindComplex(m_edit->State.PopupSample))
        m_menuFrame = m_pointer->ComplexRect(*complex, m_popupPoint.x());
}

// Needs EcgPaint and HeaderPaint to exist, and has to run before buildPanels, which takes over two
// of the callbacks set here and connects more items of m_menus.
void TEcgFrame::buildEditing()
{
    m_edit = std::make_unique<TEcgEditModel>(m_study, m_settings, CurrentIndex);
    TEcgEditModel& edit = *m_edit;
    // The analysis is read at each call: the main window assigns it after Initialize.
    edit.ComplexesChanged = [this](int quiet) {
        // With an analysis each change reruns it, quietly or not. Without one only the closing,
        // non-quiet call repaints, so a command that makes several quiet changes redraws once.
        if (BeatEditAnalysis != nullptr)
            RerunAfterBeatEdit(quiet != 0);
        else if (quiet == 0)
            Repaint();
    };
    edit.Repaint = [this] { Repaint(); };
    // The busy object lives until work returns or throws, so it covers exactly the length of the
    // work.
    edit.RunBusy = [](const std::function<void()>& work) {
        const TBusyCursor busy;
        work();
    };
    // The question is asked for at least two complexes: a count of 0 or 1 is passed on as 2, while
    // 5 stays 5.
    edit.ConfirmDeleteAll
        = [this](int selected) { return ConfirmDeleteMarked(m_context.Dialogs, std::max(selected, 2)); };
    edit.StripEdited = [this] { SendMouseMoveHere(EcgPaint); };
    edit.HeaderEdited = [this] { SendMouseMoveHere(HeaderPaint); };
    // The handler is looked up at each call, so one assigned after buildEditing still works, and
    // with none the call does nothing.
    edit.ShowComplexClass = [this](int index) {
        if (Closures.OnShowComplexClass)
            Closures.OnShowComplexClass(this, index);
    };
    edit.SetStEtalon = [this](std::int32_t sample) {
        if (Closures.OnSetStEtalon)
            Closures.OnSetStEtalon(this, sample);
    };
    // Paints and timers run here while mouse and key events stay queued, so user input cannot
    // start a second command in the middle of the first.
    edit.PumpEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    m_menus = new TEcgMenus(this, m_context.Colors);
    TEcgMenus& menus = *m_menus;
    // The four item arrays are parallel to kEcgClassLetters: the same index must mean the same
    // letter in each. The letter is captured by value because the loop variable is gone when an
    // item is triggered.
    for (std::size_t item = 0; item < kEcgClassLetters.size(); ++item) {
        const char letter = kEcgClassLetters[item];
        connect(
            menus.EcgMenuInsItems[item], &QAction::triggered, this, [this, letter] { m_edit->InsertComplex(letter); });
        connect(menus.EcgMenuTypeItems[item], &QAction::triggered, this,
            [this, letter] { m_edit->RetypeComplexes(letter); });
        connect(menus.HeaderMenuItems[item], &QAction::triggered, this,
            [this, letter] { m_edit->HeaderMenuRetype(letter); });
        // QuickTag is read when the item is triggered, not when it is connected, so the command
        // gets the tag of that moment.
        connect(menus.QuickMenuItems[item], &QAction::triggered, this,
            [this, letter] { m_edit->QuickMenuType(m_menus->QuickTag, letter); });
    }
    connect(menus.EcgMenuDel, &QAction::triggered, this, [this] { m_edit->DeleteComplexes(); });
    connect(menus.HeaderMenuDel, &QAction::triggered, this, [this] { m_edit->HeaderMenuDelete(); });
    connect(menus.QuickMenuDel, &QAction::triggered, this, [this] { m_edit->QuickMenuDelete(m_menus->QuickTag); });
    for (std::size_t item = 0; item < menus.EcgMenuRhythm.size(); ++item) {
        // The array index becomes the enum value, so the order of EcgMenuRhythm must match
        // TRhythmItem.
        const auto which = static_cast<TRhythmItem>(item);
        connect(menus.EcgMenuRhythm[item], &QAction::triggered, this, [this, which] { m_edit->RhythmCommand(which); });
    }
    connect(menus.EcgMenuStartSel, &QAction::triggered, this, [this] { m_edit->StartSelection(); });
    connect(menus.EcgMenuEndSel, &QAction::triggered, this, [this] { m_edit->EndSelection(); });
    connect(menus.EcgMenuSelComp, &QAction::triggered, this, [this] { m_edit->SelectComplex(); });
    connect(menus.EcgMenuClearSel, &QAction::triggered, this, [this] { m_edit->ClearSelection(); });
    connect(menus.EcgMenuCompareSel, &QAction::triggered, this, [this] { m_edit->CompareSelection(); });
    connect(menus.EcgMenuFindComp, &QAction::triggered, this, [this] { m_edit->FindInComplexes(); });
    connect(menus.EcgMenuEtalon, &QAction::triggered, this, [this] { m_edit->SetEtalon(); });

    // With this policy Qt only emits a signal with a point in widget coordinates. The handler sets
    // the items up first and then maps the point to the screen, which popup expects.
    EcgPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EcgPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        EcgMenuPopup(at);
        m_menus->EcgMenu->popup(EcgPaint->mapToGlobal(at));
    });
    HeaderPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(HeaderPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        HeaderMenuPopup(at);
        m_menus->HeaderMenu->popup(HeaderPaint->mapToGlobal(at));
    });
}

// Takes a snapshot, not a live link: call it again whenever the pointer or header may have
// changed. Without a pointer or header the samples and index become -1 and the flags false.
// PopupSample is left alone; the popup handlers set it.
void TEcgFrame::syncEditState()
{
    TEcgEditState& state = m_edit->State;
    state.HoverSample = HoverSample();
    state.Highlighted = Highlighted();
    state.Candidate = m_pointer && m_pointer->Candidate;
    state.SelectionInView = SelectionInView();
    state.HeaderFocused = m_header && m_header->Focused;
    state.HeaderIndex = m_header ? m_header->Index : -1;
    state.HeaderSample = m_header ? m_header->Sample : -1;
}

void TEcgFrame::EcgMenuPopup(const QPoint& at)
{
    syncEditState();
    m_popupPoint = at;
    m_menuFrame = QRect();
    // Set before EcgMenuRules is called, so the rules see the sample under this menu; -1 stands
    // for no pointer or no ECG.
    m_edit->State.PopupSample = m_pointer && hasEcg() ? m_pointer->SampleAt(at.x(), at.y()) : -1;
    m_menus->ApplyEcgMenu(m_edit->EcgMenuRules());
    MenuShown = true;
}

void TEcgFrame::HeaderMenuPopup(const QPoint& at)
{
    syncEditState();
    // The disclosure view has no marks on its header.
    m_edit->State.PopupSample = m_strip && !m_strip->Disclosure && hasEcg() ? m_strip->XToSample(at.x()) : -1;
    m_menus->ApplyHeaderMenu(m_edit->HeaderMenuRules());
    // The mark is left only after State holds its own copy of Index and Sample, so the menu's
    // commands keep their target while the header drops its highlight.
    if (m_header)
        m_header->Leave();
    setHeaderCursor(0);
    HeaderPaint->update();
}

void TEcgFrame::RetypeHeaderComplex(char letter)
{
    // A key acts on the mark focused now, hence the fresh sync; the header menu's items call the
    // model directly.
    syncEditState();
    m_edit->RetypeHeaderComplex(letter);
}

void TEcgFrame::DeleteHeaderComplex()
{
    syncEditState();
    m_edit->DeleteHeaderComplex();
}

// Space opens the quick menu; Delete and the class letters run the commands with "EcgHotKeys".
void TEcgFrame::editKeyDown(int& key)
{
    // A key event carries no mouse position, so the cursor is tested against both widgets in their
    // own coordinates.
    const QPoint cursor = QCursor::pos();
    const bool overHeader = HeaderPaint->rect().contains(HeaderPaint->mapFromGlobal(cursor));
    const bool overStrip = EcgPaint->rect().contains(EcgPaint->mapFromGlobal(cursor));
    // Lets waiting timers and paints finish before the state is read, so syncEditState copies what
    // they leave behind.
    if (overStrip)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    syncEditState();
    if (key == Qt::Key_Space && (overHeader || overStrip)) {
        const TQuickMenuState quick = m_edit->QuickMenuRules(overHeader, overStrip);
        // Tag 0 means there is no menu to open; the key is then left unconsumed for the caller.
        if (quick.Tag == 0)
            return;
        m_menus->ApplyQuickMenu(quick);
        if (quick.Tag != 1)
            MenuShown = true;
        // popup returns at once with the menu still open, so the key is marked as consumed here
        // and not after a choice.
        m_menus->QuickMenu->popup(cursor);
        key = 0;
        return;
    }
    // Space with the cursor outside both widgets also gets here. The key is zeroed only when the
    // model reports that it used it.
    if (m_edit->HotKey(key, overHeader, overStrip))
        key = 0;
}
