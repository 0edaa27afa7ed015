/*
 * Makes the health-service exchange binder, either empty or loaded and bound by name, and holds
 * the shared instance, which is built on the first call.
 */
#include "foundation/loaders/emiaswrapper.h"

TEmiasWrapper::TEmiasWrapper() = default;

TEmiasWrapper::TEmiasWrapper(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TEmiasWrapper& GlobalEmiasWrapper()
{
    static TEmiasWrapper wrapper;
    return wrapper;
}
