/*
 * Prepares painters for single findings of a study (an episode strip, an ST quantum beside its
 * etalon, a QT quantum, an ECG fragment) and turns them into the images of the JSON export. Each
 * TJsonCreator method makes a painter as a local, has the matching set-up function load study data
 * and display settings into it, and then hands out the finished image. The quantum painters hold
 * pointers into a TQuantScene, so the scene must stay alive until the drawing is done. The strip
 * painters draw into their own Buffer, which is read right after the set-up. A null result means
 * the study has no signal or no quantum at the wanted position.
 */
#include "emias/examplepictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include "core/format.h"
#include "emias/jsoncreator.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/profile.h"
#include "foundation/textutils.h"
#include "render/complex/pairview.h"
#include "render/small/smallview.h"
#include "render/strip/ecgview.h"
#include "render/strip/stripstudy.h"
#include "study/recognize/measures/quantpictures.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/quantpageparts.h"

using emias::TQuantScene;

namespace {

// Stands for a missing measurement in both the QT text and the heart-rate label of the episode
// strip.
constexpr const char* epNoValue = "—";
constexpr int epJsonFontPoints = 10;

struct EpQtMark
{
    const char* Text;
    std::int32_t Align;
};
// The order is that of scene.Qt.Marks: SetUpQtQuantView pairs the two by index, so moving an entry
// here would put its letter on another point of the curve.
constexpr std::array<EpQtMark, TQtQuantPicture::MarkCount> epQtMarks { {
    { "Q", -1 },
    { "R", 0 },
    { "J", -1 },
    { "Tm", 1 },
    { "T", -1 },
} };

// Falls back to 10 bits without a signal. The painters and the millivolt figure of StPairCaption
// both take their resolution from here, which keeps the drawn scale and the printed deviation in
// agreement.
int epAdcBits(const TResearch& study)
{
    return study.Signal != nullptr ? study.Signal->AdcBits : 10;
}

// The painters read the study only; the selection stays out of the export's pictures.
render::TStripStudy epStripStudy(const TResearch& study)
{
    render::TStripStudy strip = render::StripStudyOf(const_cast<TResearch&>(study));
    // The strip is a separate value, so clearing the pointer here leaves the study's own selection
    // as it was.
    strip.Selector = nullptr;
    return strip;
}

// The common set-up of the quantum painters: geometry and grid of the display settings.
void epPrepareQuantView(TQuantView& view, const TJsonBridge& bridge, TQuantScene& scene, int width)
{
    // Research is dereferenced at once, so the callers check HasStudySignal before they come here.
    const TResearch& study = *bridge.Research;
    const TAppSettings& prefs = bridge.Preferences();
    scene.Time = study.TimeBase();
    view.Study = scene.Time;
    view.AdcBits = epAdcBits(study);
    // Keeps the lead count within 1..3: a twelve-lead study is painted with 3 leads, and one that
    // reports 0 still gets 1.
    view.LeadCount = std::clamp(study.EcgLeadCount(), 1, 3);
    view.Rebuild();
    view.SetScreenSize(ScreenSizeCm(prefs.ScreenSize));
    // Grid type and step are fixed for the quantum pictures, while the ECG fragment takes both
    // from the settings.
    view.SetGridType(2);
    view.SetGridStep(10);
    view.Amplitude = AmplitudeCodeToMm(prefs.QuantAmpl);
    view.Speed = SpeedCodeToTenthMm(prefs.QuantSpeed);
    view.PlaceOrigin();
    view.SetSize(width, emias::QuantHeight);
}

// A quantum painter's picture, drawn first when a change left it stale.
template <class View> const QImage& drawnPicture(View& view)
{
    // Both quantum set-ups finish by raising NeedsRedraw, so the first call after a set-up draws.
    // The image returned belongs to the view and must be used or copied while the view exists.
    if (view.NeedsRedraw)
        view.Redraw();
    return view.Picture;
}

} // namespace

