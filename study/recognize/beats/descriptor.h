#pragma once

#include <cstdint>
#include <span>

#include "formats/signalview.h"

class TEcgSource;

// The shape descriptor of a beat: twelve floats (TComplex::Descriptor) that the beat classes and
// the similar-complex search compare by squared Euclidean distance.
//
// The beat draws a loop in the plane of two leads (x = first lead, y = second lead). Two windows
// around the beat position are taken: A of 35 samples and B of 61 samples, both starting at
// s = position - 18 (position - 17 for positions of 17 and below: position - 17.5 cut toward
// zero). Each loop is centred on its mid-range, resampled by arc length to 16 points, and reduced
// to the cosine-transform coefficients 1..3 of each coordinate: (Cx1, Cy1, Cx2, Cy2, Cx3, Cy3).
// The descriptor is A's six values then B's six, with B's first pair (values 6 and 7) weighted by
// 0.1. Units: ADC units of the signal.
//
// Samples are read in place, never copied beyond the two windows. A window sample before the
// first frame or after the last reads as the first or last frame (clamped), so beats near either
// end of the signal get a descriptor without reading outside the mapping. A lead index outside
// the signal's leads is held to the nearest lead. An empty signal gives twelve zeros.

inline constexpr int ShapeDescriptorSize = 12;

void ComputeShapeDescriptor(const TSignalView& signal, std::int32_t position, std::int32_t firstLead,
    std::int32_t secondLead, std::span<float, ShapeDescriptorSize> out);
void ComputeShapeDescriptor(const TEcgSource& signal, std::int32_t position, std::int32_t firstLead,
    std::int32_t secondLead, std::span<float, ShapeDescriptorSize> out);

// The six loop values of one window (x and y of equal length, at most 64 points). Three or fewer
// distinct consecutive points give six zeros.
void LoopCoefficients(std::span<const float> x, std::span<const float> y, std::span<float, 6> out);
