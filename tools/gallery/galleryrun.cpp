#include "tools/gallery/galleryrun.h"

#include <algorithm>
#include <optional>
#include <typeinfo>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidgetItem>

#include "foundation/appsettings.h"
#include "gui/report/compositereport.h"
#include "gui/report/pagepreview.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportband.h"
#include "formats/complex.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "dialogs/analysis/analparamwnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/common/progresswnd.h"
#include "widgets/controls/checktree.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/tabbedset.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varrhythmpage.h"
#include "pages/quantframe.h"
#include "pages/quanttabs.h"
#include "pages/rootframe.h"
#include "pages/trends/trendframe.h"
#include "render/complex/avgcomplexview.h"
#include "reports/forms/ecg/ecgfrgmmodel.h"
#include "reports/engine/previewwnd.h"
#include "reports/engine/report.h"
#include "reports/engine/reportforms.h"
#include "reports/mechanics/headedform.h"
#include "shell/pagecontrol.h"
#include "tools/gallery/pagecheck.h"
#include "tools/gallery/picturecheck.h"
#include "tools/gallery/quantcheck.h"
#include "tools/gallery/studylists.h"
#include "tools/gallery/textcheck.h"

namespace gallery {

namespace {

// How many of the analysed study's episodes the pictures put into the report.
constexpr std::size_t kGalleryIncludedEpisodes = 6;
// The trends a physician ticks for the comparative trends report: heart rate and RR, ventricular
// extrasystoles, NN and two variability measures, ST shift and slope, QT, QTc and T amplitude.
constexpr int kGalleryTickedTrends[] = { 0, 1, 2, 20, 22, 24, 27, 28, 30, 34, 39, 46 };

// How long a settling window must go without a layout, move, resize or one-shot timer to count as
// settled.
constexpr int kSettleMs = 150;
// How many pages of each report form are pictured; every page is judged.
constexpr int kPicturedPages = 2;

// A menu item's text as the user reads it: no accelerator mark, no trailing ellipsis.
QString CommandText(const QAction& action)
{
    QString text = action.text();
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text.trimmed();
}

// The commands pictured by what they open must not change the study, its files or the system:
// these save, close, delete, export, send, print, edit, run outside programs or reach recorders
// (whose windows start a device search).
std::vector<const QAction*> CommandsLeftOut(const TMainMenus& m)
{
    return { m.MenuTransmitData, m.MenuReceiveData, m.MenuFuncProbe, m.MenuClearMem, m.MenuSetTime, m.MenuCloseApp,
        m.MenuSaveData, m.MenuCloseData, m.MenuDeleteData, m.MenuSplitData, m.MenuSaveSelected, m.MenuExportData,
        m.MenuEmailData, m.MenuUndo, m.MenuFlatBase, m.MenuPreviewReport, m.MenuPrintReport, m.MenuSaveReport,
        m.MenuSendReport, m.MenuSendToHIS, m.MenuPrintDiary, m.MenuHelpContent, m.ToolGotoButton };
}

void CollectCommands(const QList<QAction*>& actions, std::vector<QAction*>& out)
{
    for (QAction* action : actions) {
        if (QMenu* menu = action->menu()) {
            // What the menu does as it opens (enabling its items) comes first, as for the user.
            Q_EMIT menu->aboutToShow();
            CollectCommands(menu->actions(), out);
        } else if (!action->isSeparator()) {
            out.push_back(action);
        }
    }
}

// Where a page draws what it shows: its view area below the header strip (whose captions show
// whether or not the view draws), else the whole page, in the window's pixels.
QRect ViewRegion(const TRootFrame& frame, const QWidget& window)
{
    const QWidget* view = frame.ViewPanel != nullptr ? static_cast<const QWidget*>(frame.ViewPanel) : &frame;
    QRect region(view->mapTo(&window, QPoint(0, 0)), view->size());
    if (frame.HeaderPanel != nullptr && frame.HeaderPanel->parentWidget() == view && frame.HeaderPanel->isVisible())
        region.setTop(frame.HeaderPanel->mapTo(&window, QPoint(0, frame.HeaderPanel->height())).y());
    return region;
}

// Where `widget` shows in the window's pixels.
QRect WidgetRegion(const QWidget& widget, const QWidget& window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// Counts, while it lives, the prints of a form's body bands (its detail and strings bands, which
// print what the form has to show): a form none of whose body bands printed, printed its heading
// alone.
class BodyPrints
{
public:
    explicit BodyPrints(gui::ReportForm& form)
    {
        for (const auto& band : form.Bands()) {
            if (band->Kind != gui::BandKind::Detail && band->Kind != gui::BandKind::Strings)
                continue;
            m_saved.emplace_back(band.get(), band->AfterPrint);
            band->AfterPrint = [this, original = band->AfterPrint](gui::ReportBand& printed) {
                ++Count;
                if (original)
                    original(printed);
            };
        }
    }
    ~BodyPrints()
    {
        for (auto& [band, handler] : m_saved)
            band->AfterPrint = std::move(handler);
    }
    BodyPrints(const BodyPrints&) = delete;
    BodyPrints& operator=(const BodyPrints&) = delete;

    int Count = 0;

private:
    std::vector<std::pair<gui::ReportBand*, std::function<void(gui::ReportBand&)>>> m_saved;
};

// A page the program builds, not the empty base a sheet gets while none exists.
bool IsBuiltPage(const TRootFrame* frame)
{
    return frame != nullptr && typeid(*frame) != typeid(TRootFrame);
}

// The first quantum that holds beats, of the ST or the QT analysis: where the quantum views have a
// quantum to show. -1 when there is none.
template <class List> std::int32_t FirstFilledQuantum(const List& quanta)
{
    for (std::int32_t i = 0; i < quanta.Count(); ++i)
        if (quanta[i]->ComplexCount > 0)
            return quanta[i]->Position;
    return -1;
}

// Whether `frame` is a quantum page showing its quantum picture with no quantum in it.
bool ShowsNoQuantum(TRootFrame& frame)
{
    auto* page = dynamic_cast<TQuantFrame*>(&frame);
    if (page == nullptr)
        return false;
    const TQuantQuantumTab& tab = page->QuantumTab();
    return tab.Paint != nullptr && tab.Paint->isVisible() && tab.View != nullptr && QuantumViewEmpty(*tab.View);
}

// A widget or timer as the still-changing note names it: its class and object name, and the
// window it belongs to by its class and title.
QString ObjectName(const QObject& object)
{
    QString name = QString::fromLatin1(object.metaObject()->className());
    if (!object.objectName().isEmpty())
        name += QStringLiteral(" «") + object.objectName() + QStringLiteral("»");
    const QObject* owner = &object;
    while (owner != nullptr && !owner->isWidgetType())
        owner = owner->parent();
    if (owner == nullptr)
        return name;
    const QWidget* window = static_cast<const QWidget*>(owner)->window();
    const QString title = window->windowTitle().isEmpty()
        ? QString()
        : QStringLiteral(" «") + window->windowTitle() + QStringLiteral("»");
    if (window == &object)
        return name + title;
    return name + QStringLiteral(" in ") + QString::fromLatin1(window->metaObject()->className()) + title;
}

QString ChangeName(QEvent::Type type)
{
    switch (type) {
    case QEvent::LayoutRequest:
        return QStringLiteral("laid out again");
    case QEvent::Resize:
        return QStringLiteral("resized");
    case QEvent::Move:
        return QStringLiteral("moved");
    case QEvent::Show:
        return QStringLiteral("shown");
    case QEvent::Hide:
        return QStringLiteral("hidden");
    case QEvent::Polish:
        return QStringLiteral("polished");
    default:
        return QStringLiteral("fired");
    }
}

// Watches what a window does while it settles: a layout laid again, a widget moved, resized,
// shown or hidden, or one of its one-shot timers fired; the last change kept with what made it.
class SettleWatch : public QObject
{
public:
    SettleWatch() { qApp->installEventFilter(this); }
    ~SettleWatch() override { qApp->removeEventFilter(this); }

    qint64 LastChange = 0; // on `Clock`
    QElapsedTimer Clock;

    // What changed last and how.
    QString LastChanged() const
    {
        const QString what = m_last != nullptr ? ObjectName(*m_last)
                                               : QString::fromLatin1(m_lastClass) + QStringLiteral(" (since gone)");
        return what + QLatin1Char(' ') + ChangeName(m_lastType);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Polish:
            note(*watched, event->type());
            break;
        case QEvent::Timer:
            if (const auto* timer = qobject_cast<const QTimer*>(watched); timer != nullptr && timer->isSingleShot())
                note(*watched, event->type());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Named only when the limit runs out, by when the object may be gone.
    void note(QObject& changed, QEvent::Type type)
    {
        const qint64 now = Clock.elapsed();
        // A layout request climbs from the widget that changed to its window: the widget is the
        // one to name, unless its ancestor goes on changing after the widget has been still.
        const bool climbing = type == QEvent::LayoutRequest && m_lastType == QEvent::LayoutRequest
            && now - m_lastNoted < kSettleMs && m_last != nullptr && m_last->isWidgetType() && changed.isWidgetType()
            && static_cast<QWidget&>(changed).isAncestorOf(static_cast<QWidget*>(m_last.data()));
        LastChange = now;
        if (climbing)
            return;
        m_lastNoted = now;
        m_last = &changed;
        m_lastClass = changed.metaObject()->className();
        m_lastType = type;
    }

    QPointer<QObject> m_last;
    qint64 m_lastNoted = 0; // when m_last changed
    const char* m_lastClass = "";
    QEvent::Type m_lastType = QEvent::None;
};

// What the shown windows still wait on, described: a widget not yet given its size, or a one-shot
// timer of theirs still to fire. Empty when nothing.
QString Waiting()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (const QTimer* timer : window->findChildren<QTimer*>())
            if (timer->isActive() && timer->isSingleShot())
                return ObjectName(*timer) + QStringLiteral(" still to fire");
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.push_back(window);
        for (const QWidget* widget : widgets)
            if (widget->isVisible() && widget->testAttribute(Qt::WA_PendingResizeEvent))
                return ObjectName(*widget) + QStringLiteral(" not yet given its size");
    }
    return QString();
}

} // namespace

std::optional<QString> Settle(TAppMainWnd* window, qint64 longestMs)
{
    SettleWatch watch;
    watch.Clock.start();
    QString waiting;
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window != nullptr)
            window->ApplicationEventsIdle();
        waiting = Waiting();
        const qint64 now = watch.Clock.elapsed();
        const bool changing = now - watch.LastChange < kSettleMs;
        if (waiting.isEmpty() && !changing)
            return std::nullopt;
        if (now >= longestMs)
            return changing ? watch.LastChanged() : waiting;
    }
}