namespace emias {

std::string StPairCaption(const TJsonBridge& bridge, std::int32_t position)
{
    if (!bridge.HasStudySignal())
        return {};
    static const char* const kinds[] = { "Ишемическая элевация ST", "Значительная элевация ST",
        "Ишемическая депрессия ST", "Значительная депрессия ST" };
    // Signal units in one millivolt: 100 at 10 bits, doubled by each further bit. At 12 bits that
    // is 400, so a MaxDeviation of -200 prints as 0.50 mV below zero.
    const double unitsPerMv = std::ldexp(100.0, epAdcBits(*bridge.Research) - 10);
    std::string caption;
    for (const auto& episode : bridge.Research->Results->StEpisodes) {
        // The last sample inside the episode: Start 1000 with Length 250 covers 1000..1249. The
        // sum is made in 64 bits so that it cannot overflow near the end of the 32-bit range.
        const std::int64_t last = std::int64_t { episode->Start } + episode->Length - 1;
        // The type test also guards the index into kinds below, which has entries for 1..4 only.
        // The loop goes on after a hit because several episodes may cover the same sample.
        if (position < episode->Start || position > last || episode->Type < 1 || episode->Type > 4)
            continue;
        if (!caption.empty())
            caption += '\n';
        caption += kinds[episode->Type - 1];
        // Leads are stored from 0 and printed from 1. Only the plus needs adding by hand, as the
        // number format writes a minus itself.
        caption += core::Format(" (отв %d, отклонение %s%1.2f мВ)", episode->Lead + 1,
            episode->MaxDeviation > 0 ? "+" : "", episode->MaxDeviation / unitsPerMv);
    }
    return caption;
}

std::string QtQuantInfoText(const TJsonBridge& bridge, const QTQuant& quant)
{
    std::array<std::string, 12> values;
    // Every row starts as a dash, so without a signal or a measured quantum the text still has its
    // full twelve rows and the panel keeps its layout.
    values.fill(epNoValue);
    if (bridge.HasStudySignal() && quant.Status() != 0) {
        const TRecognize& results = *bridge.Research->Results;
        const std::int32_t rate = SliceHeartRate(results.Complexes, quant.Position, results.HeartRateSettings());
        if (rate != 0)
            values[0] = core::Format("%d уд/мин", rate);
        // One sample lasts 4 ms, so an interval of 100 samples prints as 400.
        const auto ms = [](std::int64_t samples) { return core::Format("%d мс", static_cast<int>(samples * 4)); };
        // The corrected intervals are held in tenths of a sample: 1050 becomes 1050 * 4 / 10 = 420
        // ms. The division drops any fraction of a millisecond.
        const auto corrected
            = [](std::int64_t tenths) { return core::Format("%d мс", static_cast<int>(tenths * 4 / 10)); };
        values[1] = ms(quant.Rr);
        values[2] = ms(quant.Qt);
        // RT is not stored, so it is derived: RtM - QtM is minus the distance from Q to R, and
        // adding it to QT moves the start from Q to R. With QT 100, QTm 80 and RTm 70 samples this
        // gives 90 samples, or 360 ms. RTc below follows the same way from the corrected values.
        values[3] = ms(std::int64_t { quant.Qt } + quant.RtM - quant.QtM);
        values[4] = ms(quant.Jt);
        values[5] = ms(quant.QtM);
        values[6] = ms(quant.RtM);
        values[7] = corrected(quant.Qtc);
        values[8] = corrected(std::int64_t { quant.Qtc } + quant.RtMc - quant.QtMc);
        values[9] = corrected(quant.Jtc);
        values[10] = corrected(quant.QtMc);
        values[11] = corrected(quant.RtMc);
    }
    // Runs parallel to values: name k labels value k, so both lists must be changed together. The
    // "~" marks where AlignTextColumns starts the value column.
    static const char* const names[] = { "Средняя ЧСС: ~", "Средний по кванту интервал RR: ~", "Интервал QT: ~",
        "Интервал RT: ~", "Интервал JT: ~", "Интервал QTm: ~", "Интервал RTm: ~", "Корригированный интервал QTc: ~",
        "Корригированный интервал RTc: ~", "Корригированный интервал JTc: ~", "Корригированный интервал QTmc: ~",
        "Корригированный интервал RTmc: ~" };
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0)
            text += '\n';
        text += names[k];
        text += values[k];
    }
    return text;
}

