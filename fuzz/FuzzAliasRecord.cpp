// The alias-record reader over arbitrary bytes: resolving the record directly and through the
// Apple Event coercions that read it. A record that resolves names an item with a path.
#include "fuzz/FuzzInput.h"

#include "carbon/AppleEvents.h"
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"

namespace {

// Aborts the run through FuzzFail only when a path is produced and does not start with a slash; a
// reference that yields no path is tolerated, and the uninitialised buffer is then not read.
void CheckRef(FSRef const& ref)
{
    UInt8 path[1024];
    OSStatus err = FSRefMakePath(&ref, path, sizeof path);
    if (err == noErr && path[0] != '/')
        FuzzFail("a resolved alias has no absolute path");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    Handle h = nullptr;
    // Resolving takes a relocatable handle, so the input is copied into one, which is disposed of
    // below whether or not the record resolves.
    if (PtrToHand(data, &h, long(size)) != noErr || h == nullptr)
        return 0;
    FSRef target;
    Boolean changed = false;
    if (FSResolveAliasWithMountFlags(nullptr, reinterpret_cast<AliasHandle>(h), &target, &changed,
                                     kResolveAliasFileNoUI) == noErr)
        CheckRef(target);
    DisposeHandle(h);

    AEDesc alias{typeNull, nullptr};
    if (AECreateDesc(typeAlias, data, Size(size), &alias) != noErr)
        return 0;
    // A refused coercion is no finding. Only the typeFSRef result is inspected further; the other
    // types just exercise their coercions.
    for (DescType type : {typeFSS, typeFSRef, typeFileURL, typeUnicodeText}) {
        AEDesc coerced{typeNull, nullptr};
        if (AECoerceDesc(&alias, type, &coerced) == noErr) {
            // The exact size is required first, since shorter data would leave part of ref unset.
            if (type == typeFSRef && AEGetDescDataSize(&coerced) == Size(sizeof(FSRef))) {
                FSRef ref;
                if (AEGetDescData(&coerced, &ref, sizeof ref) == noErr)
                    CheckRef(ref);
            }
            if (AEDisposeDesc(&coerced) != noErr)
                FuzzFail("a coerced descriptor cannot be disposed of");
        }
    }
    if (AEDisposeDesc(&alias) != noErr)
        FuzzFail("the alias descriptor cannot be disposed of");
    return 0;
}
