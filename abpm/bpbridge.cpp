/*
 * Turns blood-pressure measurements into the algorithm library's records, calls the library and
 * copies its answers back into the measurements. A ResponceStore owns the buffers a record points
 * to, fills them from program data and checks pointers and counts when reading back. PostProcess
 * computes a measurement's results from its raw signal, AutoCorrect passes those results for all
 * processable measurements to one correction call, and UpdateCorrectionData repeats that call for
 * one measurement with its chosen sources. Each step reads what the one before left in the
 * measurement, so they run in that order.
 */
#include "abpm/bpbridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/loaders/bpmprocessor.h"

namespace {

// Multiplied by the sample rate this caps the samples per call: at 125 samples a second, 22,500.
constexpr double kMaxSignalSeconds = 180;
constexpr double kSlowestRate = 62.5; // too slow for the Korotkoff channel

// One result record with its arrays and text at the capacities of the library's interface. The
// record points into this object, so it never moves.
class ResponceStore
{
public:
    // The capacities count elements, so each is multiplied by its element size to get bytes. The
    // vectors are never resized afterwards, which keeps the pointers set by Reset good for the
    // object's life.
    ResponceStore()
        : m_first(tonalg::kPulseCapacity * tonalg::kPulseElement)
        , m_second(tonalg::kPulseCapacity * tonalg::kPulseElement)
        , m_third(tonalg::kSeriesCapacity * tonalg::kShortElement)
        , m_fourth(tonalg::kSeriesCapacity * tonalg::kShortElement)
        , m_fifth(tonalg::kSeriesCapacity * tonalg::kLongElement)
        , m_sixth(tonalg::kSeriesCapacity * tonalg::kLongElement)
        , m_text(tonalg::kTextCapacity)
    {
        Reset();
    }
    // A copied record would still point into the buffers of the object it came from.
    ResponceStore(const ResponceStore&) = delete;
    ResponceStore& operator=(const ResponceStore&) = delete;

    tonalg::Responce& Record() { return m_record; }

    // A zeroed record with every buffer attached and empty.
    void Reset()
    {
        m_record = tonalg::Responce {};
        // Only the text is wiped. Old bytes may remain in the six array buffers, where the zero
        // counts of the fresh record hide them.
        std::fill(m_text.begin(), m_text.end(), '\0');
        m_record.First = m_first.data();
        m_record.Second = m_second.data();
        m_record.Third = m_third.data();
        m_record.Fourth = m_fourth.data();
        m_record.Fifth = m_fifth.data();
        m_record.Sixth = m_sixth.data();
        m_record.Text = m_text.data();
    }

    // The record as the program holds `from` (arrays beyond a capacity are left empty).
    void Load(const Responce& from, bool valid)
    {
        Reset();
        tonalg::Responce& r = m_record;
        r.Sbp = from.Sbp;
        r.Dbp = from.Dbp;
        r.Map = from.Map;
        r.Hr = from.Hr;
        r.FirstCount = put(from.First, m_first, tonalg::kPulseElement);
        r.SecondPresent = from.SecondPresent ? 1 : 0;
        r.SecondCount = put(from.Second, m_second, tonalg::kPulseElement);
        r.ThirdFourthPresent = from.ThirdFourthPresent ? 1 : 0;
        // The two arrays share one count.
        const size_t shorts = std::min(from.Third.size(), from.Fourth.size()) / tonalg::kShortElement;
        // The shorter array decides: 5 elements in Third and 3 in Fourth copy 3 of each. Beyond
        // the capacity neither is copied and the count stays 0 from Reset.
        if (shorts > 0 && shorts <= static_cast<size_t>(tonalg::kSeriesCapacity)) {
            std::memcpy(m_third.data(), from.Third.data(), shorts * tonalg::kShortElement);
            std::memcpy(m_fourth.data(), from.Fourth.data(), shorts * tonalg::kShortElement);
            r.ThirdFourthCount = static_cast<int32_t>(shorts);
        }
        r.FifthPresent = from.FifthPresent ? 1 : 0;
        r.FifthCount = put(from.Fifth, m_fifth, tonalg::kLongElement);
        r.SixthPresent = from.SixthPresent ? 1 : 0;
        r.SixthCount = put(from.Sixth, m_sixth, tonalg::kLongElement);
        // One byte is held back so that the zero written by Reset still ends a text that fills the
        // buffer.
        const size_t text = std::min(from.Text.size(), m_text.size() - 1);
        if (text > 0)
            std::memcpy(m_text.data(), from.Text.data(), text);
        r.TextLength = static_cast<int32_t>(text);
        r.ErrorFlag = from.ErrorKept ? 1 : 0;
        r.ErrorInfo1 = from.ErrorInfo1;
        r.ErrorInfo2 = from.ErrorInfo2;
        // A shorter block leaves the rest of Library zero; a longer one is cut to its size.
        if (!from.Opaque.empty())
            std::memcpy(r.Library, from.Opaque.data(), std::min(from.Opaque.size(), sizeof r.Library));
        r.Valid = valid ? 1 : 0;
    }

