#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QString>

#include "foundation/colortable.h"
#include "render/trend/trendkinds.h"
#include "widgets/pagepieces/trendaveraging.h"

class IVrsLibrary;
class TResearch;
class TTrendDesc;
struct TProfileV27;

// The state and rules of the trends page without its widgets: the 55 value series, which kinds the
// study offers, the averaging and filter of the last computation, and the computation itself.
//
// The study, library and colour table are not owned and must outlive the model. User-interface
// thread only.
class TTrendModel
{
public:
    // Runs a long step under the busy cursor; the page's wait cursor with one event pump before.
    using BusyRunner = std::function<void(const std::function<void()>& work)>;

    TTrendModel(TResearch& study, IVrsLibrary& vrs, const TColorTable& colors = ColorTable());
    ~TTrendModel();
    TTrendModel(const TTrendModel&) = delete;
    TTrendModel& operator=(const TTrendModel&) = delete;

    BusyRunner RunBusy; // empty: the work runs as it is

    // The series colours and styles from the colour table.
    void ApplyColors();

    // The availability flags of every kind and group for the study as it is now.
    void FindAvailableKinds();
    const TTrendAvailability& Availability() const { return m_available; }
    bool KindAvailable(int kind) const;
    bool GroupAvailable(int group) const;
    // Available and selected in the study's trend mask.
    bool KindShown(int kind) const;

    // Demand tests over the shown kinds.
    bool NeedsStTrends() const; // 27-32
    bool NeedsQtTrends() const; // 33-48

    // Recomputes every series for the study: fresh ST and QT results first (under RunBusy) while
    // stale and needed, then the shown kinds through TTrendFill with the page's filter and
    // captions. Available kinds get N values of P samples, the others none.
    void ComputeTrends(const TTrendAveraging& averaging, int filterIndex, const TProfileV27& profile);

    // The interval length and count of the last computation, and the study length it used.
    int GetTrendPeriod() const { return m_period; }
    int GetTrendCount() const { return m_count; }
    int StudyLength() const { return m_length; }
    int FilterIndex() const { return m_filter; }
    // The quantum filter applies: ST or QT kinds are shown.
    bool FilterEnabled() const { return NeedsStTrends() || NeedsQtTrends(); }
    // Signal units per millivolt of the study's signal.
    double ValueScale() const;

    const TTrendDesc& Series(int kind) const;
    TResearch& Study() const { return m_study; }

    static int QuantQualityLevel(std::uint32_t status);
    // The export column width of a header "line 1|line 2": the longer line in characters, at least 8.
    static int ColumnWidth(const QString& header);

private:
    bool anyShown(int first, int last) const;

    TResearch& m_study;
    IVrsLibrary& m_vrs;
    const TColorTable& m_colors;
    std::array<std::unique_ptr<TTrendDesc>, TrendKindCount> m_series;
    TTrendAvailability m_available;
    int m_period = 0;
    int m_count = 0;
    int m_length = 0;
    int m_filter = 0;
};
