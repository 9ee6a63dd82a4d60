/*
 * Holds one plug-in set handle: Load fills mSet, the query methods read from it, and the
 * destructor unloads it. Messages that arrive during the load go through ReportPlugIn, which
 * prints them and adds to the count in mReports.
 */
#include "tools/cmhost/PlugInHost.h"

#include "tools/cmhost/Diagnostics.h"

#include "carbon/MacErrors.h"

namespace {

void ReportPlugIn(char const* message, void* reports)
{
    Diagnose(message);
    ++*static_cast<size_t*>(reports);
}

} // namespace

PlugInHost::~PlugInHost()
{
    PlatformCMUnloadPlugIns(mSet);
}

bool PlugInHost::Load(std::optional<std::string> const& folder, std::string& problem)
{
    // A null folder pointer stands for the default folders. The address of mReports comes back to
    // ReportPlugIn as an untyped pointer, so the cast there must keep matching the field's type.
    OSStatus status = PlatformCMLoadPlugIns(folder ? folder->c_str() : nullptr, ReportPlugIn, &mReports, &mSet);
    if (status == noErr)
        return true;
    problem = (folder ? *folder : std::string("the Contextual Menu Items folder")) +
              (status == fnfErr ? std::string(": no such folder")
                                : ": the plug-ins cannot be loaded (error " + std::to_string(status) + ")");
    return false;
}

size_t PlugInHost::Count() const
{
    return PlatformCMCountPlugIns(mSet);
}

std::string PlugInHost::Identifier(size_t index) const
{
    CFStringRef identifier = PlatformCMGetPlugInIdentifier(mSet, ItemCount(index));
    if (identifier == nullptr)
        return std::string();
    CFIndex const length = CFStringGetLength(identifier);
    // The maximum size does not include the terminating null, hence the extra byte; the resize
    // below trims the buffer to the bytes written.
    std::string buffer(size_t(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8)) + 1, '\0');
    if (!CFStringGetCString(identifier, &buffer[0], CFIndex(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::vector<std::string> PlugInHost::Folders() const
{
    std::vector<std::string> folders;
    for (ItemCount i = 0; i < PlatformCMCountPlugInFolders(mSet); ++i)
        folders.emplace_back(PlatformCMGetPlugInFolder(mSet, i));
    return folders;
}