std::vector<QString> TextFaults(const QWidget& shown)
{
    std::vector<QString> faults;
    for (const ClippedText& clipped : FindClippedTexts(shown))
        faults.push_back(DescribeClippedText(clipped));
    for (const ClippedText& elided : FindElidedTexts(shown))
        faults.push_back(DescribeClippedText(elided));
    return faults;
}

TGalleryRun::TGalleryRun(QString folder, QSize windowSize)
    : m_folder(std::move(folder))
    , m_size(windowSize)
{
    QDir().mkpath(m_folder);
}

void TGalleryRun::Settle(TAppMainWnd* window)
{
    if (std::optional<QString> changing = gallery::Settle(window))
        m_unsettled.push_back(
            QStringLiteral("window: still changing after %1 s: ").arg(kLongestSettleMs / 1000) + *changing);
}

void TGalleryRun::NoteUnsettledOnLastShot()
{
    if (m_shots.empty())
        return;
    for (QString& changing : m_unsettled)
        m_shots.back().Clipped.push_back(std::move(changing));
    m_unsettled.clear();
}

void TGalleryRun::NoteStandIn(const QString& name)
{
    if (std::find(m_standIns.begin(), m_standIns.end(), name) == m_standIns.end())
        m_standIns.push_back(name);
}

TGalleryRun::~TGalleryRun()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void TGalleryRun::Prepare(TAppMainWnd::TOptions& options)
{
    options.ShowSplash = false;
    options.CheckUpdates = false;
    options.AutoSave = 0;
    options.ExecModal = [this](QDialog& dialog) { return AnswerDialog(dialog); };
    m_messages = std::make_unique<ScopedMessageScript>([this](const TMessageWnd& box) {
        auto& shown = const_cast<TMessageWnd&>(box);
        const QString what = m_command.isEmpty() ? box.windowTitle() : m_command;
        Keep(shown.grab().toImage(), what + QStringLiteral(": ") + box.MessageText(), ShotKind::Message, {}, &shown);
        return kMrCancel;
    });
}

