#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QSize>
#include <QString>

#include "shell/appmainwnd.h"
#include "tools/gallery/galleryindex.h"
#include "tools/gallery/picturecheck.h"

class QDialog;
class QImage;
class QRect;
class QWidget;
class ScopedMessageScript;
class TPageControl;
class TPreviewWnd;
class TResearch;
class TRootFrame;

namespace gallery {

class TGalleryRecorder;

// The screen the gallery renders on, and the size of the program's window on it: the ECG scales
// follow the screen's size, so it is a real monitor's.
inline const QSize kGalleryScreen(1366, 768);

// How long the shown windows are given to come to rest; one still changing then is at fault.
inline constexpr qint64 kLongestSettleMs = 10'000;

// Lets the shown windows come to rest: their posted events delivered, the main window's idle
// handling (when there is one) run, every widget shown given its size and their one-shot timers
// fired, until a short while passes in which nothing is laid out, moved, resized or fired.
// Nothing once they have; when `longestMs` runs out first, what was still changing: the widget or
// timer with its window, and how it changed or what it waits for.
std::optional<QString> Settle(TAppMainWnd* window, qint64 longestMs = kLongestSettleMs);

// The texts `shown` cuts or draws shortened, described: judged once, on the window as it stands
// (settled by its caller): a text cut in any state the user can see is cut.
std::vector<QString> TextFaults(const QWidget& shown);

// Pictures the program's main window, its pages, the dialogs and windows its menu commands open
// and the previews of its report forms, on whatever study the window holds, into one folder.
//
// It drives the window through its own objects: the pages by their tab controls, the commands by
// their menu items, the dialogs through the window's modal seam (TOptions::ExecModal), message
// boxes through the message script, the report preview through its context's ShowModal. No modal
// loop waits for anyone: each dialog is pictured and answered Отмена at once, and a dialog that
// some command runs modally on its own is pictured and rejected as soon as it shows.
//
// Make it before the window (Prepare fills the window's options), Attach the window once it is
// made, then Render once per study. User-interface thread only.
class TGalleryRun : public QObject
{
public:
    explicit TGalleryRun(QString folder, QSize windowSize = kGalleryScreen);
    ~TGalleryRun() override;

    // The seams of the window: dialogs, message boxes and the start dialog of the analysis.
    void Prepare(TAppMainWnd::TOptions& options);
    // The window's own seams (file dialogs cancelled, report preview pictured), its size, shown.
    void Attach(TAppMainWnd& window, TResearch* research);

    // The program's full analysis run of the open study through its menu command, the start
    // dialog answered Ok as it comes. False when the command could not run.
    bool AnalyseStudy();
    // Items for the analysis report forms, picked from the analysed study.
    void PickReportItems();

    // Files what shows from now on under `title`, `key` prefixing the file names: the windows the
    // program shows as it opens a study (the lead choice of a converted recording) go with that
    // study's pictures.
    void BeginStudy(const QString& key, const QString& title);
    // Pictures everything for the study the window holds, filed under `title`; `key` prefixes the
    // file names. With `checked` the pages the program builds and the report forms must show
    // content (a study with data on them).
    void Render(const QString& key, const QString& title, bool checked);

    // Pictures the recorder windows over `recorder`, each as its menu command makes it, once it
    // has read the recorder: the initialise window searching and then prepared (its patient
    // look-up, the extra signals' list, its options window and the registration summary), the
    // receive, clear-memory, set-time and link-order windows, and the pulse oximeter's segment
    // choice; filed under `title`, `key` prefixing the file names.
    void RenderRecorderWindows(const QString& key, const QString& title, TGalleryRecorder& recorder);

    const std::vector<Shot>& Shots() const { return m_shots; }
    // The checked shots that came out blank.
    std::vector<Shot> BlankShots() const;
    // The shots whose window cuts some of its texts.
    std::vector<Shot> ClippedShots() const;
    // The pages met as the empty base a sheet gets while no page is built for it.
    const std::vector<QString>& UnexpectedStandIns() const { return m_standIns; }
    bool WriteIndex() const { return gallery::WriteIndex(m_folder, m_shots); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A sheet of the window's upper or lower pane.
    struct PageTarget
    {
        TPageControl* Control;
        int Index;
        TAppMainWnd::TPage Page;
    };
    // Where the pages that show a selection are shown: an event and its type, a beat of an ectopic
    // class where there is one, an episode, a quantum of each kind that holds beats (-1: none).
    struct PageMarks
    {
        std::int32_t EventAt = -1;
        int EventType = 0;
        int Beat = -1;
        std::int32_t EpisodeAt = -1;
        std::int32_t StQuantumAt = -1;
        std::int32_t QtQuantumAt = -1;
    };
    // gallery::Settle on the shown windows. One still changing at the limit is noted against the
    // next picture, which shows it as it stood (the last one when no picture follows).
    void Settle(TAppMainWnd* window);
    // Puts the notes of windows still changing on the last picture.
    void NoteUnsettledOnLastShot();
    void RenderPages(bool checked);
    // Shows `target` at its mark and pictures it with its sub-pages, `suffix` added to its name.
    void RenderPage(const PageTarget& target, bool checked, const QString& suffix);
    void RenderSubPages(TRootFrame& frame, const QString& pageName, bool checked);
    void RenderCommands();
    void RenderPreview(TPreviewWnd& preview);
    int AnswerDialog(QDialog& dialog);
    void NoteStandIn(const QString& name);
    // What a page's picture holds where the page must show something of the study, when it must.
    std::optional<PictureContent> MeasurePage(TRootFrame& frame, const QImage& picture) const;
    // Fails the last shot when `frame` shows its quantum picture without a quantum.
    void NoteMissingQuantum(TRootFrame& frame);
    // Fails the last shot when `frame` shows the rhythmogram and most of its columns that have a
    // beat of the study in view show none, `picture` being the window as pictured.
    void NoteMissingRhythmogram(TRootFrame& frame, const QImage& picture);
    // Saves the picture as "<key>-<kind>-<serial>.png" and files it; `content` (what a checked
    // picture holds where it must show something) decides whether it came out blank.
    // `shown`, the widget pictured, has its texts checked for cuts.
    void Keep(const QImage& picture, const QString& name, ShotKind kind, const std::optional<PictureContent>& content,
        const QWidget* shown = nullptr);

    QString m_folder;
    QSize m_size;
    TAppMainWnd* m_window = nullptr;
    TResearch* m_research = nullptr;
    std::unique_ptr<ScopedMessageScript> m_messages;
    std::vector<Shot> m_shots;
    QString m_key;
    QString m_title;
    bool m_checked = false; // the report forms of this study must show content
    bool m_confirmAnalysis = false;
    QString m_command; // the menu command now run, naming what it opens
    std::set<const QWidget*> m_answered; // the windows pictured through a seam
    int m_serial = 0;
    std::vector<QString> m_standIns;
    std::vector<QString> m_unsettled; // the windows still changing since the last picture
    PageMarks m_marks;
};

} // namespace gallery
