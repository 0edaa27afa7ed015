#pragma once

#include <cstdint>

#include "formats/complex.h"
#include "formats/qtquant.h"
#include "formats/quantpicture.h"
#include "formats/signalview.h"
#include "formats/stquant.h"
#include "outside/intervo/intervo.h"
#include "outside/segmon/segmon.h"
#include "study/recognize/beats/complexlist.h"

// The pictures of ST and QT quanta that the ST and QT pages, the quantum reports and the
// health-service export draw: the averaged beat of a quantum as the ST library ("StMakePicture")
// or the QT library ("FillImage") paints it from the quantum's eight beats.
//
// Quantum i is made of the beats 8i .. 8i + 7 of the position-sorted beat list; the libraries
// read those eight pointers of the list's own item array. A quantum whose eight beats are not all
// in the list any more (the list shrank after the quanta were built) gets no picture instead of
// letting the library read past the array.

// The picture entries: the eight beat pointers of the quantum, the quantum, the picture to fill
// (the caller has zeroed it) and the study's signal; the QT entry (TIntervoApi::FillImage) also
// the beat count, always 8. The picture with its marks (TQtQuantPicture) is the QT library's.
using TStMakePictureFunc = decltype(TSegmonApi::StMakePicture);
using TFillImageFunc = decltype(TIntervoApi::FillImage);

// Whether the eight beats of quantum `index` are in the list.
bool QuantBeatsPresent(const TComplexList& beats, std::int32_t index);

// Zeroes the picture, then lets the ST library paint `quant` from the beats of quantum
// `beatsOf` (for the etalon: the quantum at the etalon's position with the etalon's own values)
// over `signal`, the signal of the study the beats belong to. False, with the picture empty, when
// there is no entry or the beats are missing. The sample count the library leaves is held to
// 0..512.
bool MakeStQuantPicture(TStMakePictureFunc entry, const TComplexList& beats, const TSignalView& signal,
    std::int32_t beatsOf, const TStQuant& quant, TQuantPicture& picture);

// The same with the QT library over `signal`; a quantum whose second word (Status) is 0 holds no measured beat,
// so its picture's sample count is set to 0 after the call (the marks are then not shown).
bool MakeQtQuantPicture(TFillImageFunc entry, const TComplexList& beats, const TSignalView& signal,
    std::int32_t beatsOf, const QTQuant& quant, TQtQuantPicture& picture);