void TGalleryRun::Attach(TAppMainWnd& window, TResearch* research)
{
    m_window = &window;
    m_research = research;
    window.ShowFileDialog = [](QWidget*, const FileDialogRequest&) { return FileDialogAnswer {}; };
    window.Report()->PreviewContext.ShowModal = [this](TPreviewWnd& preview) { RenderPreview(preview); };
    window.show();
    // After the first show, which restores a stored placement.
    window.resize(m_size);
    qApp->installEventFilter(this);
    Settle(m_window);
}

bool TGalleryRun::AnalyseStudy()
{
    m_window->ApplicationEventsIdle();
    if (!m_window->Menus.MenuRunAnalysis->isEnabled())
        return false;
    m_confirmAnalysis = true;
    m_window->Menus.MenuRunAnalysis->trigger();
    m_confirmAnalysis = false;
    Settle(m_window);
    if (m_research == nullptr || m_research->Results->Complexes.Count() == 0)
        return false;
    // A physician picks some episodes for the report; the pictures show the report with them.
    std::vector<TEpisode>& episodes = m_research->Results->Episodes.Items;
    for (std::size_t i = 0; i < episodes.size() && i < kGalleryIncludedEpisodes; ++i)
        episodes[i].Include = 1;
    for (const int kind : kGalleryTickedTrends)
        m_research->Report->Sum.SelectTrend(kind, true);
    // And some ECG fragments, as the fragment dialog adds them: the expanded view with the strip,
    // the expanded view alone, and standard strips that share a page.
    const TComplexList& beats = m_research->Results->Complexes;
    const std::int32_t count = beats.Count();
    const std::pair<int, std::int32_t> fragments[]
        = { { 0, count / 5 }, { 1, count / 3 }, { 2, count / 2 }, { 2, count * 2 / 3 }, { 2, count * 4 / 5 } };
    for (const auto& [format, beat] : fragments) {
        TEcgFrgmSettings settings;
        settings.Format = format;
        settings.Position = beats[beat]->Position;
        settings.ShowPacer = false;
        if (beat == count / 2)
            settings.Comment = "Фрагмент, выбранный врачом";
        m_research->Report->Ecg.AddItem(EcgFragmentOf(settings));
    }
    PickReportItems();
    return true;
}

