// The Resource Manager's reader of the classic resource-fork format over arbitrary bytes. What it
// accepts must lie inside the span, and must write back and read again to the same contents.
#include "fuzz/FuzzInput.h"
#include "resources/ResourceFork.h"

#include "carbon/MacErrors.h"

#include <cstring>

using namespace platform::resources;

namespace {

bool SameEntry(ForkEntry const& a, ForkEntry const& b, uint8_t const* aBytes, uint8_t const* bBytes)
{
    return a.type == b.type && a.id == b.id && a.hasName == b.hasName && a.name == b.name &&
           a.attributes == b.attributes && a.dataLength == b.dataLength &&
           (a.dataLength == 0 || std::memcmp(aBytes + a.dataOffset, bBytes + b.dataOffset, a.dataLength) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    ForkContents contents;
    if (ParseResourceFork(data, size, contents) != noErr)
        return 0;

    std::vector<ForkWriteEntry> writes;
    for (ForkEntry const& entry : contents.entries) {
        if (entry.dataOffset > size || entry.dataLength > size - entry.dataOffset)
            FuzzFail("resource data outside the fork");
        if (entry.name.size() > 255)
            FuzzFail("resource name longer than a Pascal string");
        ForkWriteEntry write;
        write.type = entry.type;
        write.id = entry.id;
        write.hasName = entry.hasName;
        write.name = entry.name;
        write.attributes = entry.attributes;
        write.data = data + entry.dataOffset;
        write.dataLength = entry.dataLength;
        writes.push_back(write);
    }

    std::vector<uint8_t> rewritten;
    if (SerializeResourceFork(writes, contents.fileAttributes, rewritten) != noErr)
        return 0;
    ForkContents again;
    if (ParseResourceFork(rewritten.data(), rewritten.size(), again) != noErr)
        FuzzFail("a fork written from parsed contents does not read back");
    if (again.fileAttributes != contents.fileAttributes || again.entries.size() != contents.entries.size())
        FuzzFail("a rewritten fork reads back different");
    // The writer groups by type in order of first appearance, which the parsed order already is.
    for (size_t i = 0; i < again.entries.size(); ++i)
        if (!SameEntry(contents.entries[i], again.entries[i], data, rewritten.data()))
            FuzzFail("a rewritten resource reads back different");
    return 0;
}