    // The record as the library left it, trusting no count and no pointer of it.
    Responce Read() const
    {
        const tonalg::Responce& r = m_record;
        Responce to;
        to.Sbp = r.Sbp;
        to.Dbp = r.Dbp;
        to.Map = r.Map;
        to.Hr = r.Hr;
        take(r.First, r.FirstCount, m_first, tonalg::kPulseElement, to.First);
        to.SecondPresent = r.SecondPresent != 0;
        take(r.Second, r.SecondCount, m_second, tonalg::kPulseElement, to.Second);
        to.ThirdFourthPresent = r.ThirdFourthPresent != 0;
        take(r.Third, r.ThirdFourthCount, m_third, tonalg::kShortElement, to.Third);
        take(r.Fourth, r.ThirdFourthCount, m_fourth, tonalg::kShortElement, to.Fourth);
        to.FifthPresent = r.FifthPresent != 0;
        take(r.Fifth, r.FifthCount, m_fifth, tonalg::kLongElement, to.Fifth);
        to.SixthPresent = r.SixthPresent != 0;
        take(r.Sixth, r.SixthCount, m_sixth, tonalg::kLongElement, to.Sixth);
        // The length is bounded twice, by the first NUL within the buffer and by the reported
        // count: a count of 10 with a NUL at index 4 gives 4 characters.
        if (r.Text == m_text.data() && r.TextLength > 0) {
            const size_t untilNul = strnlen(m_text.data(), m_text.size());
            to.Text.assign(m_text.data(), std::min(untilNul, static_cast<size_t>(r.TextLength)));
        }
        to.ErrorKept = r.ErrorFlag != 0;
        to.ErrorInfo1 = r.ErrorInfo1;
        to.ErrorInfo2 = r.ErrorInfo2;
        to.Opaque.assign(std::begin(r.Library), std::end(r.Library));
        return to;
    }

private:
    // Returns the number of whole elements copied, not bytes; a trailing partial element is
    // dropped, so 10 bytes of 4-byte elements give 2. An array too large for the buffer is left
    // out entirely rather than cut, because 0 is returned before any copying.
    static int32_t put(const std::vector<uint8_t>& from, std::vector<uint8_t>& buffer, size_t element)
    {
        const size_t count = from.size() / element;
        if (count == 0 || count * element > buffer.size())
            return 0;
        std::memcpy(buffer.data(), from.data(), count * element);
        return static_cast<int32_t>(count);
    }

    static void take(const uint8_t* pointer, int32_t count, const std::vector<uint8_t>& buffer, size_t element,
        std::vector<uint8_t>& to)
    {
        to.clear();
        // The sign is tested before the cast, since a negative count would become a huge size_t. A
        // pointer that the library redirected elsewhere is not followed: `to` stays empty.
        if (pointer != buffer.data() || count <= 0 || static_cast<size_t>(count) * element > buffer.size())
            return;
        to.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(count) * element));
    }

    tonalg::Responce m_record;
    std::vector<uint8_t> m_first, m_second, m_third, m_fourth, m_fifth, m_sixth;
    std::vector<char> m_text;
};

// A copy of a library result into a measurement's result, by the program's copy rules.
void assignResult(TPostProcessData& to, const ResponceStore& store)
{
    TPostProcessData copy;
    copy.Result = store.Read();
    // The record's own Valid field is not consulted. Callers get here only after the library call
    // has succeeded or, for the correction, returned without throwing.
    copy.Valid = true;
    to.Assign(copy);
}

