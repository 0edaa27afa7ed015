// The study file ".rsh" of TResearch: the header, the section order and the study-fields section.

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/fileutils.h"
#include "foundation/profileheader.h"
#include "core/codepage.h"
#include "core/fileio.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"

namespace {

// A set-up reference whose name is empty is replaced by the header that names its set-up.
void resolveProfileReference(TJournal& journal, const std::string& pfmPath)
{
    // A first byte other than zero means that the reference already has a name, and it is kept.
    if (journal.Profile[0] != 0)
        return;
    ProfileHeader stored;
    if (!DecodeProfileHeader(journal.Profile, stored))
        return;
    ProfileHeader found;
    LookupProfileHeader(stored, found, pfmPath);
    std::vector<std::uint8_t> bytes;
    EncodeProfileHeader(found, bytes);
    // The bytes are replaced whole or not at all: an encoding of another size would overrun the
    // field or leave part of the old header in it.
    if (bytes.size() == journal.Profile.size())
        std::copy(bytes.begin(), bytes.end(), journal.Profile.begin());
}

} // namespace

// What identifies the recording of a study whose file holds no UUID: read before the study
// fields, and never changed by the program's own work on the study.
std::string TResearch::recordingIdentity() const
{
    // The UUID is derived from these bytes, so the order and form of the fields must stay fixed:
    // another order would give the same old file a different UUID. Kind and StartTime come from
    // the header, the rest from the patient and journal sections, so all of them must be read
    // before this is called.
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.f64(StartTime);
    out.u32(Kind);
    out.lengthText(Patient->Name);
    out.f64(Patient->BirthDate);
    out.lengthText(Journal->Identifier);
    out.lengthText(Journal->MedCard);
    out.lengthText(Journal->SerialNumber);
    out.f64(Journal->InitTime);
    out.u32(Journal->RecorderWord);
    return std::string(bytes.begin(), bytes.end());
}

// The fields have no tags, so ReadStudyFields must take them in exactly this order and width.
bool TResearch::WriteStudyFields(core::ByteWriter& out) const
{
    out.i32(PacingType);
    out.i32(EcgQuality);
    out.f64(SleepStart);
    out.f64(SleepEnd);
    // The file holds CP1251 while memory holds UTF-8; the reader converts back.
    out.lengthText(core::Utf8ToCp1251(Conclusion));
    out.u8(PartialAnalysis ? 1 : 0);
    out.u8(Lead1Used ? 1 : 0);
    out.u8(Lead2Used ? 1 : 0);
    out.u8(Lead3Used ? 1 : 0);
    out.i32(LeadingLead);
    out.f64(AnalysisTime);
    out.i32(Lead1Quality);
    out.i32(Lead2Quality);
    out.i32(Lead3Quality);
    out.i32(SkipPacing);
    out.i32(SignalFlags);
    out.i32(ConversionChoice);
    out.bytes(Thresholds);
    out.i32(Screening);
    out.f64(ModifiedTime);
    out.f64(ExportTime);
    out.i32(CableAttachments);
    out.i32(PacingChannelRate);
    out.i64(EmiasSession);
    out.u32(ReservedWord);
    out.bytes(StudyUuid);
    out.bytes(ReservedBlock);
    return true;
}

