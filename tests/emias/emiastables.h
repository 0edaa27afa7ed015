#pragma once

// Helpers of the table tests of the EMIAS export: cell texts of a built table and beat runs.

#include <cstdint>
#include <string>
#include <vector>

#include "emias/jsontable.h"
#include "study/hrv/vrslibrary.h"
#include "emiasstudy.h"

namespace emiastest {

inline std::vector<std::string> CellTexts(const TJsonTableRow& row)
{
    std::vector<std::string> out;
    for (const TJsonTableCell& cell : row.Cells)
        out.push_back(cell.Text);
    return out;
}

inline std::vector<std::string> CellTexts(const TJsonTable* table, std::size_t row)
{
    if (table == nullptr || row >= table->Rows.size())
        return {};
    return CellTexts(table->Rows[row]);
}

// Beats from `from` while below `to`, every `rr` samples.
inline void AddBeats(EmiasStudy& s, std::int32_t from, std::int32_t to, std::int32_t rr)
{
    for (std::int32_t p = from; p < to; p += rr)
        s.AddBeat(p);
}

inline TDateTime At(int day, int hour, int minute, int second = 0)
{
    return core::EncodeDateTime(2024, 3, 5 + day, hour, minute, second, 0);
}

// A variability library that runs and answers nothing else: its criteria and spectra are zero.
class RunOnlyVrs : public IVrsLibrary
{
public:
    int VRSGetCriterium(long) override { return 0; }
    int VRSPopCriterium(_vrs_criteria_storage&, long) override { return 0; }
    int InitSpectrAnalyzer(const _vrs_spectr_init_struct&, const TVrsProgress&) override { return 0; }
    int GetStationarity(int, int) override { return 0; }
    int GetBergSpectrum(int, int) override { return 0; }
    int GetFFTSpectrum(int, int) override { return 0; }
    int GetSpectralParams(int, _vrs_spectra_report&) override { return 0; }
    double GetAmpByFreq(int, double) override { return 0; }
    void DestroySpectrum(int) override { }
    void DestroyRRs() override { }
};

// A variability library that keeps what it was asked and answers a set response (with its NN
// count word as the library keeps it, the count minus one).
class ScriptedVrs final : public RunOnlyVrs
{
public:
    struct Call
    {
        bool Continued = false;
        std::int32_t ComplexCount = 0;
        std::int32_t EventCount = 0;
    };
    std::vector<Call> Calls;
    _vrs_responce_struct Response {};

    int Init(const _vrs_init_struct& params) override
    {
        Calls.push_back({ false, params.ComplexCount, params.EventCount });
        return 0;
    }
    int Run() override { return 0; }
    int Continue(const _vrs_init_struct& params) override
    {
        Calls.push_back({ true, params.ComplexCount, params.EventCount });
        return 0;
    }
    int GetResponse(_vrs_responce_struct& response) override
    {
        response = Response;
        return Response.NnCountWord + 1;
    }
};

} // namespace emiastest
