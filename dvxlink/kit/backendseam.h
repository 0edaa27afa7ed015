#pragma once

#include <atomic>

namespace DVX {

// The backend a kind of link uses: the system's (`System`) until another is installed, as the
// tests install their emulators. Installing null restores the system's; install only while no
// link of the kind exists.
template <typename T, T& (*System)()> class TBackendSeam
{
public:
    static T& Current()
    {
        T* const installed = s_installed.load();
        return installed != nullptr ? *installed : System();
    }
    static void Install(T* backend) { s_installed = backend; }

private:
    static inline std::atomic<T*> s_installed { nullptr };
};

} // namespace DVX
