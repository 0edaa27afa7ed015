#include "pages/qt/qtquanta.h"

#include <algorithm>

#include "core/format.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/profile.h"
#include "render/complex/avgcomplexview.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/measures/quantpictures.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/pagepieces/quantpages.h"

namespace {

constexpr const char* kQtNoValue = "—";

std::string qtMilliseconds(bool measured, std::int64_t value)
{
    return measured ? core::Format("%lld мс", static_cast<long long>(value)) : kQtNoValue;
}

} // namespace

TQtQuanta::TQtQuanta(TResearch& study, const TProfileV27& profile, const TColorTable& colors)
    : m_study(study)
    , m_profile(profile)
    , m_colors(colors)
{
    Values.assign(RowCount, std::string());
}

int TQtQuanta::BrowseDepth() const
{
    std::int32_t depth = m_profile.QtDepth;
    if (depth <= 0)
        depth = BuiltInProfile().QtDepth;
    return std::clamp(depth, 1, 64);
}

bool TQtQuanta::HasEcg() const
{
    return m_study.EcgLeadCount() > 0;
}

void TQtQuanta::Update(TQuantView& view, std::int32_t position, bool showMarks)
{
    TRecognize& results = *m_study.Results;
    const TFillImageFunc fillImage = results.QtLibrary != nullptr ? results.QtLibrary->FillImage : nullptr;
    const TSignalView signal = SignalViewOf(m_study.Signal.get());
    const std::int32_t count = results.QtQuants.Count();
    const std::int32_t a = results.QtQuantIndexAt(position);
    const int n = BrowseDepth();

    view.ClearMarks();
    view.ClearImages();
    view.NeedsRedraw = true;
    if (view.ShowImages) {
        TQtQuantPicture scratch;
        ForEachBrowsedQuantum(a, n, count, [&](std::int32_t i) {
            MakeQtQuantPicture(fillImage, results.Complexes, signal, i, *results.QtQuants[i], scratch);
            view.AddImage(scratch.Picture, QuantumColor(results.QtQuants[i]->Status(), m_colors), i - a);
        });
    }

    Values.assign(RowCount, std::string());
    if (a < 0 || a >= count) {
        view.Quantum = nullptr;
        return;
    }
    const QTQuant& q = *results.QtQuants[a];
    const bool measured = q.Status() != 0;
    Values[0] = core::FormatDateTime("dd.mm.yyyy hh:nn:ss", SampleToDateTime(m_study.TimeBase(), q.Position));
    Values[1] = ComplexCountText(q.ComplexCount);
    Values[2] = QuantQualityText(q.Status());
    // Durations are samples of 4 ms, the corrected ones tenths of a sample, cut toward zero.
    const std::int64_t qt = q.Qt;
    Values[3] = qtMilliseconds(measured, std::int64_t { q.Rr } * 4);
    Values[4] = qtMilliseconds(measured, (qt - q.Jt) * 4);
    Values[6] = qtMilliseconds(measured, qt * 4);
    Values[7] = qtMilliseconds(measured, (qt + q.RtM - q.QtM) * 4);
    Values[8] = qtMilliseconds(measured, std::int64_t { q.Jt } * 4);
    Values[9] = qtMilliseconds(measured, std::int64_t { q.QtM } * 4);
    Values[10] = qtMilliseconds(measured, std::int64_t { q.RtM } * 4);
    Values[12] = qtMilliseconds(measured, std::int64_t { q.Qtc } * 4 / 10);
    Values[13] = qtMilliseconds(measured, (std::int64_t { q.Qtc } + q.RtMc - q.QtMc) * 4 / 10);
    Values[14] = qtMilliseconds(measured, std::int64_t { q.Jtc } * 4 / 10);
    Values[15] = qtMilliseconds(measured, std::int64_t { q.QtMc } * 4 / 10);
    Values[16] = qtMilliseconds(measured, std::int64_t { q.RtMc } * 4 / 10);

    MakeQtQuantPicture(fillImage, results.Complexes, signal, a, q, QuantPicture);
    view.QuantumColor = QuantumColor(q.Status(), m_colors);
    view.QuantumPosition = q.Position;
    view.Quantum = &QuantPicture.Picture;
    if (showMarks && QuantPicture.Picture.Count != 0) {
        static const char* const names[TQtQuantPicture::MarkCount] = { "Q", "R", "J", "Tm", "T" };
        static const std::int32_t alignments[TQtQuantPicture::MarkCount] = { -1, 0, -1, 1, -1 };
        for (int mark = 0; mark < TQtQuantPicture::MarkCount; ++mark)
            view.AddMark(QuantPicture.Marks[mark], names[mark], alignments[mark]);
    }
}

TQuantMove TQtQuanta::StepFrom(std::int32_t position, int direction) const
{
    const TRecognize& results = *m_study.Results;
    return QuantMoveFrom(results.Complexes, results.QtQuants, results.QtQuantIndexAt(position), direction);
}

bool TQtQuanta::SelectQuant(std::int32_t position, bool averagedOnly) const
{
    const TRecognize& results = *m_study.Results;
    return SelectQuantOnEcg(*m_study.Selection, results.Complexes, results.QtQuantAt(position), averagedOnly);
}

std::string TQtQuanta::PictureHint(const TQuantView& view, int x, int y) const
{
    (void)x;
    if (!HasEcg())
        return {};
    int distance = 0;
    int lead = 0;
    std::string hint;
    if (view.Geometry().LeadAtY(y, distance, lead))
        hint = QuantLeadHint(lead, distance);
    return hint + QuantMeterHint;
}

std::array<bool, 3> TQtQuanta::Leads() const
{
    const TRecognize& results = *m_study.Results;
    return { results.QtLeads[0] != 0, results.QtLeads[1] != 0, results.QtLeads[2] != 0 };
}

bool TQtQuanta::StoreLeads(std::array<bool, 3>& states, int clicked)
{
    if (!states[0] && !states[1] && !states[2] && clicked >= 0 && clicked < 3)
        states[static_cast<std::size_t>(clicked)] = true;
    TRecognize& results = *m_study.Results;
    bool changed = false;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t flag = states[i] ? 1 : 0;
        if (results.QtLeads[i] != flag) {
            results.QtLeads[i] = flag;
            results.QtDirty = 1;
            changed = true;
        }
    }
    return changed;
}
