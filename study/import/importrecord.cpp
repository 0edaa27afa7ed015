#include "study/import/importrecord.h"

#include "study/research/research.h"

TImportRecord::TImportRecord()
{
    Patient.Clear();
    Journal.Clear();
}

TImportRecord RecordFieldsOf(const TResearch& study)
{
    TImportRecord record;
    record.Patient = *study.Patient;
    record.Journal = *study.Journal;
    record.StartTime = study.StartTime;
    return record;
}

void ApplyRecordFields(TResearch& study, const TImportRecord& record)
{
    study.Patient->Assign(record.Patient);
    *study.Journal = record.Journal;
    study.SetStartTime(record.StartTime);
    if (record.SleepStart)
        study.SetSleepStart(*record.SleepStart);
    if (record.SleepEnd)
        study.SetSleepEnd(*record.SleepEnd);
}

void FinishImportedBeats(TResearch& study)
{
    TRecognize& results = *study.Results;
    results.EnsureSorted();
    results.RecalcRR();
    results.FixAllComplexes();
}

void PrependImportNote(TResearch& study, const std::string& text)
{
    study.Patient->SetNote(text + study.Patient->Note);
}