void SetUpEpisodeView(render::TSmallView& view, const TJsonBridge& bridge, const TEpisode& episode)
{
    // Research and its Results are used without a test; EpisodePicture makes sure of them
    // beforehand.
    const TResearch& study = *bridge.Research;
    TRecognize& results = *study.Results;
    const TAppSettings& prefs = bridge.Preferences();
    // Everything is set under the lock so that the strip is drawn once, at its position.
    ++view.UpdateLock;
    view.SetStudy(epStripStudy(study));
    view.SetAllLeads(prefs.AllLeads);
    view.SetLabelFront(prefs.LabelFront);
    view.SetHollowQRS(prefs.HollowQRS);
    view.SetMarkComplex(false);
    view.SetSize(ExampleWidth, EpisodeHeight);
    view.SetAmplitude(AmplitudeCodeToMm(prefs.VioAmpl));
    view.SetSpeed(SpeedCodeToTenthMm(prefs.VioSpeed));
    view.SetLabel(0, QString::fromStdString(ViolateName(episode.Type)));
    view.SetLabel(1, QString::fromStdString(core::TimeToStr(SampleToDateTime(study.TimeBase(), episode.Position))));
    view.SetLabel(2, QString());
    const std::int32_t rate = EpisodeHr(episode, results.Violates, results.Complexes, results.HeartRateSettings());
    view.SetLabel(
        3, QString::fromStdString("ЧСС: " + (rate != 0 ? core::IntToText(rate) : std::string(epNoValue)) + " уд/мин"));
    // The lock is released before SetPosition, since a position set under it would not bring the
    // strip to the buffer. The test keeps the counter from going below zero.
    if (view.UpdateLock > 0)
        --view.UpdateLock;
    view.SetPosition(episode.Position);
}

bool SetUpStPairView(TPairView& view, const TJsonBridge& bridge, const TQuantPair& pair, TQuantScene& scene)
{
    if (!bridge.HasStudySignal())
        return false;
    const TResearch& study = *bridge.Research;
    const TRecognize& results = *study.Results;
    const std::int32_t count = results.StQuants.Count();
    // The index is checked at both ends before it is used on StQuants. The painter and the scene
    // are first touched after this point, so a false result leaves them as they were.
    const std::int32_t i = results.StQuantIndexAt(pair.QuantPos);
    if (i < 0 || i >= count)
        return false;
    const TSegmonApi* library = results.StLibrary;
    // Stays null without the library; MakeStQuantPicture is then called with a null function.
    const TStMakePictureFunc makePicture = library != nullptr ? library->StMakePicture : nullptr;
    // The libraries read the exported study's own signal, never one left from an earlier call.
    const TSignalView signal = SignalViewOf(study.Signal.get());
    epPrepareQuantView(view, bridge, scene, ExampleWidth);

    const TStQuant& quant = *results.StQuants[i];
    MakeStQuantPicture(makePicture, results.Complexes, signal, i, quant, scene.Current);
    // The view keeps the address of the picture inside the scene, not a picture of its own, so the
    // caller's scene has to outlive the painting.
    view.Quantum = &scene.Current;
    view.QuantumColor = QuantumColor(quant.Status());
    view.QuantumPosition = quant.Position;

    const TStQuant& etalon = results.StEtalon;
    // Cleared first so that a view used before cannot show an old etalon. It stays null when the
    // etalon has no status or its position matches no quantum; the current quantum is still drawn
    // alone.
    view.Reference = nullptr;
    if (etalon.Status() != 0) {
        const std::int32_t j = results.StQuantIndexAt(etalon.Position);
        if (j >= 0 && j < count) {
            MakeStQuantPicture(makePicture, results.Complexes, signal, j, etalon, scene.Etalon);
            view.Reference = &scene.Etalon;
            view.ReferenceColor = QuantumColor(etalon.Status());
            view.ReferencePosition = etalon.Position;
        }
    }

    // The library looks at the `depth` quanta from the current one on; nearer the end than that
    // there are not enough of them, and the depths stay 0.
    const int depth = StBrowseDepthOf(bridge.Profile().CurrentProfile);
    view.BrowseDepth = depth;
    FillPairBrowseDepths(view, results, i, depth, std::min(study.EcgLeadCount(), 3));
    view.SetCaption(QString::fromStdString(StPairCaption(bridge, quant.Position)));
    // The fields above are written directly, so the view has to be told that its picture is stale.
    view.NeedsRedraw = true;
    return true;
}

