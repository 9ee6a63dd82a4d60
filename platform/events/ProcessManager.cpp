// Process Manager: the process itself and the identities registered in it.
#include "carbon/MacErrors.h"
#include "carbon/Processes.h"
#include "events/ProcessLocation.h"
#include "events/ProcessTable.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform::events {

namespace {

struct ProcessEntry {
    ProcessSerialNumber psn;
    OSType type;
    OSType signature;
    Str31 name;
    UInt32 launchTicks;
};

enum : UInt32 {
    kOwnProcessNumber = 0x1000,
    kApplicationType = 0x4150504C, // 'APPL'
    kUnknownSignature = 0x3F3F3F3F // '????'
};

std::chrono::steady_clock::time_point const kStart = std::chrono::steady_clock::now();

UInt32 TicksNow()
{
    auto elapsed = std::chrono::steady_clock::now() - kStart;
    return UInt32(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 / 1000);
}

void SetName(Str31 name, unsigned char const* text, size_t length)
{
    if (length > 31)
        length = 31;
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, text, length);
}

struct ProcessList {
    std::vector<ProcessEntry> entries;
    UInt32 nextNumber = kOwnProcessNumber + 1;

    ProcessList()
    {
        ProcessEntry own{};
        own.psn = {0, kOwnProcessNumber};
        own.type = kApplicationType;
        own.signature = kUnknownSignature;
        std::string name = OwnProcessName();
        SetName(own.name, reinterpret_cast<unsigned char const*>(name.data()), name.size());
        own.launchTicks = 0;
        entries.push_back(own);
    }
};

// The platform's thread only (docs/platform.md, "Threads").
ProcessList& Processes()
{
    static auto* list = new ProcessList;
    return *list;
}

bool SamePSN(ProcessSerialNumber const& a, ProcessSerialNumber const& b)
{
    return a.highLongOfPSN == b.highLongOfPSN && a.lowLongOfPSN == b.lowLongOfPSN;
}

// The shorthand for the current process stands for the process itself.
ProcessSerialNumber Resolved(ProcessSerialNumber const& psn)
{
    if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess)
        return {0, kOwnProcessNumber};
    return psn;
}

// Index of a listed process, or -1. Caller holds the lock.
long IndexOf(ProcessSerialNumber const& psn)
{
    auto const& entries = Processes().entries;
    ProcessSerialNumber wanted = Resolved(psn);
    for (size_t i = 0; i < entries.size(); ++i)
        if (SamePSN(entries[i].psn, wanted))
            return long(i);
    return -1;
}

} // namespace

ProcessSerialNumber OwnProcessSerialNumber()
{
    return {0, kOwnProcessNumber};
}

OSErr CheckEventTarget(DescType addressType, ByteSpan address)
{
    switch (addressType) {
    case typeProcessSerialNumber: {
        ProcessSerialNumber psn;
        if (address.size != sizeof psn)
            return paramErr;
        std::memcpy(&psn, address.data, sizeof psn);
        return IndexOf(psn) >= 0 ? OSErr(noErr) : OSErr(procNotFound);
    }
    case typeApplSignature: {
        OSType signature;
        if (address.size != sizeof signature)
            return paramErr;
        std::memcpy(&signature, address.data, sizeof signature);
        for (ProcessEntry const& entry : Processes().entries)
            if (entry.signature == signature)
                return noErr;
        return procNotFound;
    }
    case typeKernelProcessID: {
        SInt32 pid;
        if (address.size != sizeof pid)
            return paramErr;
        std::memcpy(&pid, address.data, sizeof pid);
        return pid == SInt32(getpid()) ? OSErr(noErr) : OSErr(procNotFound);
    }
    default:
        return errAEUnknownAddressType;
    }
}

} // namespace platform::events

using namespace platform::events;

OSErr GetCurrentProcess(ProcessSerialNumber* PSN)
{
    if (PSN == nullptr)
        return paramErr;
    *PSN = OwnProcessSerialNumber();
    return noErr;
}

OSErr GetNextProcess(ProcessSerialNumber* PSN)
{
    if (PSN == nullptr)
        return paramErr;
    auto const& entries = Processes().entries;
    long next = 0;
    if (PSN->highLongOfPSN != 0 || PSN->lowLongOfPSN != kNoProcess) {
        long index = IndexOf(*PSN);
        if (index < 0)
            return paramErr;
        next = index + 1;
    }
    if (size_t(next) >= entries.size()) {
        *PSN = {0, kNoProcess};
        return procNotFound;
    }
    *PSN = entries[size_t(next)].psn;
    return noErr;
}

OSErr GetProcessInformation(ProcessSerialNumber const* PSN, ProcessInfoRec* info)
{
    if (PSN == nullptr || info == nullptr || info->processInfoLength < sizeof(ProcessInfoRec))
        return paramErr;
    long const index = IndexOf(*PSN);
    if (index < 0)
        return procNotFound;
    ProcessEntry const entry = Processes().entries[size_t(index)];
    info->processInfoLength = sizeof(ProcessInfoRec);
    if (info->processName)
        std::memcpy(info->processName, entry.name, size_t(entry.name[0]) + 1);
    info->processNumber = entry.psn;
    info->processType = entry.type;
    info->processSignature = entry.signature;
    info->processMode = 0;
    info->processLocation = nullptr;
    info->processSize = 0;
    info->processFreeMem = 0;
    info->processLauncher = {0, kNoProcess};
    info->processLaunchDate = entry.launchTicks;
    info->processActiveTime = 0;
    if (info->processAppSpec)
        return OwnApplicationSpec(info->processAppSpec);
    return noErr;
}

OSErr SameProcess(ProcessSerialNumber const* PSN1, ProcessSerialNumber const* PSN2, Boolean* result)
{
    if (PSN1 == nullptr || PSN2 == nullptr || result == nullptr)
        return paramErr;
    if (IndexOf(*PSN1) < 0 || IndexOf(*PSN2) < 0)
        return procNotFound;
    *result = SamePSN(Resolved(*PSN1), Resolved(*PSN2));
    return noErr;
}

OSErr PlatformRegisterProcess(OSType processType, OSType signature, ConstStr255Param name,
                              ProcessSerialNumber* psn)
{
    if (name == nullptr)
        return paramErr;
    ProcessEntry entry{};
    entry.psn = {0, Processes().nextNumber++};
    entry.type = processType;
    entry.signature = signature;
    SetName(entry.name, name + 1, name[0]);
    entry.launchTicks = TicksNow();
    Processes().entries.push_back(entry);
    if (psn)
        *psn = entry.psn;
    return noErr;
}

OSErr PlatformUnregisterProcess(ProcessSerialNumber const* psn)
{
    if (psn == nullptr)
        return paramErr;
    long index = IndexOf(*psn);
    if (index <= 0) // the process itself stays
        return index == 0 ? OSErr(paramErr) : OSErr(procNotFound);
    Processes().entries.erase(Processes().entries.begin() + index);
    return noErr;
}
