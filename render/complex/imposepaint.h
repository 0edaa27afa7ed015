#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QRect>

#include "render/small/smallgrid.h"

class QPainter;
struct TComplex;

namespace render {

struct TStripStudy;
struct TSignalFrames;
struct TSurface;

// What the superimposition shows and how.
struct TImposeOptions : small::TOptions
{
    bool Cascade = false; // one lead, each complex shifted right and up
    int CascadeLead = 0;
};

// The layout of a superimposition of `size` for the signal: the position of each complex a grid
// step left of the centre; the leads drawn the cascade lead alone in cascade mode, else those shown
// and, unless AllLeads, used for analysis; always in the signal.
small::TLayout ImposeLayout(
    const QSize& size, const TImposeOptions& options, const TStripStudy& study, const TSignalFrames& signal);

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