bool TResearch::ReadStudyFields(core::ByteReader& in)
{
    PacingType = in.i32("pacing type");
    EcgQuality = in.i32("ECG quality");
    SleepStart = in.f64("sleep start");
    SleepEnd = in.f64("sleep end");
    // The length is limited to the bytes left in the file, so a damaged length cannot ask for more
    // than there is.
    const std::string conclusion = in.lengthText(in.remaining(), "conclusion");
    // Stops before the conclusion is replaced by a text that was not read. The fields after it are
    // not checked one by one; the final ok() answers for them.
    if (!in.ok())
        return false;
    Conclusion = core::Cp1251ToUtf8(conclusion);
    PartialAnalysis = in.u8("partial analysis") != 0;
    Lead1Used = in.u8("lead 1 used") != 0;
    Lead2Used = in.u8("lead 2 used") != 0;
    Lead3Used = in.u8("lead 3 used") != 0;
    LeadingLead = in.i32("leading lead");
    AnalysisTime = in.f64("analysis time");
    Lead1Quality = in.i32("lead 1 quality");
    Lead2Quality = in.i32("lead 2 quality");
    Lead3Quality = in.i32("lead 3 quality");
    SkipPacing = in.i32("skip pacing");
    SignalFlags = in.i32("signal flags");
    ConversionChoice = in.i32("conversion choice");
    in.bytes(Thresholds, "event thresholds");
    Screening = in.i32("screening");
    ModifiedTime = in.f64("modified time");
    ExportTime = in.f64("export time");
    CableAttachments = in.i32("cable attachments");
    PacingChannelRate = in.i32("pacing channel rate");
    EmiasSession = in.i64("EMIAS session");
    ReservedWord = in.u32("reserved word");
    TStudyUuid stored {};
    in.bytes(stored, "study UUID");
    in.skip(ReservedBlockSize, "reserved block");
    // Whatever the file held in this block is dropped, so the next save writes zeros there.
    ReservedBlock.fill(0);
    // Works only because readSections has already filled the patient and the journal. A stored
    // UUID that IsStudyUuid accepts is kept as it is.
    StudyUuid = IsStudyUuid(stored) ? stored : DerivedStudyUuid(recordingIdentity());

    // Values out of range are corrected and do not fail the section: a pacing type above
    // MaxPacingType becomes -1, and a lead quality of 4 becomes 0 while 3 stays.
    if (PacingType < 0 || PacingType > MaxPacingType)
        PacingType = -1;
    for (std::int32_t* quality : { &Lead1Quality, &Lead2Quality, &Lead3Quality })
        if (*quality < 0 || *quality > 3)
            *quality = 0;
    return in.ok();
}

// Each section's call stands to the left of "&& ok", so it runs even after an earlier failure, and
// one failure keeps the result false to the end. The order of sections is the one readSections
// expects.
bool TResearch::WriteStudyFile(core::ByteWriter& out, bool keepUndoJournal)
{
    TRsHeader header;
    header.SetName(Patient->GetShortName());
    header.SetTime(StartTime);
    const TTimeBase base = TimeBase();
    header.Length = GetRecordedLength(&base);
    header.Kind = Kind;
    header.HasBeats = Results->Complexes.Empty() ? 0 : 1;
    header.Screening = static_cast<std::uint32_t>(Screening);
    // Any type but 0 sets the bit, including the -1 that ReadStudyFields gives for a value out of
    // range.
    header.Flags = PacingType != 0 ? 1 : 0;
    bool ok = header.Write(out);

    ok = Patient->WriteToFile(out) && ok;
    ok = Journal->WriteToFile(out) && ok;
    ok = WriteStudyFields(out) && ok;
    ok = Report->SaveItems(out) && ok;
    ok = Results->WriteToFile(out, keepUndoJournal) && ok;
    // The reader decides by the same bit of the header's Kind whether this section is there, so
    // the two tests must match, or all that follows is read from the wrong place.
    if ((Kind & StudyKindBp) != 0)
        ok = Pressure->WriteSection(out) && ok;
    WriteZeroDwords(out, ReservedSectionWords);
    // Its outcome does not count in the result, just as the reader ignores a failure of this
    // section.
    Results->WritePWaveSection(out);
    return ok;
}

namespace {

// A section whose reader refused its values without naming a field is blamed as a whole, from
// where it starts.
bool refuseSection(core::ByteReader& in, std::size_t start, std::string_view section)
{
    // A reader that has already failed keeps its own fault, which names the field more closely.
    // Otherwise it goes back to the section's start, so that the fault gives that position.
    if (in.ok() && in.seek(start, section))
        in.fail(core::ByteError::Invalid, section);
    return false;
}

} // namespace

