#pragma once

#include <cstdint>
#include <string>

#include "formats/qtquant.h"
#include "formats/quantpicture.h"
#include "outside/intervo/intervo.h"
#include "study/signal/timebase.h"

struct TJsonBridge;
struct TEcgFragment;
struct TEpisode;
struct TQuantPair;
class TPairView;
class TQuantView;
namespace render {
class TEcgView;
class TSmallView;
} // namespace render

// The example pictures of the ECG findings graphs: the strip around a marked episode, an ST
// quantum beside the etalon, a QT quantum with its measurements and an ECG fragment. Each set-up
// below prepares a painter for one item of the study the bridge holds, so that what the painter
// is told can be checked apart from the pixels; TJsonCreator draws the pictures with them.
namespace emias {

inline constexpr int ExampleWidth = 720;
inline constexpr int EpisodeHeight = 192;
inline constexpr int QuantHeight = 406;
inline constexpr int QtQuantWidth = 406;
inline constexpr int QtTextLeft = 436;

// What the quantum painters read while they paint: the pictures the analysis libraries fill, the
// study's time base and the information text of a QT quantum (with its "~" column markers).
struct TQuantScene
{
    TTimeBase Time;
    TQuantPicture Current {};
    TQuantPicture Etalon {};
    TQtQuantPicture Qt {};
    std::string Info;
};

// One line per ST episode whose span holds the sample, in list order: the episode's kind and
// " (отв %d, отклонение %s%1.2f мВ)" with the lead from 1, "+" for a rise and the deviation in
// millivolts of the signal's ADC resolution, with the decimal comma. Empty when none holds it.
std::string StPairCaption(const TJsonBridge& bridge, std::int32_t position);

// The QT quantum's information text: heart rate and eleven intervals, each value after a "~"
// marker; "—" for every value of a quantum without measurement (and for a heart rate of 0).
std::string QtQuantInfoText(const TJsonBridge& bridge, const QTQuant& quant);

// The strip painter centred on the episode, with the corner labels (name, time of day, heart
// rate), the display settings' amplitude and speed, drawn once.
void SetUpEpisodeView(render::TSmallView& view, const TJsonBridge& bridge, const TEpisode& episode);

// The pair painter on the ST quantum at the pair's position with the study's current etalon,
// the browsing depths per lead and the episode caption. False (the painter untouched) when the
// study has no ST quantum there.
bool SetUpStPairView(TPairView& view, const TJsonBridge& bridge, const TQuantPair& pair, TQuantScene& scene);

// The quantum painter on the QT quantum at the pair's position with its five marks, and the
// information text in the scene. False when the study has no QT quantum there.
bool SetUpQtQuantView(TQuantView& view, const TJsonBridge& bridge, const TQuantPair& pair, TQuantScene& scene);

// The ECG painter on the fragment: its leads, amplitude and speed, the disclosure view for view
// codes 0 and 1, the plain strip otherwise.
void SetUpEcgFragmentView(render::TEcgView& view, const TJsonBridge& bridge, const TEcgFragment& fragment);

} // namespace emias
