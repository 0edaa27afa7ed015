#pragma once

#include <array>
#include <cstdint>

class QKeyEvent;
class QWidget;
class IStudyCommands;
class TPageControl;
class TResearch;
class TRootFrame;
class TTabSheet;

// The ten pages of the main window, in tab order: eight in the upper page control, two in the
// lower one.
struct TMainPages
{
    enum TPage
    {
        NavPage,
        CompPage,
        VioPage,
        EpisPage,
        VarPage,
        StPage,
        QtPage,
        TrendPage,
        EcgPage,
        NotePage,
        PageCount
    };
};

// What the page hosting asks of the main window: the commands, status bar and study lock that
// follow a study change, and the position box of the tool bar.
class IPageHostWindow
{
public:
    virtual ~IPageHostWindow() = default;
    // Caption and commands.
    virtual void UpdateCaptionAndCommands() = 0;
    virtual void UpdateStatus() = 0;
    virtual void SyncStudyLock() = 0;
    // The tool bar's position box shows the moment of `position` of the open study.
    virtual void ShowPositionOnToolBar(int32_t position) = 0;
};

// The hosting of the ten pages: which sheet holds which page, the page-change protocol, the one
// current position every page follows, the refresh after a study change, the pages rebuilt now
// (the visible ones) or when next shown (a sheet's Tag), the requests of one page to show another,
// and the routing of the main window's keys to the visible pages. Pages never call each other.
class TPageHost : public TMainPages
{
public:
    TPageHost(IStudyCommands& study, TResearch* research, IPageHostWindow& window);

    // The two page controls and the page of each sheet, before anything else.
    void SetControls(TPageControl* upper, TPageControl* lower);
    void AddPage(TPage page, TTabSheet* sheet, TRootFrame* frame);

    TRootFrame* Frame(TPage page) const { return m_frames[page]; }
    TTabSheet* Sheet(TPage page) const { return m_sheets[page]; }
    TRootFrame* FrameOfSheet(const QWidget* sheet) const;
    TPageControl* ControlOf(TPage page) const { return page < EcgPage ? m_upper : m_lower; }
    int32_t CurrentPosition() const { return m_currentPosition; }
    // A page control changes its page while the host itself switches: no page-change protocol.
    bool Switching() const { return m_switching; }

    // The page-change protocol; index -1 means the control's active page.
    void ActivatePage(TPageControl* control, int index);
    // Refreshes everything after a study was opened or closed (false) or re-analysed (true).
    void StudyChanged(bool sameStudy);
    void ApplyColors(bool rebuild);
    void RebuildAllPages();
    // The page is rebuilt now when its sheet is the upper control's active one, else when shown.
    void RebuildWhenShown(TPage page);
    // Moves every page but the conclusion to `position`, clamped to the study.
    void SetPosition(int32_t position);
    void ShowUpperPage(int index);

    // The requests of the pages.
    void EpisodesChanged();
    void ShowViolation(int violationType);
    void ShowComplexClass(int complexIndex);
    void ShowPage(int pageKind);
    void StChanged();
    void QtChanged();
    // The ECG page's etalon command: the ST page takes the quantum at the sample as its etalon.
    void SetStEtalon(int32_t sample);

    // A key pressed goes to the visible page that takes keys (complexes, violations, ST or QT
    // above, ECG below) while the study has an ECG; a key released goes to the ST, QT and ECG
    // pages whatever is visible.
    void KeyDown(QKeyEvent* event);
    void KeyUp(QKeyEvent* event);

private:
    void setSheetsActive();

    IStudyCommands& m_study;
    TResearch* m_research;
    IPageHostWindow& m_window;
    TPageControl* m_upper = nullptr;
    TPageControl* m_lower = nullptr;
    std::array<TRootFrame*, PageCount> m_frames {};
    std::array<TTabSheet*, PageCount> m_sheets {};
    int32_t m_currentPosition = 0;
    bool m_switching = false;
};
