/*
 * Lets an outside module drive the main window through a table of plain C functions.
 * MakeHostInterface fills the table, and each function turns the context pointer back into the
 * window and runs the matching operation inside Guarded, which stops exceptions at the boundary.
 * The context must therefore come back unchanged.
 */
#include "shell/hostcommands.h"

#include <QString>

#include "core/codepage.h"
#include "shell/appmainwnd.h"

namespace {

TAppMainWnd& Window(void* context)
{
    return *static_cast<TAppMainWnd*>(context);
}

// Runs one operation for an outside module: nothing thrown crosses back into it.
template <typename Operation> std::int32_t Guarded(Operation&& operation)
{
    try {
        return operation();
    } catch (...) {
        // The caller cannot tell this 0 from one the operation itself returned.
        return 0;
    }
}

std::int32_t SetPosition(void* context, std::int32_t position)
{
    return Guarded([&] { return Window(context).HostSetPosition(position); });
}

std::int32_t SetBaselineCorrection(void* context, std::int32_t wanted)
{
    // Only the lowest bit counts: 1 and 3 switch the correction on, 0 and 2 switch it off.
    return Guarded([&] { return Window(context).SetBaselineCorrection((wanted & 1) != 0); });
}

std::int32_t OpenStudy(void* context, const char* path)
{
    return Guarded([&] {
        if (path == nullptr)
            return 0;
        // The conversion runs inside the guard too, so its exceptions also end as 0.
        return Window(context).HostOpenStudy(QString::fromStdString(core::ToUtf8(path, core::CodePage::Cp1251)));
    });
}

std::int32_t AddComplex(void* context, const TComplex* record)
{
    return Guarded([&] { return Window(context).HostAddComplex(record); });
}

std::int32_t ReplaceComplex(void* context, std::int32_t index, const TComplex* record)
{
    return Guarded([&] { return Window(context).HostReplaceComplex(index, record); });
}

std::int32_t DeleteComplex(void* context, std::int32_t index)
{
    return Guarded([&] { return Window(context).HostDeleteComplex(index); });
}

std::int32_t RerunRhythmAnalysis(void* context)
{
    return Guarded([&] { return Window(context).HostRerunRhythmAnalysis(); });
}

void SaveStudy(void* context)
{
    Guarded([&] {
        Window(context).HostSaveStudy();
        // Guarded needs a value to return; this one is dropped.
        return 0;
    });
}

} // namespace

THostInterface MakeHostInterface(TAppMainWnd& window)
{
    // The braces zero the table, so an entry not assigned below stays null.
    THostInterface table {};
    table.Context = &window;
    table.SetPosition = SetPosition;
    table.SetBaselineCorrection = SetBaselineCorrection;
    table.OpenStudy = OpenStudy;
    table.AddComplex = AddComplex;
    table.ReplaceComplex = ReplaceComplex;
    table.DeleteComplex = DeleteComplex;
    table.RerunRhythmAnalysis = RerunRhythmAnalysis;
    table.SaveStudy = SaveStudy;
    return table;
}
