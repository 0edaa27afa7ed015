#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/datetime.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"

class TResearch;
class TPcpProtocol;

// What an import read from its files, held apart from the study until the import is known to have
// succeeded. Importers fill a record and never touch the study; AdoptImport (ecgset.h) is the one
// place that brings a record into the study, so that an import that fails leaves the study as
// clearing leaves it, with the import's status and nothing of what it read.

// One beat of an import's annotations: its sample at 250 per second from the signal's start.
struct TImportedBeat
{
    std::int64_t Position = 0;
    char Class = 0; // a letter of "NVPAU", or 'F'
    bool Paced = false; // annotated as paced: a study that takes the beat is paced, its type not given
};

struct TImportRecord
{
    // 0 when what follows is whole; otherwise the import's failure, which becomes the study's
    // status as it is.
    std::int32_t Status = 0;
    // Where the source file's bytes were at fault when the import failed on them.
    core::ByteFault Fault;
    // The import has gone so far that a loaded study goes even when it then fails (a signal file
    // whose head was read); before that a failure leaves a loaded study alone.
    bool ReplacesStudy = false;

    // The signal file the study opens, and how: a headerless raw signal (first word 2, two
    // channels) or a signal file with its prefix.
    std::string SignalFile;
    bool RawSignal = false;
    // The import wrote the signal into the private temporary folder: it is marked in the study
    // (clearing the study deletes it with its companions) or, when the import fails, deleted at
    // once with every file of its name.
    bool TemporarySignal = false;

    // Patient, journal and study fields from the signal's prefix or name. The journal is a
    // cleared one (the settings' measurement intervals) until a reader fills it; the sleep times
    // are taken only when the file gives them.
    TPatient Patient;
    TJournal Journal;
    TDateTime StartTime = 0;
    std::optional<TDateTime> SleepStart;
    std::optional<TDateTime> SleepEnd;
    // A BP monitor protocol whose data go over the prefix's (owned by the caller, alive until the
    // record is adopted); null for none.
    const TPcpProtocol* Protocol = nullptr;

    // Kind bits of the companion files beside the signal (motion, rheogram, respiration, SpO2), and
    // the companions read into the study once it holds the signal (empty when there are none).
    std::uint32_t Kind = 0;
    std::string ScreeningFile;
    std::string BpDataFile;

    // The import read an annotation file: its beats (none too) are completed in the study as a
    // recognition run's are.
    bool AnnotationsRead = false;
    // The beats of the import's annotations, in any order. Those outside the signal, or in its
    // last `BeatsEndMargin` samples, are dropped when the record is adopted, and so is each beat
    // on a sample that an earlier one of the list already holds.
    std::vector<TImportedBeat> Beats;
    std::int64_t BeatsEndMargin = 0;
    bool ClusterBeats = false; // the beats are grouped into classes once they are in the study
    // The patient's event marks as diary labels; those outside the signal are dropped.
    std::vector<TPatientLabel> Labels;
    // Sentences the user must know about the import (each ending with a blank), put before the
    // patient note that the signal's prefix gave.
    std::string Note;

    // Patient and journal as a cleared study has them.
    TImportRecord();
};

// A record holding the study's own patient, journal and start (no sleep times), so that a reader
// that fills some fields leaves the others as the study has them.
TImportRecord RecordFieldsOf(const TResearch& study);

// Puts the record's patient, journal and start into the study, and the sleep times it holds.
void ApplyRecordFields(TResearch& study, const TImportRecord& record);

// After beats were appended with TRecognize::AppendComplex: sorts them, computes the RR intervals,
// fixes every beat's bounds, runs the P-wave analysis and marks the beat results changed (ST and
// QT stale).
void FinishImportedBeats(TResearch& study);

// Puts what the user must know about an import (sentences that end with a blank) at the start of
// the study's patient note; it is shown with the patient's data and saved with the study.
void PrependImportNote(TResearch& study, const std::string& text);