bool SetUpQtQuantView(TQuantView& view, const TJsonBridge& bridge, const TQuantPair& pair, TQuantScene& scene)
{
    if (!bridge.HasStudySignal())
        return false;
    const TResearch& study = *bridge.Research;
    const TRecognize& results = *study.Results;
    // Looked up and range-checked before the view is changed, in the same way as for the ST pair.
    const std::int32_t i = results.QtQuantIndexAt(pair.QuantPos);
    if (i < 0 || i >= results.QtQuants.Count())
        return false;
    epPrepareQuantView(view, bridge, scene, QtQuantWidth);
    const QTQuant& quant = *results.QtQuants[i];
    const TIntervoApi* library = results.QtLibrary;
    // A quantum without measurement comes back with no samples, so it shows no marks.
    MakeQtQuantPicture(library != nullptr ? library->FillImage : nullptr, results.Complexes,
        SignalViewOf(study.Signal.get()), i, quant, scene.Qt);
    view.Quantum = &scene.Qt.Picture;
    view.QuantumColor = QuantumColor(quant.Status());
    view.QuantumPosition = quant.Position;
    // Marks are added one by one, so those of an earlier quantum have to go first.
    view.ClearMarks();
    if (scene.Qt.Picture.Count != 0)
        for (std::size_t m = 0; m < epQtMarks.size(); ++m)
            view.AddMark(scene.Qt.Marks[m], epQtMarks[m].Text, epQtMarks[m].Align);
    // The painter itself is not given this text; QtQuantPicture takes it from the scene and writes
    // it beside the curve.
    scene.Info = QtQuantInfoText(bridge, quant);
    view.NeedsRedraw = true;
    return true;
}

void SetUpEcgFragmentView(render::TEcgView& view, const TJsonBridge& bridge, const TEcgFragment& fragment)
{
    const TAppSettings& prefs = bridge.Preferences();
    view.SetStudy(epStripStudy(*bridge.Research));
    view.SetScreenSize(ScreenSizeCm(prefs.ScreenSize));
    view.SetGridType(static_cast<std::uint8_t>(prefs.GridType));
    view.SetGridStep(prefs.GridStep);
    view.RRAsHrate = prefs.RRAsHrate;
    view.SetHollowQRS(prefs.HollowQRS);
    view.SetShowPQRST(prefs.ShowPQRST);
    view.SetSize(ExampleWidth, QuantHeight);
    // The fragment's position is its centre sample, as the fragment report prints it.
    view.SetPosition(fragment.Position);
    // Flags packs several fields: the low 16 bits are the active lead, bits 16..18 show leads 1..3
    // and bit 19 shows the pacer. 0x00050001 therefore shows leads 1 and 3, with active lead 1 and
    // no pacer. The unsigned copy keeps the masks independent of the sign.
    const auto bits = static_cast<std::uint32_t>(fragment.Flags);
    view.SetShowLead1((bits & (1u << 16)) != 0);
    view.SetShowLead2((bits & (1u << 17)) != 0);
    view.SetShowLead3((bits & (1u << 18)) != 0);
    view.SetShowPacer((bits & (1u << 19)) != 0);
    view.SetActiveLead(static_cast<int>(bits & 0xFFFFu));
    view.SetDisclosure(fragment.Format == 0 || fragment.Format == 1);
    // Only the low half of Amplitudes, and of Speeds below, is used: 0x00140064 gives 100.
    view.SetAmplitude(static_cast<int>(static_cast<std::uint32_t>(fragment.Amplitudes) & 0xFFFFu));
    view.SetSpeed(static_cast<int>(static_cast<std::uint32_t>(fragment.Speeds) & 0xFFFFu));
}

} // namespace emias

