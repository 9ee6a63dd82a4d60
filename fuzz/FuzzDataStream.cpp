// The stream readers of CDataStream over an arbitrary block: a short script of reads, marker
// moves and writes taken from the input, then the block itself. Reading past the end is an
// exception (-39), writing past it another (-20); neither may touch memory outside the block,
// and the marker always stays within it.
#include "fuzz/FuzzInput.h"

#include "framework/files/CDataStream.h"
#include "framework/core/CException.h"
#include "framework/core/CString.h"

#include <carbon/MacMemory.h>

#include <vector>

namespace {

void Step(CDataStream& stream, uint8_t op, uint8_t argument)
{
    switch (op % 12) {
    case 0: {
        short v;
        stream >> v;
        break;
    }
    case 1: {
        unsigned short v;
        stream >> v;
        break;
    }
    case 2: {
        long v;
        stream >> v;
        break;
    }
    case 3: {
        unsigned long v;
        stream >> v;
        break;
    }
    case 4: {
        Point p;
        stream >> p;
        break;
    }
    case 5: {
        Rect r;
        stream >> r;
        break;
    }
    case 6: {
        CString text;
        stream >> text;
        text.GetLength();
        break;
    }
    case 7: {
        char** handle = nullptr;
        try {
            stream >> handle;
        } catch (...) {
            if (handle)
                FuzzFail("a failed handle read left a handle behind");
            throw;
        }
        if (handle)
            DisposeHandle(handle);
        break;
    }
    case 8: {
        unsigned char p[256];
        unsigned char const n = stream.ReadPString(p);
        if (n != p[0])
            FuzzFail("ReadPString's length is not the string's length byte");
        break;
    }
    case 9:
        stream.SetMarker(long(int8_t(argument)) * 3, CStream::FromMethod(argument % 5));
        break;
    case 10:
        stream << long(argument) << CString("ab");
        break;
    default: {
        CString text(reinterpret_cast<unsigned char const*>("x\xC3\xA9"), 3);
        stream << text << short(argument) << Rect{1, 2, 3, 4};
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    FuzzInput in(data, size);
    std::string const script = in.Bytes(in.Byte() % 32);
    std::string const rest = in.Rest();
    std::vector<unsigned char> block(rest.begin(), rest.end());
    CDataStream stream(block.data(), long(block.size()));
    for (size_t i = 0; i < script.size(); i += 2) {
        uint8_t const op = uint8_t(script[i]);
        uint8_t const argument = i + 1 < script.size() ? uint8_t(script[i + 1]) : 0;
        try {
            Step(stream, op, argument);
        } catch (CException const&) {
        }
        if (stream.GetMarker() < 0 || stream.GetMarker() > stream.GetLength() ||
            stream.GetLength() != long(block.size()))
            FuzzFail("the marker left the block, or the block's length changed");
    }
    return 0;
}
