/*
 * Builds a band and looks up the strings line being printed, giving null while the current index
 * is outside `Lines`.
 */
#include "gui/report/reportband.h"

#include <utility>

namespace gui {

ReportBand::ReportBand(BandKind kind, QString name)
    : Name(std::move(name))
    , Kind(kind)
{
}

const StringsLine* ReportBand::CurrentItem() const
{
    if (m_currentLine < 0 || m_currentLine >= static_cast<int>(Lines.size()))
        return nullptr;
    return &Lines[static_cast<std::size_t>(m_currentLine)];
}

} // namespace gui