void TGalleryRun::PickReportItems()
{
    // As the HRV, ST and QT pages add them: rhythmogram fragments, RR distributions, spectrum
    // segments, etalon + quantum pairs, QT quanta and correlation diagrams with notes, so the
    // analysis forms print.
    TRecognize& results = *m_research->Results;
    TReportItems& items = *m_research->Report;
    const std::int32_t beats = results.Complexes.Count();
    if (beats > 40) {
        items.Rhythm.AddItem(
            TRhythmSite { beats / 10, std::min(beats - 1, beats / 10 + 900), "Фрагмент с нарушениями ритма" });
        items.Rhythm.AddItem(TRhythmSite { beats / 2, beats / 2 + 200, "" });
        // The whole study's RR and differential RR distributions, the night's NN intervals, and two
        // spectrum segments of about four minutes where the day is mostly sinus rhythm (the library
        // analyses a segment only when at least 80 % of its intervals are NN).
        items.VrsRRs.AddItem(TVrsDiagram { 0, 0, 0, -1, -1, 10, "" });
        items.VrsRRs.AddItem(TVrsDiagram { 16, 0, 0, -1, -1, 12, "Дифференциальное распределение" });
        items.VrsRRs.AddItem(TVrsDiagram { 32 + 1, 1.0 / 24, 5.0 / 24, -1, -1, 10, "" });
        items.Spectr.AddItem(
            TSpectrPair { beats * 2 / 10 + 37, std::min(beats - 1, beats * 2 / 10 + 337), 90, 3, "Днем" });
        items.Spectr.AddItem(TSpectrPair { beats * 3 / 10 + 37, std::min(beats - 1, beats * 3 / 10 + 337), 90, 3, "" });
    }
    const std::int32_t stCount = results.StQuants.Count();
    for (std::int32_t i = 1; i <= 4 && stCount > 0; ++i)
        items.Quant.AddItem(TQuantPair { results.StEtalon.Position, results.StEtalonMode,
            results.StQuants[stCount * i / 5]->Position, i == 1 ? "Динамика на нагрузке" : "" });
    const std::int32_t qtCount = results.QtQuants.Count();
    for (std::int32_t i = 1; i <= 2 && qtCount > 0; ++i)
        items.QtQuant.AddItem(TQuantPair { 0, 0, results.QtQuants[qtCount * i / 3]->Position, i == 1 ? "Ночью" : "" });
    if (stCount > 0)
        items.StCorr.AddItem(TQtDiagram { 2, 5, "Смещение и наклон ST" });
    if (qtCount > 0)
        items.QtCorr.AddItem(TQtDiagram { 1, 2, "" });
}

void TGalleryRun::BeginStudy(const QString& key, const QString& title)
{
    m_key = key;
    m_title = title;
    m_serial = 0;
}

