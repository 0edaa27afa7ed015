#pragma once

#include <string>

#include "core/dynlib.h"
#include "fixtures/fakesaturo.h"
#include "foundation/loaders/dllwrapper.h"

namespace testsupport {

// The pulse-oximeter stand-in of tests/fixtures, held open by the test so that the wrappers the
// code under test loads meet the same state block. The state starts afresh with each holder.
class FakeOximeter
{
public:
    // "fakesaturo.dll" and "fakesaturonokeep.dll" (one entry missing) are the two copies.
    explicit FakeOximeter(const std::string& libraryName = "fakesaturo.dll")
        : Name(libraryName)
    {
        if (m_library.Open(TDllWrapper::LibraryPath(libraryName))) {
            if (auto entry = m_library.Function<TFakeOxiStateEntry>("FakeOxiState"))
                m_state = entry();
        }
        if (m_state != nullptr)
            *m_state = TFakeOxiState {};
    }

    bool Ready() const { return m_state != nullptr; }
    TFakeOxiState& State() { return *m_state; }
    std::string Calls() const { return m_state != nullptr ? m_state->Calls : ""; }
    void ClearCalls() { m_state->Calls[0] = '\0'; }

    const std::string Name;

private:
    core::DynLib m_library;
    TFakeOxiState* m_state = nullptr;
};

} // namespace testsupport
