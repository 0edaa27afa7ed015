#pragma once

#include "outside/hevra/hevra.h"

// The time-domain entries of the variability library as the trend fills call them, so that tests
// can put a recording fake in its place. LinkedVrsLibrary() is the linked library itself.
class IVrsLibrary
{
public:
    virtual ~IVrsLibrary() = default;
    virtual int Init(const _vrs_init_struct& params) = 0; // VRSInit
    virtual int Run() = 0; // VRSRun
    virtual int GetResponse(_vrs_responce_struct& response) = 0; // VRSGetResponce
};

IVrsLibrary& LinkedVrsLibrary();
