#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "render/smallgrid.h"

class QPainter;
struct TComplex;

namespace render {

struct TStripStudy;
struct TSignalFrames;
struct TSurface;

// What the superimposition shows and how.
struct TImposeOptions
{
    int Speed = 500; // tenths of mm/s
    int Amplitude = 0; // mm/mV
    std::array<bool, 3> Shown { true, true, true }; // leads 1-3
    bool AllLeads = false; // every lead shown, not only those used for analysis
    bool Cascade = false; // one lead, each complex shifted right and up
    int CascadeLead = 0;
    bool LabelFront = false; // labels boxed over the traces, else plain under them
    std::array<QString, 4> Labels; // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right
    QImage Overlay; // drawn at (4, 4) with its transparency (small::TransparentOverlay)
    QFont Font;
};

// The layout of a superimposition of `size` for the signal: the scale (the position of each
// complex a grid step left of the centre), the leads drawn (the cascade lead alone in cascade mode;
// else shown and, unless AllLeads, used for analysis; always in the signal) and their baselines.
struct TImposeLayout
{
    small::TScale Scale;
    std::array<bool, 3> Drawn {};
    std::array<int, 3> Baselines {};

    static TImposeLayout Of(
        const QSize& size, const TImposeOptions& options, const TStripStudy& study, const TSignalFrames& signal);
};

// The isoelectric level of each lead (0 for leads the signal lacks) in the 30 samples before the
// complex, held inside the signal near its ends.
std::array<std::int32_t, 3> ImposeLevels(const TSignalFrames& signal, const TComplex& complex);

// The complexes drawn over each other into the target: each from 30 samples before its position
// to its end, aligned on its position and levelled on its own isoelectric line per lead, the others
// faded in their class colours and `current` last in full colour (when it has an extent); in
// cascade mode one lead with each further complex 6 pixels right and 4 up. Under them the paper,
// grid, overlay and boxed labels, over them the labels again (boxed when LabelFront). In cascade
// mode an empty bottom-right label reads "Отв n". Only samples of the signal are read; a target
// less than 3 pixels high gets the background alone. Nothing is painted outside the target.
void PaintSuperimposition(QPainter& p, const QRect& target, const TSurface& surface, const TStripStudy& study,
    const TImposeOptions& options, const std::vector<const TComplex*>& complexes, const TComplex& current);

} // namespace render
