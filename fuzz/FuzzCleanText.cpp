// XScanner::CleanText over arbitrary element text, and the attribute lookup over arbitrary
// attribute text: neither may read outside its text.
#include "fuzz/FuzzInput.h"

#include "framework/resources/XScanner.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    FuzzInput in(data, size);
    CString const text(reinterpret_cast<unsigned char const*>(data), long(size));
    XScanner::CleanText(text);

    // The first byte cuts the rest into an attribute name and attribute text.
    size_t const nameLength = in.Byte() % 16;
    std::string const name = in.Bytes(nameLength);
    std::string const attributes = in.Rest();
    XScanner::GetAttributeValue(
        CString(reinterpret_cast<unsigned char const*>(attributes.data()), long(attributes.size())),
        CString(reinterpret_cast<unsigned char const*>(name.data()), long(name.size())));
    return 0;
}
