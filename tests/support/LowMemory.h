// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// A process short of memory, for as long as the object lives: the address space is capped a
// given number of MiB above (or, negative, below) what the process already maps, so that
// larger allocations fail the way they do in a host that has run out. Memory the process is
// still giving back in the background is given back first, so the headroom is what it says.

#pragma once

#include "engine/BackgroundMemory.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace quillomat::support
{

// AddressSanitizer and ThreadSanitizer map terabytes of shadow memory, and ThreadSanitizer's
// allocator ends the program rather than fail an allocation: a capped address space cannot run
// either.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool canCapAddressSpace = false;
#else
constexpr bool canCapAddressSpace = true;
#endif

// What the process maps now, in bytes (VmSize), or 0 when it cannot be read.
inline unsigned long long mappedBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmSize:", 0) == 0)
            return std::stoull (line.substr (7)) * 1024ull;

    return 0;
}

class AddressSpaceCap
{
public:
    explicit AddressSpaceCap (long long headroomMiB)
    {
        juce::SharedResourcePointer<BackgroundMemory>()->waitUntilReleased();
        const auto mapped = (long long) mappedBytes();
        capped = canCapAddressSpace && mapped > 0 && mapped + headroomMiB * (1ll << 20) > 0 && getrlimit (RLIMIT_AS, &original) == 0;

        if (capped)
        {
            rlimit limit = original;
            limit.rlim_cur = (rlim_t) (mapped + headroomMiB * (1ll << 20));
            capped = setrlimit (RLIMIT_AS, &limit) == 0;
        }
    }

    ~AddressSpaceCap() { lift(); }

    void lift()
    {
        if (capped)
            setrlimit (RLIMIT_AS, &original);

        capped = false;
    }

    bool isCapped() const noexcept { return capped; }

private:
    rlimit original {};
    bool capped = false;

    AddressSpaceCap (const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator= (const AddressSpaceCap&) = delete;
};

} // namespace quillomat::support