QImage* TJsonCreator::EpisodePicture(const TEpisode& episode)
{
    // Tested here because the set-up dereferences the study and its results without asking.
    if (!HasStudySignal())
        return nullptr;
    render::TSmallView view(&ColorTable());
    emias::SetUpEpisodeView(view, *this, episode);
    return KeepPicture(view.Buffer);
}

QImage* TJsonCreator::StPairPicture(const TQuantPair& pair)
{
    // View and scene are locals of one method, so the pointers from one into the other hold while
    // drawnPicture paints.
    TPairView view;
    TQuantScene scene;
    if (!emias::SetUpStPairView(view, *this, pair, scene))
        return nullptr;
    return KeepPicture(drawnPicture(view));
}

QImage* TJsonCreator::QtQuantPicture(const TQuantPair& pair)
{
    TQuantView view;
    TQuantScene scene;
    if (!emias::SetUpQtQuantView(view, *this, pair, scene))
        return nullptr;

    // The measurements go on a white panel right of the quantum.
    auto wide = std::make_unique<QImage>(emias::ExampleWidth, emias::QuantHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the quantum covers only the left 406 of the 720
    // columns.
    wide->fill(Qt::white);
    QPainter painter(wide.get());
    painter.drawImage(0, 0, drawnPicture(view));
    QFont font(QString::fromStdString(GraphFont));
    font.setBold(false);
    font.setItalic(false);
    // Points at 96 picture pixels an inch, as the titles of the pictures are set.
    font.setPixelSize(static_cast<int>(std::lround(epJsonFontPoints * 96.0 / 72.0)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Measured against the target image, so that the column widths and line heights are those the
    // painter will use.
    const QFontMetrics metrics(font, wide.get());
    const QString aligned = AlignTextColumns(QString::fromStdString(scene.Info), true, &metrics);
    std::vector<std::string> lines;
    SplitToStrings(aligned.toStdString(), "\n", lines);
    const int h = metrics.height();
    // Centres the block of lines vertically: 12 lines of 16 pixels would start at (406 - 192) / 2
    // = 107.
    int y = (emias::QuantHeight - h * static_cast<int>(lines.size())) / 2;
    for (const std::string& line : lines) {
        const QString text = QString::fromStdString(line);
        // drawText expects the baseline, hence the ascent added to the top of the line.
        painter.drawText(emias::QtTextLeft, y + metrics.ascent(), text);
        y += metrics.height();
    }
    // The painter has to let go of the image before others read it.
    painter.end();
    // The creator owns the picture from here on. The returned pointer is valid until Picture is
    // replaced.
    Picture = std::move(wide);
    return Picture.get();
}

QImage* TJsonCreator::EcgFragmentPicture(const TEcgFragment& fragment)
{
    if (!HasStudySignal())
        return nullptr;
    // The view owns Buffer and ends with this method, so the picture is handed to KeepPicture
    // before returning.
    render::TEcgView view;
    emias::SetUpEcgFragmentView(view, *this, fragment);
    return KeepPicture(view.Buffer);
}
