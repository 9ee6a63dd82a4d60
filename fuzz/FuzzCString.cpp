// CString from arbitrary bytes through each of its sources, then every view, comparison,
// search, edit and case operation. Failures are CExceptions; the results must agree with each
// other where the string's rules say they do.
#include "fuzz/FuzzInput.h"

#include "framework/core/CException.h"
#include "framework/core/CString.h"

#include <carbon/CFString.h>

#include <cstring>
#include <vector>

namespace {

// The first byte of a part chooses how its bytes are read.
CString Make(uint8_t how, std::string const& bytes)
{
    auto const* u = reinterpret_cast<unsigned char const*>(bytes.data());
    long const n = long(bytes.size());
    // The remainder lets any byte choose a source: 13 gives case 5, the four-character code.
    switch (how % 8) {
    case 0:
        return CString(u, n);
    case 1:
        // The text ends at the first zero byte, unlike case 0, which passes an explicit length.
        return CString(bytes.c_str());
    case 2: {
        // A Pascal string's length must fit its first byte, so longer input is cut: 300 bytes make
        // a 256-byte buffer with length byte 255. Empty input leaves just a zero length byte.
        std::vector<unsigned char> pascal(1 + std::min<size_t>(bytes.size(), 255));
        pascal[0] = static_cast<unsigned char>(pascal.size() - 1);
        std::memcpy(pascal.data() + 1, u, pascal.size() - 1);
        return CString(pascal.data());
    }
    case 3: {
        // Rounding up makes room for an odd last byte: 5 bytes need 3 units. The length passed
        // below is still the byte count, 5.
        std::vector<unsigned short> units(bytes.size() / 2 + 1);
        std::memcpy(units.data(), u, bytes.size());
        return CString(units.data(), n);
    }
    case 4: {
        std::vector<UniChar> units(bytes.size() / 2 + 1);
        std::memcpy(units.data(), u, bytes.size());
        // Here the length counts whole units, so the odd last byte of 5 is left out and 2 units
        // are passed.
        CFStringRef s = CFStringCreateWithCharacters(nullptr, units.data(), CFIndex(bytes.size() / 2));
        if (!s)
            return CString();
        CString out(s);
        CFRelease(s);
        return out;
    }
    case 5: {
        // The first byte ends up highest: "AB" gives 0x4142, and empty input gives 0.
        unsigned long code = 0;
        for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
            code = code << 8 | u[i];
        return CString(code);
    }
    case 6: {
        CString out;
        for (unsigned char c : bytes)
            out += c;
        return out;
    }
    default: {
        // The first character goes in twice: "abc" is built from 'a' and then "abc". Empty input
        // starts from 'x' and appends nothing.
        CString out(bytes.empty() ? 'x' : bytes[0]);
        out += bytes.c_str();
        return out;
    }
    }
}

void Views(CString const& s)
{
    // Each view has its own try block, so one that cannot be made does not keep the others from
    // running. FuzzFail aborts rather than throws, so these handlers cannot swallow a finding.
    try {
        char const* c = s.GetCString();
        if (c == nullptr)
            FuzzFail("a C-string view that is null");
    } catch (CException const&) {
    }
    try {
        unsigned char const* p = s.GetPString();
        if (p == nullptr)
            FuzzFail("a Pascal-string view that is null");
    } catch (CException const&) {
    }
    try {
        s.GetCFString();
    } catch (CException const&) {
    }
    s.GetNumber();
    unsigned long const code = s.GetOSType();
    if (s.GetLength() == 0 && code != 0)
        FuzzFail("an empty string with a four-character code");
}

// Compare is a total order: reflexive and antisymmetric.
void Comparisons(CString const& a, CString const& b)
{
    if (!a.Equals(a) || !CString(a).Equals(a))
        FuzzFail("a string that does not equal itself or its copy");
    try {
        if (a.Compare(a) != 0 || a.CompareInsensitive(a) != 0)
            FuzzFail("a string that does not compare equal to itself");
        // The result must be -1, 0 or 1, and swapping the operands must exactly negate it.
        long const ab = a.Compare(b);
        long const ba = b.Compare(a);
        if (ab < -1 || ab > 1 || ab != -ba)
            FuzzFail("Compare is not antisymmetric");
        if (a.CompareInsensitive(b) != -b.CompareInsensitive(a))
            FuzzFail("CompareInsensitive is not antisymmetric");
    } catch (CException const&) {
    }
}

void Searches(CString const& a, CString const& b)
{
    long const length = a.GetLength();
    // With an empty b the search is for a zero byte, which a may well contain.
    unsigned char const byte = b.GetLength() > 0 ? b[0] : 0;
    long const first = a.Find(byte);
    long const last = a.ReverseFind(byte);
    // Both searches must miss with -1 or both must hit, at the byte sought and with first not
    // after last. For 'a' in "abca" that means 0 and 3. In an empty string only -1 passes.
    if (first < -1 || first >= length || last < -1 || last >= length || (first < 0) != (last < 0) ||
        (first >= 0 && (a[first] != byte || a[last] != byte || first > last)))
        FuzzFail("Find or ReverseFind of a byte is wrong");
    // The result points into a's own text, so subtracting the start gives an index, and the whole
    // match must end within the length. Null is taken as no match.
    unsigned char const* found = a.Find(b);
    if (found != nullptr) {
        long const at = long(found - a.GetText());
        if (at < 0 || at + b.GetLength() > length ||
            (b.GetLength() > 0 && std::memcmp(found, b.GetText(), size_t(b.GetLength())) != 0))
            FuzzFail("Find of a string points at something else");
    }
}

void Edits(CString const& a, CString const& b, uint8_t choice)
{
    CString copy(a);
    // One byte supplies all three arguments: 65 searches for 65, replaces it with 32 and, being
    // odd, sets the flag.
    copy.FindAndReplace(static_cast<unsigned char>(choice), static_cast<unsigned char>(choice >> 1), choice & 1);
    copy = a;
    copy.FindAndReplace(b, CString("%s"), choice & 1);
    copy = a;
    // The text here is arbitrary, percent signs included. The number ranges from -128 to 127, and
    // the second call works on what the first left.
    copy.Format(long(choice) - 128);
    copy.Format(b);
    copy = a;
    copy.SetLength(long(choice));
    if (copy.GetLength() > a.GetLength() || copy.GetLength() > long(choice))
        FuzzFail("SetLength grew the string");
    // Assigning from the string's own text and views.
    copy = a;
    // The check avoids a remainder by zero. Otherwise at least one byte is kept: choice 200 on 7
    // bytes skips 4 and leaves 3.
    long const skip = a.GetLength() > 0 ? long(choice) % a.GetLength() : 0;
    // The source lies inside the string being overwritten, so Assign must cope with the overlap
    // and still produce the tail of a.
    copy.Assign(copy.GetText() + skip, copy.GetLength() - skip);
    if (copy.GetLength() != a.GetLength() - skip ||
        (copy.GetLength() > 0 && std::memcmp(copy.GetText(), a.GetText() + skip, size_t(copy.GetLength())) != 0))
        FuzzFail("assigning from the own text changed it");
    try {
        // The copy is restored before each view, so both start from the full text. Either view may
        // throw, and the results are not compared.
        copy = a;
        copy.Assign(copy.GetCString());
        copy = a;
        copy.Assign(copy.GetPString());
    } catch (CException const&) {
    }
    CString joined = a + b;
    if (joined.GetLength() != a.GetLength() + b.GetLength())
        FuzzFail("concatenation lost bytes");
    // The source is the string being extended, so its text and length must survive its own growth.
    joined += joined;
    joined += long(choice);
    for (bool upper : {false, true}) {
        copy = a;
        // Caught inside the loop, so a failure in Lowercase does not skip Uppercase.
        try {
            upper ? copy.Uppercase() : copy.Lowercase();
            Views(copy);
        } catch (CException const&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    FuzzInput in(data, size);
    // These reads fix the input layout: two source choices, the edit choice, a length byte, then
    // a's bytes and b's. Missing bytes read as 0, so short inputs run too.
    uint8_t const howA = in.Byte();
    uint8_t const howB = in.Byte();
    uint8_t const choice = in.Byte();
    // Takes up to 255 bytes; if the length byte asks for more than is left, a gets everything and
    // b is empty.
    std::string const bytesA = in.Bytes(in.Byte());
    std::string const bytesB = in.Rest();
    try {
        CString const a = Make(howA, bytesA);
        CString const b = Make(howB, bytesB);
        Views(a);
        Views(b);
        Comparisons(a, b);
        Searches(a, b);
        Edits(a, b, choice);
    } catch (CException const&) {
        // Mac OS Roman text that the converter cannot take in.
    }
    return 0;
}
