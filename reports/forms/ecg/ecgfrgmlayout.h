#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "study/reportitems/ecgitems.h"

class TResearch;
class TEcgPrint;

// The geometry and texts that the ECG fragments report and the one-page fragment printout share.
// Heights are native report units (0.1 mm) unless named in mm.

// The height of a strip of `rows` channel rows at `amplitude` mm/mV: each row 3 mV rounded to
// whole centimetres, plus 20 mm for the time ticks and boxes (10 mm/mV: 30 mm a row).
int FragmentStripHeightMm(int rows, int amplitude);

// The halves and bits of a stored fragment.
int FragmentStdAmplitude(const TEcgFragment& f);
int FragmentDiscAmplitude(const TEcgFragment& f);
int FragmentStdSpeed(const TEcgFragment& f);
int FragmentDiscSpeed(const TEcgFragment& f);
int FragmentDiscLead(const TEcgFragment& f);
bool FragmentChannel(const TEcgFragment& f, int channel); // 0-2 leads, 3 the pacemaker channel
int FragmentChannelCount(const TEcgFragment& f);
bool FragmentHasStrip(const TEcgFragment& f); // formats 0 and 2
bool FragmentHasDisclosure(const TEcgFragment& f); // formats 0 and 1

// The order the report prints its fragments in: those with an expanded view (formats 0 and 1)
// first, each of them on a page of its own, then the standard-only ones packed on pages; each
// group by position. Indexes into `items`, which stays as it is (sorted by position).
std::vector<int> EcgPrintOrder(const std::vector<TEcgFragment>& items);

// "ЧСС: %d уд/мин", or "Средняя ЧСС: %d уд/мин" under an expanded view shown alone; empty for no
// rate.
QString FragmentRateText(int rate, bool expandedOnly);
// The heart rate at a sample of the study, 0 without beats.
int FragmentRate(const TResearch& study, std::int32_t position);

// The part of a one-page printout: its pictures in a band `band` high; `note` the space s the
// memo takes at the bottom (0 without one).
struct TFrgmPlacement
{
    bool Strip = false;
    bool Disclosure = false;
    double StripTop = 0;
    double StripHeight = 0;
    double DiscTop = 0;
    double DiscHeight = 0;
};
TFrgmPlacement PlaceFrgmPictures(double band, double note, int rows, int amplitude, bool strip, bool disclosure);

// The least height an expanded view is printed with (20 mm).
inline constexpr double kLeastDisclosure = 200;

class TRootReport;
struct TTimeBase;
namespace gui {
class ReportBand;
class ReportImage;
class ReportMemo;
} // namespace gui
namespace render {
struct TStripStudy;
} // namespace render

// A picture of the study's ECG for a fragment form at this pass: the form's colour and the
// counting pass's screen mode, the run's resolution, the study's signal, leads and clock, and the
// "RRAsHrate" preference. `time` and `view` must outlive the picture.
void SetUpFragmentPicture(TEcgPrint& picture, const TRootReport& form, const TResearch& study, const TTimeBase& time,
    const render::TStripStudy& view);

// The components of a fragment's band, each an inset from its left: the expanded view's image,
// the strip's image (framed or not) and the note under them, in 12 points and wrapped.
struct TFragmentParts
{
    gui::ReportImage* Disc = nullptr;
    gui::ReportImage* Strip = nullptr;
    gui::ReportMemo* Note = nullptr;
};
TFragmentParts AddFragmentParts(gui::ReportBand& band, bool framed);

// Renders `picture` at the size of `image` into it.
void RenderFragmentPicture(TEcgPrint& picture, gui::ReportImage& image);

// The scale of one of a fragment's pictures.
struct TFragmentScale
{
    int Amplitude = 10;
    int Speed = 250;
};

// A fragment's two pictures from one set-up `picture`: the strip into `strip` and the expanded
// view into `disclosure`, each only when it is given. The heart-rate caption `rate` goes on the
// strip, or on the expanded view when that prints alone (which then marks no strip's stretch).
void RenderFragmentPictures(TEcgPrint& picture, gui::ReportImage* strip, TFragmentScale stripScale,
    gui::ReportImage* disclosure, TFragmentScale discScale, const QString& rate);