void TGalleryRun::Render(const QString& key, const QString& title, bool checked)
{
    if (key != m_key || title != m_title)
        BeginStudy(key, title);
    Settle(m_window);
    RenderPages(checked);
    m_checked = checked;
    RenderCommands();
    // The report set's preview, then every form of it on its own.
    m_command = CommandText(*m_window->Menus.MenuPreviewReport);
    m_window->ApplicationEventsIdle();
    if (m_window->Menus.MenuPreviewReport->isEnabled())
        m_window->Menus.MenuPreviewReport->trigger();
    m_command.clear();
    m_checked = false;
    // Back to the first pages for the next study.
    m_window->UpperPage->setCurrentIndex(0);
    m_window->DownPage->setCurrentIndex(0);
    Settle(m_window);
    NoteUnsettledOnLastShot();
}

std::optional<PictureContent> TGalleryRun::MeasurePage(TRootFrame& frame, const QImage& picture) const
{
    const PictureContent view = MeasurePicture(picture, ViewRegion(frame, *m_window));
    auto* variability = dynamic_cast<TVarFrame*>(&frame);
    if (variability == nullptr)
        return view;
    // The rhythmogram is judged on its own area: the base-rhythm strip and the scroll bar under it
    // draw whether or not it does. It draws the study's beats, so it is empty by right only where
    // the study has none (a blood-pressure study).
    const TVarRhythmPage& rhythm = variability->Rhythm();
    const bool own = &variability->SubPage(variability->SubPageIndex) == &rhythm;
    const bool drawn = rhythm.RhythmPaint != nullptr && rhythm.RhythmPaint->isVisible();
    if (!drawn || StudyBeatCount(m_research) == 0)
        return own ? std::nullopt : std::optional<PictureContent>(view);
    const PictureContent chart = MeasurePicture(picture, WidgetRegion(*rhythm.RhythmPaint, *m_window));
    // Another sub-page shows the rhythmogram above its own view: the picture must show both.
    return own || IsBlank(chart) ? chart : view;
}

void TGalleryRun::NoteMissingQuantum(TRootFrame& frame)
{
    // A study without beats (a blood-pressure study, or none) has no quantum to show.
    if (m_marks.Beat >= 0 && ShowsNoQuantum(frame))
        m_shots.back().Clipped.push_back(QStringLiteral("quantum view: shows no quantum"));
}

void TGalleryRun::NoteMissingRhythmogram(TRootFrame& frame, const QImage& picture)
{
    auto* variability = dynamic_cast<TVarFrame*>(&frame);
    const std::size_t beats = StudyBeatCount(m_research);
    if (variability == nullptr || beats == 0)
        return;
    const TVarRhythmPage& rhythm = variability->Rhythm();
    if (rhythm.RhythmPaint == nullptr || !rhythm.RhythmPaint->isVisible())
        return;
    // The columns that must show a beat: one to a beat of the study from the first in view, as
    // many as the plot holds. The page's own count of beats is not asked: a page that lost them
    // would expect none.
    const TRhythmColumns columns = rhythm.Columns();
    const std::int64_t room = std::max(rhythm.RhythmPaint->width() - columns.Margin - 6, 0);
    const auto expected = static_cast<int>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(beats) - columns.Offset, 0, room));
    const int held = ColumnsHolding(picture, WidgetRegion(*rhythm.RhythmPaint, *m_window), RhythmogramColours());
    if (SeriesMissing(held, expected))
        m_shots.back().Clipped.push_back(
            QStringLiteral("rhythmogram: %1 of the %2 columns with beats in view show a beat").arg(held).arg(expected));
}

void TGalleryRun::RenderPages(bool checked)
{
    std::vector<PageTarget> targets;
    for (int i = 0; i < m_window->UpperPage->count(); ++i)
        targets.push_back({ m_window->UpperPage, i, static_cast<TAppMainWnd::TPage>(i) });
    const std::size_t upperCount = targets.size();
    for (int i = 0; i < m_window->DownPage->count(); ++i)
        targets.push_back({ m_window->DownPage, i, static_cast<TAppMainWnd::TPage>(TAppMainWnd::EcgPage + i) });

    // Something to show on the pages that show a selection: an event, a beat of an ectopic
    // class where there is one, an episode.
    m_marks = PageMarks {};
    if (m_research != nullptr && m_research->Loaded) {
        const TRecognize& r = *m_research->Results;
        for (const auto* list : { &r.Violates.Single, &r.Violates.Group, &r.Violates.TachyBrady })
            if (m_marks.EventAt < 0 && !list->empty()) {
                m_marks.EventAt = list->front().Start;
                m_marks.EventType = list->front().Type;
            }
        for (std::int32_t i = 0; i < r.Complexes.Count() && m_marks.Beat < 0; ++i)
            if (r.Complexes[i]->Class == formats::ComplexClassVentricular)
                m_marks.Beat = i;
        if (m_marks.Beat < 0 && r.Complexes.Count() > 0)
            m_marks.Beat = 0;
        if (!r.Episodes.Items.empty())
            m_marks.EpisodeAt = r.Episodes.Items.front().Position;
        m_marks.StQuantumAt = FirstFilledQuantum(r.StQuants);
        m_marks.QtQuantumAt = FirstFilledQuantum(r.QtQuants);
    }

    // The upper pages first with their pane expanded over the whole window, as a physician who
    // expands it right after the analysis first sees them; then every page in the panes' usual
    // split.
    m_window->UpExpButtonClick();
    Settle(m_window);
    for (std::size_t i = 0; i < upperCount; ++i)
        RenderPage(targets[i], checked, QStringLiteral(", развернута"));
    m_window->UpExpButtonClick();
    Settle(m_window);
    for (const PageTarget& target : targets)
        RenderPage(target, checked, QString());
}

