// File references from Apple Event data: AEGetFSRef over arbitrary descriptor types and data,
// and the list forms around it. Whatever comes back as a file reference must be one that the
// catalog can answer for (a forged reference is an error, never a read outside the catalog).
#include "framework/system/AEFileReferences.h"
#include "fuzz/FuzzInput.h"

#include <carbon/MacErrors.h>

namespace {

// The first byte chooses the descriptor type: one of those AEGetFSRef handles, a few it does
// not, or the four bytes that follow.
DescType ChooseType(FuzzInput& in)
{
    static DescType const kTypes[] = {typeFSRef, typeFSS,      typeAlias,  typeFileURL, typeChar,
                                      typeStyledText, typeUnicodeText, typeAEList, typeAERecord,
                                      typeSInt32, typeNull,     typeWildCard};
    uint8_t const choice = in.Byte();
    if (choice < sizeof kTypes / sizeof kTypes[0])
        return kTypes[choice];
    DescType type = 0;
    for (int i = 0; i < 4; ++i)
        type = type << 8 | in.Byte();
    return type;
}

void CheckRef(FSRef const& ref)
{
    UInt8 path[1024];
    if (FSRefMakePath(&ref, path, sizeof path) == noErr && path[0] != '/')
        FuzzFail("a file reference's path is not absolute");
    FSSpec spec;
    FSCatalogInfo info;
    // A forged reference may be refused: what is checked is that the call stays in the catalog.
    FSCatalogInfoBitmap const wanted = kFSCatInfoNodeFlags | kFSCatInfoFinderInfo;
    static_cast<void>(FSGetCatalogInfo(&ref, wanted, &info, nullptr, &spec, nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    FuzzInput in(data, size);
    DescType const type = ChooseType(in);
    std::string const bytes = in.Rest();

    AEDesc desc{typeNull, nullptr};
    if (AECreateDesc(type, bytes.data(), Size(bytes.size()), &desc) != noErr)
        return 0;

    FSRef ref;
    if (AEGetFSRef(desc, ref) == noErr)
        CheckRef(ref);

    AEDesc list{typeNull, nullptr};
    if (AECoerceToAEDescList(desc, list) == noErr) {
        long count = 0;
        if (AECountItems(&list, &count) == noErr)
            for (long index = 0; index <= count + 1 && index <= 4; ++index)
                if (AEGetNthFSRef(list, index, ref) == noErr)
                    CheckRef(ref);
        if (AEDisposeDesc(&list) != noErr)
            FuzzFail("a list made by the coercion cannot be disposed of");
    }
    if (AEDisposeDesc(&desc) != noErr)
        FuzzFail("a descriptor made from the input cannot be disposed of");
    return 0;
}
