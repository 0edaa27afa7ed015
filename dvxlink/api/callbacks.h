#pragma once

#include "formats/tdvxmsrresult.h"

// The callbacks the program hands to the recorder library's exports. Each is called on the thread
// that called the export.

// Download progress of DvxLoadData and DvxLoadAudioNote: (kind, percent); true lets the download go
// on, false asks the driver to stop the stage. Kinds: 1 blood-pressure file, 2 recording memory,
// 3 blood-pressure memory over a plain serial port, 4 re-reading damaged blocks, 5 unpacking,
// 6 a further stage of the AF3 driver, 7 auxiliary signal files and the voice note, 8 the Valenta
// driver's transfer. Each stage reports 0 at its start and 100 at its end.
using TdvxProgressCallback = bool (*)(int kind, int percent);

// Erase progress of DvxClearMemory, in percent.
using TdvxClearCallback = void (*)(int percent);

// The result of a blood-pressure measurement started by DvxPressMeasure: the oscillometric and the
// auscultatory result.
using TdvxMeasureCallback = void (*)(TdvxMsrResult* oscillometric, TdvxMsrResult* auscultatory);