void TGalleryRun::RenderPage(const PageTarget& target, bool checked, const QString& suffix)
{
    TRootFrame* frame = m_window->Frame(target.Page);
    std::int32_t at = m_marks.EventAt;
    if (target.Page == TAppMainWnd::EpisPage)
        at = m_marks.EpisodeAt;
    else if (target.Page == TAppMainWnd::StPage && m_marks.StQuantumAt >= 0)
        at = m_marks.StQuantumAt;
    else if (target.Page == TAppMainWnd::QtPage && m_marks.QtQuantumAt >= 0)
        at = m_marks.QtQuantumAt;
    if (at >= 0)
        m_window->SetPosition(at);
    if (target.Page == TAppMainWnd::VioPage && m_marks.EventAt >= 0)
        m_window->ShowViolationRequested(frame, m_marks.EventType, m_marks.EventAt);
    else if (target.Page == TAppMainWnd::CompPage && m_marks.Beat >= 0)
        m_window->ShowComplexClassRequested(frame, m_marks.Beat);
    else
        target.Control->setCurrentIndex(target.Index);
    Settle(m_window);
    // The trends page shows the trends ticked in its tree, none in a fresh set-up: the first
    // group is ticked as the user ticks it, where it is not ticked yet.
    if (auto* trends = qobject_cast<TTrendFrame*>(frame); trends != nullptr && trends->TreeView != nullptr
        && trends->TreeView->topLevelItemCount() > 0 && trends->TreeView->OnToggle
        && TCheckTree::ItemImage(trends->TreeView->topLevelItem(0)) != ciChecked) {
        QTreeWidgetItem* first = trends->TreeView->topLevelItem(0);
        trends->TreeView->OnToggle(first);
        trends->TreeView->setCurrentItem(first);
        Settle(m_window);
    }
    // A sheet the study has nothing for stays closed to the user too.
    if (target.Control->currentIndex() != target.Index)
        return;
    const QImage picture = m_window->grab().toImage();
    // The episodes page shows an episode only when there is one to choose.
    const bool empty = target.Page == TAppMainWnd::EpisPage && m_marks.EpisodeAt < 0;
    std::optional<PictureContent> content;
    if (checked && IsBuiltPage(frame) && !empty)
        content = MeasurePage(*frame, picture);
    else if (checked && !IsBuiltPage(frame))
        NoteStandIn(target.Control->tabText(target.Index).trimmed());
    const QString pageName
        = QStringLiteral("Страница «") + target.Control->tabText(target.Index).trimmed() + QStringLiteral("»") + suffix;
    Keep(picture, pageName, ShotKind::Page, content, m_window);
    if (checked && IsBuiltPage(frame)) {
        NoteMissingQuantum(*frame);
        NoteMissingRhythmogram(*frame, picture);
    }
    if (IsBuiltPage(frame))
        RenderSubPages(*frame, pageName, checked);
}

void TGalleryRun::RenderSubPages(TRootFrame& frame, const QString& pageName, bool checked)
{
    // The tabs along the foot of a page's view choose what the view shows; the one shown first
    // is pictured with the page.
    TTabbedSet* tabs = frame.findChild<TTabbedSet*>(QString(), Qt::FindDirectChildrenOnly);
    if (tabs == nullptr || !tabs->isVisible())
        return;
    const int first = tabs->TabIndex();
    for (int i = 0; i < tabs->Tabs().Count(); ++i) {
        if (i == first || !tabs->SetTabIndex(i) || tabs->TabIndex() != i)
            continue;
        Settle(m_window);
        const QImage picture = m_window->grab().toImage();
        std::optional<PictureContent> content;
        if (checked)
            content = MeasurePage(frame, picture);
        Keep(picture, pageName + QStringLiteral(", «") + tabs->Tabs().Strings(i) + QStringLiteral("»"), ShotKind::Page,
            content, m_window);
        if (checked) {
            NoteMissingQuantum(frame);
            NoteMissingRhythmogram(frame, picture);
        }
    }
    if (first >= 0 && first != tabs->TabIndex()) {
        tabs->SetTabIndex(first);
        Settle(m_window);
    }
}