// Folds the journal's codes in pairs, so 3 and 4 both become 2 and 5 becomes 3. Zero and unknown
// codes give 0.
int32_t patientCategory(int32_t code)
{
    switch (code) {
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

void setAll(tonalg::TBpCorrectionRecord& record, int32_t source)
{
    for (auto& g : record.Groups)
        g.Source = source;
}

// The values of a correction record that come from the measurement; every Source stays -1.
tonalg::TBpCorrectionRecord correctionValues(const TBpMeasure& m)
{
    tonalg::TBpCorrectionRecord record;
    // Index i means the same quantity in all five arrays and in record.Groups: SBP, MAP, DBP,
    // pulse. AutoCorrect and UpdateCorrectionData rely on this order too, so a change here must be
    // made there as well.
    const int32_t osc[4] = { m.Osc.Sbp, m.Osc.Map, m.Osc.Dbp, m.Osc.Pulse };
    const int32_t ausc[4] = { m.Ausc.Sbp, m.Ausc.Map, m.Ausc.Dbp, m.Ausc.Pulse };
    const Responce& op = m.OscPost.Result;
    const Responce& ap = m.AuscPost.Result;
    const int32_t oscPost[4] = { op.Sbp, op.Map, op.Dbp, op.Hr };
    const int32_t auscPost[4] = { ap.Sbp, ap.Map, ap.Dbp, ap.Hr };
    const int32_t selected[4] = { m.Sbp, m.Map, m.Dbp, m.Hr };
    const bool combined = m.Method == TBpMeasure::MethodCombined && m.Code == 0;
    for (int i = 0; i < 4; ++i) {
        tonalg::TBpCorrectionGroup& g = record.Groups[i];
        // Each kind of value is marked present only when its method succeeded or its result is
        // valid, so the library can tell a missing value from a zero.
        if (m.Osc.Code == TBpMeasure::CodeSuccess)
            g.Osc = { 1, osc[i] };
        if (m.Ausc.Code == TBpMeasure::CodeSuccess)
            g.Ausc = { 1, ausc[i] };
        if (m.OscPost.Valid)
            g.OscPost = { 1, oscPost[i] };
        if (m.AuscPost.Valid)
            g.AuscPost = { 1, auscPost[i] };
        if (combined)
            g.Combined = { 1, selected[i] };
    }
    return record;
}

// The source of every value when the study-wide correction decides: the library's result of the
// first method that has one, else the recorder's.
int32_t studySource(const TBpMeasure& m)
{
    if (m.Excluded != 0)
        return TAutoCorrectData::Excluded;
    if (m.OscPost.Valid)
        return TAutoCorrectData::OscPostProcessed;
    // The method ranks before the kind of value: a successful oscillometric reading from the
    // recorder is taken even when a valid auscultatory library result exists.
    if (m.Osc.Code == TBpMeasure::CodeSuccess)
        return TAutoCorrectData::OscValue;
    if (m.AuscPost.Valid)
        return TAutoCorrectData::AuscPostProcessed;
    if (m.Ausc.Code == TBpMeasure::CodeSuccess)
        return TAutoCorrectData::AuscValue;
    return TAutoCorrectData::Excluded;
}

} // namespace

TBpLibraryBridge::TBpLibraryBridge() = default;

TBpLibraryBridge::TBpLibraryBridge(const tonalg::TTonalgApi& api)
    : m_api(api)
{
    if (!m_api.Complete())
        return;
    try {
        // The library writes through a pointer to our struct, so a different record size would
        // make it write past the end or misplace fields.
        m_usable = m_api.SizeOfResponce() == static_cast<int32_t>(sizeof(tonalg::Responce));
    } catch (...) {
        m_usable = false;
    }
}

// Defined here because the header only forward-declares TBpmProcessor, and deleting it through the
// unique_ptr needs the complete type.
TBpLibraryBridge::~TBpLibraryBridge() = default;

std::unique_ptr<TBpLibraryBridge> TBpLibraryBridge::Load(const std::string& libraryName)
{
    auto processor = std::make_unique<TBpmProcessor>(libraryName);
    if (!processor->Module())
        return std::make_unique<TBpLibraryBridge>();
    // The wrapper binds the entries untyped; their real types are those of the library's header.
    tonalg::TTonalgApi api;
    api.calculateAdOscMethod = reinterpret_cast<tonalg::TCalculateAdOscMethod>(processor->calculateAdOscMethod);
    api.calculateAdAuscMethod = reinterpret_cast<tonalg::TCalculateAdAuscMethod>(processor->calculateAdAuscMethod);
    api.SizeOfResponce = reinterpret_cast<tonalg::TSizeOfResponce>(processor->SizeOfResponce);
    api.correctionAd = reinterpret_cast<tonalg::TCorrectionAd>(processor->correctionAd);
    auto bridge = std::make_unique<TBpLibraryBridge>(api);
    // The entries copied into m_api belong to the module this object loaded, so the bridge must
    // own it for as long as it may call them.
    bridge->m_processor = std::move(processor);
    return bridge;
}

TBpLibraryPatient TBpLibraryBridge::Patient() const
{
    // Asked anew on each call, so a changed patient or set-up takes effect with the next
    // measurement processed.
    return m_patient ? m_patient() : TBpLibraryPatient {};
}

bool TBpLibraryBridge::CanPostProcess(const TBpAnalysis& bp) const
{
    return m_usable && bp.Count() > 0 && bp.SampleCount() > 0;
}

bool TBpLibraryBridge::IsPostProcessable(const TBpAnalysis& bp, const TBpMeasure& m) const
{
    if (!CanPostProcess(bp) || m.SignalLength == 0)
        return false;
    // Only the low byte counts: a code of 336 (0x150) reduces to 80 and rules the measurement out.
    const uint8_t code = static_cast<uint8_t>(m.Osc.Code & 0xFF);
    return code != 80 && code != 82 && code != 83 && code != 84;
}

tonalg::TBpPostProcessParams TBpLibraryBridge::MakeParams(const TBpAnalysis& bp, const TBpMeasure& m) const
{
    const TBpLibraryPatient patient = Patient();
    const bool auscPerformed = m.Ausc.Code != TBpMeasure::CodeNotPerformed;
    tonalg::TBpPostProcessParams p;
    p.PatientCategory = patientCategory(patient.Category);
    p.Rate = bp.SignalRate();
    p.Age = patient.Age;
    // Whether the auscultatory method was performed picks the set-up byte. The Oscillation fields
    // are not set here; PostProcess fills them between its two library calls.
    p.SetupMode = auscPerformed ? patient.Setup[31] : patient.Setup[30];
    p.SetupByte45 = patient.Setup[45];
    p.Auscultatory = auscPerformed ? 1 : 0;
    p.SetupFlag = (patient.Setup[46] >> 7) & 1;
    return p;
}

void TBpLibraryBridge::PostProcessAll(TBpAnalysis& bp)
{
    if (!CanPostProcess(bp))
        return;
    for (int i = 0; i < bp.Count(); ++i)
        PostProcess(bp, *bp.Measure(i));
}

void TBpLibraryBridge::PostProcess(const TBpAnalysis& bp, TBpMeasure& m)
{
    // Cleared before the check, so a measurement that cannot be processed does not keep results of
    // an earlier run.
    m.OscPost.Clear();
    m.AuscPost.Clear();
    if (!IsPostProcessable(bp, m))
        return;

    const double rate = bp.SignalRate();
    // With a rate of 125 and a SignalLength of 30,000 this gives 22,500. The lower bound of 0
    // matters because a negative value cast to size_t would make reserve throw.
    const int64_t wanted = std::max<int64_t>(
        0, std::min<int64_t>(m.SignalLength, static_cast<int64_t>(std::trunc(rate * kMaxSignalSeconds))));
    std::vector<int16_t> pressure, oscillation, korotkoff;
    pressure.reserve(static_cast<size_t>(wanted));
    oscillation.reserve(static_cast<size_t>(wanted));
    korotkoff.reserve(static_cast<size_t>(wanted));
    for (int64_t i = 0; i < wanted; ++i) {
        // Added in 64 bits so that a large offset cannot overflow.
        const int64_t at = int64_t { m.SignalOffset } + i;
        // Stops at the first position outside the file: offset 900 of 1,000 samples yields 100. A
        // negative offset yields none, as the loop does not skip ahead to 0.
        if (at < 0 || at >= bp.SampleCount())
            break;
        const TBpSignalSample s = bp.Sample(at);
        pressure.push_back(s.Pressure);
        oscillation.push_back(s.Oscillation);
        korotkoff.push_back(s.Korotkoff);
    }
    const auto n = static_cast<int32_t>(pressure.size());

    ResponceStore buffer;
    tonalg::TBpPostProcessParams params = MakeParams(bp, m);
    const bool oscPerformed = m.Osc.Code != TBpMeasure::CodeNotPerformed;

    if (oscPerformed && n > 0) {
        try {
            if (m_api.calculateAdOscMethod(oscillation.data(), pressure.data(), n, &params, &buffer.Record())) {
                assignResult(m.OscPost, buffer);
            } else {
                // Only the library's error information is kept; the result stays invalid.
                const tonalg::Responce& r = buffer.Record();
                m.OscPost.Result.ErrorKept = r.ErrorFlag != 0;
                m.OscPost.Result.ErrorInfo1 = r.ErrorInfo1;
                m.OscPost.Result.ErrorInfo2 = r.ErrorInfo2;
            }
        } catch (...) {
            // Removes whatever was already stored if the exception came after the result was
            // partly assigned.
            m.OscPost.Clear();
        }
    }
    // The auscultatory calculation also gets the oscillation samples, whether or not the
    // oscillometric one succeeded. The pointer refers to a local vector and must not be used after
    // this method returns.
    if (oscPerformed) {
        params.Oscillation = oscillation.data();
        params.OscillationCount = n;
    }
    // The comparison is strict, so a rate of exactly 62.5 skips the auscultatory calculation.
    if (m.Ausc.Code != TBpMeasure::CodeNotPerformed && n > 0 && rate > kSlowestRate) {
        // The record is shared by both calls; without this the oscillometric output could show up
        // in the auscultatory result.
        buffer.Reset();
        try {
            if (m_api.calculateAdAuscMethod(korotkoff.data(), pressure.data(), n, &params, &buffer.Record()))
                assignResult(m.AuscPost, buffer);
        } catch (...) {
            m.AuscPost.Clear();
        }
    }
}

void TBpLibraryBridge::AutoCorrect(TBpAnalysis& bp)
{
    // Collected in study order; taken, stores and records share the index j in the final loop.
    std::vector<TBpMeasure*> taken;
    for (int i = 0; i < bp.Count(); ++i) {
        TBpMeasure& m = *bp.Measure(i);
        m.AutoCorr.Clear();
        m.AutoCorr.Sources = { -1, -1, -1, -1 };
        if (IsPostProcessable(bp, m))
            taken.push_back(&m);
    }
    if (taken.empty())
        return;

    // Each record keeps a pointer into its store, so the stores are held by pointer and stay put
    // when moved around by the vector.
    std::vector<std::unique_ptr<ResponceStore>> stores;
    std::vector<tonalg::TBpCorrectionRecord> records;
    stores.reserve(taken.size());
    records.reserve(taken.size());
    for (TBpMeasure* m : taken) {
        stores.push_back(std::make_unique<ResponceStore>());
        // Loaded even when the post-processing failed; the valid flag passed along tells the
        // library so.
        stores.back()->Load(m->OscPost.Result, m->OscPost.Valid);
        tonalg::TBpCorrectionRecord record = correctionValues(*m);
        record.Result = &stores.back()->Record();
        setAll(record, studySource(*m));
        records.push_back(record);
    }

    try {
        m_api.correctionAd(records.data(), static_cast<int32_t>(records.size()));
    } catch (...) {
        return; // no auto-correction: every result stays cleared
    }

    for (size_t j = 0; j < taken.size(); ++j) {
        TBpMeasure& m = *taken[j];
        const tonalg::TBpCorrectionRecord& record = records[j];
        // Must come before the loop below, which overwrites the four main values with the
        // corrected ones. A value the library did not mark as present becomes 0, and the sources
        // are taken as the library left them.
        assignResult(m.AutoCorr, *stores[j]);
        int32_t* values[4] = { &m.AutoCorr.Result.Sbp, &m.AutoCorr.Result.Map, &m.AutoCorr.Result.Dbp,
            &m.AutoCorr.Result.Hr };
        for (int i = 0; i < 4; ++i) {
            const tonalg::TBpCorrectionGroup& g = record.Groups[i];
            *values[i] = g.Corrected.Present != 0 ? g.Corrected.Value : 0;
            m.AutoCorr.Sources[static_cast<size_t>(i)] = g.Source;
        }
    }
}

void TBpLibraryBridge::UpdateCorrectionData(const TBpAnalysis&, TBpMeasure& m)
{
    // The usable check is needed here because this method calls the library without going through
    // CanPostProcess.
    if (!m_usable || !m.AutoCorr.Valid)
        return;
    auto store = std::make_unique<ResponceStore>();
    store->Load(m.AutoCorr.Result, true);
    tonalg::TBpCorrectionRecord record = correctionValues(m);
    record.Result = &store->Record();

    // The correction counts only if it is switched on for the measurement and none of its four
    // sources is excluded; otherwise the sources follow the measurement's method.
    const bool inForce = (m.Flags & TBpMeasure::FlagAutoCorrect) != 0 && !m.AutoCorr.AnyExcluded();
    if (inForce) {
        const Responce& r = m.AutoCorr.Result;
        const int32_t corrected[4] = { r.Sbp, r.Map, r.Dbp, r.Hr };
        for (int i = 0; i < 4; ++i) {
            tonalg::TBpCorrectionGroup& g = record.Groups[i];
            g.Source = m.AutoCorr.Sources[static_cast<size_t>(i)];
            // Other sources need nothing more, as correctionValues has already entered their
            // values.
            if (g.Source == TAutoCorrectData::Corrected)
                g.Corrected = { 1, corrected[i] };
        }
    } else {
        // A single method's values: the post-processed ones where the measurement prefers them and
        // has them, else the method's own when it succeeded.
        const auto methodSource = [&](const TPostProcessData& post, const TBpMethodValues& values, int32_t postSource,
                                      int32_t valueSource) {
            // When neither condition holds, each Source stays -1 and the library is still called.
            if (m.PrefersPostProcessed() && post.Valid)
                setAll(record, postSource);
            else if (values.Code == TBpMeasure::CodeSuccess)
                setAll(record, valueSource);
        };
        switch (m.Method) {
        case TBpMeasure::MethodOscillometric:
            methodSource(m.OscPost, m.Osc, TAutoCorrectData::OscPostProcessed, TAutoCorrectData::OscValue);
            break;
        case TBpMeasure::MethodAuscultatory:
            methodSource(m.AuscPost, m.Ausc, TAutoCorrectData::AuscPostProcessed, TAutoCorrectData::AuscValue);
            break;
        case TBpMeasure::MethodCombined:
            if (m.Code == 0)
                setAll(record, TAutoCorrectData::Weighted);
            break;
        default:
            break;
        }
    }

    try {
        m_api.correctionAd(&record, 1);
    } catch (...) {
        return; // the measurement keeps its result as it was
    }
    // The library completed the measurement's own result in place.
    const bool valid = m.AutoCorr.Valid;
    // Replaces the whole result, the four main values included. The sources in AutoCorr are not
    // updated from the record.
    m.AutoCorr.Result = store->Read();
    m.AutoCorr.Valid = valid;
}

void LinkBpLibrary(TBpStudyLink& link, TBpLibraryBridge& bridge, const TBpAnalysis& bp)
{
    link.PostProcessAll = [&bridge](TBpAnalysis& a) { bridge.PostProcessAll(a); };
    link.AutoCorrect = [&bridge](TBpAnalysis& a) { bridge.AutoCorrect(a); };
    link.UpdateCorrectionData = [&bridge](TBpAnalysis& a, TBpMeasure& m) { bridge.UpdateCorrectionData(a, m); };
    // This step takes no argument, so it is tied to the `bp` given here, while the others work on
    // the analysis passed to them.
    link.CanPostProcess = [&bridge, &bp] { return bridge.CanPostProcess(bp); };
}
