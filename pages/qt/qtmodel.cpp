#include "pages/qt/qtmodel.h"

#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

// Above this panel width the threshold captions carry their unit.
constexpr int kQtLabelUnitWidth = 194;

} // namespace

TQtPageState::TQtPageState(TResearch& study)
    : m_study(study)
{
}

void TQtPageState::Update()
{
    const TRecognize& results = *m_study.Results;
    HasBeats = results.Complexes.Count() > 0;
    const int leads = m_study.EcgLeadCount();
    for (int i = 0; i < 3; ++i) {
        Leads[static_cast<std::size_t>(i)].Checked = results.QtLeads[i] != 0;
        Leads[static_cast<std::size_t>(i)].Enabled = leads >= i + 1;
    }
    QtMaxShown = results.QtLongThreshold < 1 ? 0 : results.QtLongThreshold;
    QtMinShown = results.QtShortThreshold < 1 ? 0 : results.QtShortThreshold;
}

bool TQtPageState::HasQuanta() const
{
    return m_study.Results->QtQuants.Count() > 0;
}

std::string TQtPageState::LongLabel(int width)
{
    return width > kQtLabelUnitWidth ? "Порог длинного QT (мс)" : "Порог длинного QT";
}

std::string TQtPageState::ShortLabel(int width)
{
    return width > kQtLabelUnitWidth ? "Порог короткого QT (мс)" : "Порог короткого QT";
}

std::int32_t TQtPageState::QuantToShowAt(std::int32_t position) const
{
    const TRecognize& results = *m_study.Results;
    return QuantToShow(results.QtQuantIndexAt(position), results.QtQuants, position);
}