void TGalleryRun::RenderCommands()
{
    std::vector<QAction*> commands;
    CollectCommands(m_window->menuBar()->actions(), commands);
    const std::vector<const QAction*> leftOut = CommandsLeftOut(m_window->Menus);
    for (QAction* action : commands) {
        m_window->ApplicationEventsIdle();
        if (!action->isEnabled() || !action->isVisible() || action->isCheckable()
            || std::find(leftOut.begin(), leftOut.end(), action) != leftOut.end())
            continue;
        // Windows a command shows without a modal loop are pictured once it has returned.
        QWidgetList before;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                before.push_back(widget);
        m_command = CommandText(*action);
        action->trigger();
        Settle(m_window);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || before.contains(widget) || qobject_cast<QMenu*>(widget) != nullptr
                || dynamic_cast<TProgressWnd*>(widget) != nullptr)
                continue;
            Keep(widget->grab().toImage(), m_command, ShotKind::Dialog, {}, widget);
            widget->hide();
        }
        m_command.clear();
    }
}

void TGalleryRun::RenderPreview(TPreviewWnd& preview)
{
    m_answered.insert(&preview);
    preview.resize(m_size);
    preview.show();
    Settle(nullptr);
    gui::CompositeReport* composite = preview.Report;
    if (composite == nullptr || preview.ErrorShown || preview.Preview->Pages() == nullptr) {
        Keep(preview.grab().toImage(), m_command, ShotKind::Dialog, {});
        preview.hide();
        m_answered.erase(&preview);
        return;
    }
    preview.TimerTimer();
    Settle(nullptr);
    Keep(preview.grab().toImage(), m_command, ShotKind::Dialog, {});
    // The whole report, saved as a prepared report and read back, shows as it was prepared.
    if (const gui::PageStore* prepared = preview.Preview->Pages(); prepared != nullptr)
        for (QString& misfit : PreparedFileMisfits(*prepared))
            m_shots.back().Clipped.push_back(std::move(misfit));
    // A quantum form prints no value beside a picture that reads "Нет кванта".
    if (m_research != nullptr && m_research->Loaded)
        for (QString& misfit : EmptyQuantumValues(*m_research, AppSettings().ShowDynST))
            m_shots.back().Clipped.push_back(std::move(misfit));
    // The forms are pictured a whole page at a time, as the window's page button shows them.
    preview.PageButtonClick();
    Settle(nullptr);

    TReport& report = *m_window->Report();
    const std::vector<gui::ReportForm*> forms = composite->Forms();
    const auto addReports = composite->AddReports;
    for (gui::ReportForm* form : forms) {
        QString title = QStringLiteral("Раздел отчета");
        int row = -1;
        for (int i = 0; i < TReport::FormCount; ++i)
            if (&report.Form(i) == form) {
                title = ReportPageTitle(i);
                row = i;
            }
        composite->AddReports = [form](gui::CompositeReport& only) { only.Add(*form); };
        int bodyPrints = 0;
        {
            BodyPrints prints(*form);
            if (!preview.BuildPreview(true))
                continue;
            preview.TimerTimer();
            Settle(nullptr);
            bodyPrints = prints.Count;
        }
        const gui::PageStore* pages = preview.Preview->Pages();
        if (pages == nullptr)
            continue;
        // A form that prints a list of the study prints its heading alone exactly when the study's
        // own list is empty: its pages are asked for that, not for more. Asked of what the form
        // printed, a fault that empties a list the study holds would pass as an empty list.
        const std::optional<StudyList> list
            = row >= 0 ? StudyListOf(ReportForms[static_cast<std::size_t>(row)], m_research) : std::nullopt;
        const auto* headed = dynamic_cast<const THeadedForm*>(form);
        const bool titled = headed != nullptr && headed->TitleBand != nullptr;
        FormPageRule rule;
        rule.Content = m_checked;
        rule.HeadingOnly = titled && list.has_value() && list->Count == 0;
        if (titled) {
            rule.Title = LabelTexts(*headed->TitleBand);
            rule.Heading = HeadingTexts(*form);
        }
        std::vector<PageVerdict> verdicts = JudgeFormPages(*pages, rule);
        if (m_checked && titled && !verdicts.empty())
            if (std::optional<QString> fault = HeadingAloneFault(list, bodyPrints, *pages, rule.Title, rule.Heading))
                verdicts.front().Findings.push_back(std::move(*fault));
        // Every item of the list is printed, counted on the pages, not on what the form says it printed.
        if (m_checked && list.has_value() && !verdicts.empty())
            if (std::optional<QString> fault = ItemCountFault(*list, *pages))
                verdicts.front().Findings.push_back(std::move(*fault));
        for (PageVerdict& verdict : verdicts) {
            const QString name = QStringLiteral("Отчет «") + title + QStringLiteral("», страница ")
                + QString::number(verdict.Page + 1);
            if (verdict.Page < kPicturedPages) {
                if (verdict.Page > 0) {
                    preview.NextButtonClick();
                    Settle(nullptr);
                }
                Keep(preview.grab().toImage(), name, ShotKind::Report, verdict.Content);
            } else if (verdict.Faulty()) {
                // The later pages are judged as the first ones; only one with a fault is pictured,
                // on its paper.
                Keep(verdict.Paper, name, ShotKind::Report, verdict.Content);
            } else {
                continue;
            }
            for (QString& finding : verdict.Findings)
                m_shots.back().Clipped.push_back(std::move(finding));
        }
    }
    composite->AddReports = addReports;
    preview.hide();
    m_answered.erase(&preview);
}