// Sections carry no marks, so each must end exactly where the next begins. The start is noted
// before each one for refuseSection, and the first refusal ends the reading.
bool TResearch::readSections(core::ByteReader& in, const std::string& pfmPath, const std::string& bpSignalFile)
{
    std::size_t start = in.position();
    if (!Patient->ReadFromFile(in))
        return refuseSection(in, start, "patient section");
    Patient->StudyDate = StartTime;
    start = in.position();
    if (!Journal->ReadFromFile(in))
        return refuseSection(in, start, "journal section");
    // Done as soon as the journal is read, while a reference without a name can still be looked up
    // by its stored header.
    resolveProfileReference(*Journal, pfmPath);
    start = in.position();
    if (!ReadStudyFields(in))
        return refuseSection(in, start, "study fields section");
    start = in.position();
    if (!Report->LoadItems(in))
        return refuseSection(in, start, "report items section");
    start = in.position();
    if (!Results->ReadFromFile(in))
        return refuseSection(in, start, "analysis results section");
    start = in.position();
    if ((Kind & StudyKindBp) != 0 && !Pressure->ReadSection(in, bpSignalFile))
        return refuseSection(in, start, "blood pressure section");
    start = in.position();
    return SkipDwords(in, ReservedSectionWords) || refuseSection(in, start, "reserved words");
}

std::int32_t TResearch::ReadStudyFile(
    core::ByteReader& in, bool* needsSave, const std::string& pfmPath, const std::string& bpSignalFile)
{
    // An open study is emptied before the header is checked, so a bad header leaves no study open
    // rather than the old one.
    if (Loaded)
        Clear();
    LastFault = {};
    TRsHeader header;
    if (!header.Read(in)) {
        LastFault = in.fault();
        return StudyErrorFormat;
    }
    // Set only after a good header: on StudyErrorFormat the caller's value is untouched. A version
    // 2 header gives true, version 3 false.
    if (needsSave != nullptr)
        *needsSave = header.Version < TRsHeader::CurrentVersion;
    // Both must be set before the sections are read: Kind decides on the blood pressure section,
    // and both go into a derived UUID.
    Kind = header.Kind;
    StartTime = header.GetTime();
    if (!readSections(in, pfmPath, bpSignalFile)) {
        Clear();
        // Taken from the reader after Clear, so the reason stands whatever Clear resets in the
        // study.
        LastFault = in.fault();
        return StudyErrorSection;
    }
    // The P-wave section came last and later than the rest: a file without it, or with a damaged
    // one, still holds the whole study.
    Results->ReadPWaveSection(in);
    return StudyOk;
}

// The bytes are built in memory first, so a section that fails leaves the file on disk untouched.
// The flag does not change what is written; it decides only whether the journals in memory are
// merged and emptied afterwards.
std::int32_t TResearch::SaveStudyFile(const std::string& path, bool keepUndoJournal)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    // The undo journal is emptied only once the file is in place, so that a failed write leaves
    // the journals as they were.
    if (!WriteStudyFile(out, true))
        return StudyErrorSection;
    if (!core::WriteFileAtomically(ChangeFileExt(path, ".rsh"), bytes))
        return StudyErrorCreate;
    if (!keepUndoJournal) {
        Results->Journal.MergeUndoIntoStored();
        Results->Journal.ClearEditJournal();
    }
    return StudyOk;
}

std::int32_t TResearch::LoadStudyFile(const std::string& path, bool* needsSave, const std::string& pfmPath)
{
    std::vector<std::uint8_t> bytes;
    // A file that cannot be read returns here, before ReadStudyFile clears anything, so the study
    // already open stays.
    if (!core::ReadWholeFile(ChangeFileExt(path, ".rsh"), kMaxStudyFileSize, bytes))
        return StudyErrorOpen;
    core::ByteReader in(bytes);
    // The blood pressure signal is expected beside the study file, under the same name with ".ad".
    return ReadStudyFile(in, needsSave, pfmPath, ChangeFileExt(path, ".ad"));
}