int TGalleryRun::AnswerDialog(QDialog& dialog)
{
    if (m_confirmAnalysis) {
        if (auto* start = dynamic_cast<TAnalParamWnd*>(&dialog)) {
            start->FormShow();
            start->ButtonOk->click();
            return dialog.result();
        }
    }
    m_answered.insert(&dialog);
    dialog.show();
    Settle(nullptr);
    const QString title = dialog.windowTitle();
    QString name = m_command.isEmpty() ? title : m_command;
    if (!title.isEmpty() && title != name)
        name += QStringLiteral(" — ") + title;
    Keep(dialog.grab().toImage(), name, ShotKind::Dialog, {}, &dialog);
    dialog.hide();
    m_answered.erase(&dialog);
    return kMrCancel;
}

bool TGalleryRun::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog run modally past the window's seam: pictured and rejected from inside its own loop,
    // so that nothing waits for a user.
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isWindow() && dialog->testAttribute(Qt::WA_ShowModal)
            && m_answered.count(dialog) == 0 && dynamic_cast<TProgressWnd*>(dialog) == nullptr) {
            m_answered.insert(dialog);
            QPointer<QDialog> guarded(dialog);
            QTimer::singleShot(0, dialog, [this, guarded] {
                if (guarded == nullptr)
                    return;
                const QString name = m_command.isEmpty() ? guarded->windowTitle() : m_command;
                Keep(guarded->grab().toImage(), name, ShotKind::Dialog, {}, guarded.data());
                m_answered.erase(guarded.data());
                guarded->reject();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void TGalleryRun::Keep(const QImage& picture, const QString& name, ShotKind kind,
    const std::optional<PictureContent>& content, const QWidget* shown)
{
    static const char* const kinds[] = { "page", "dialog", "message", "report" };
    Shot shot;
    shot.Study = m_title;
    shot.Name = name;
    shot.Kind = kind;
    shot.File = QStringLiteral("%1-%2-%3.png")
                    .arg(m_key, QLatin1String(kinds[static_cast<int>(kind)]))
                    .arg(++m_serial, 3, 10, QLatin1Char('0'));
    shot.Checked = content.has_value();
    shot.Blank = shot.Checked && IsBlank(*content);
    if (shown != nullptr)
        shot.Clipped = TextFaults(*shown);
    for (QString& changing : m_unsettled)
        shot.Clipped.push_back(std::move(changing));
    m_unsettled.clear();
    picture.save(m_folder + QLatin1Char('/') + shot.File);
    m_shots.push_back(shot);
}

std::vector<Shot> TGalleryRun::ClippedShots() const
{
    std::vector<Shot> clipped;
    std::copy_if(
        m_shots.begin(), m_shots.end(), std::back_inserter(clipped), [](const Shot& s) { return !s.Clipped.empty(); });
    return clipped;
}

std::vector<Shot> TGalleryRun::BlankShots() const
{
    std::vector<Shot> blank;
    std::copy_if(m_shots.begin(), m_shots.end(), std::back_inserter(blank), [](const Shot& s) { return s.Blank; });
    return blank;
}

} // namespace gallery
