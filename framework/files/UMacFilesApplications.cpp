// What applications declare and open: file information, version texts, opening documents and
// reading an application's document types from its bundle or its resource fork.
#include "framework/files/UMacFiles.h"

#include "framework/system/AEFileReferences.h"
#include "framework/files/CDataStream.h"
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "framework/files/CMacResFile.h"
#include "framework/core/UErrors.h"

#include <carbon/Carbon.h>

#include <new>
#include <vector>

namespace {

constexpr unsigned long kPlistResource = 0x706C7374; // 'plst'
constexpr unsigned long kCarbonResource = 0x63617262; // 'carb'
constexpr unsigned long kBundleResource = 0x424E444C; // 'BNDL'
constexpr unsigned long kFileRefResource = 0x46524546; // 'FREF'
constexpr unsigned long kVersionResource = 0x76657273; // 'vers'

// Releases a Core Foundation object at the end of a scope.
class StCFRelease {
public:
    // Takes over one reference that the caller owns. Null is accepted, so a result can be wrapped
    // before it is tested.
    explicit StCFRelease(CFTypeRef object) : mObject(object) {}
    ~StCFRelease()
    {
        if (mObject != nullptr)
            CFRelease(mObject);
    }
    // A copy would release the same reference a second time.
    StCFRelease(StCFRelease const&) = delete;
    StCFRelease& operator=(StCFRelease const&) = delete;

private:
    CFTypeRef mObject;
};

bool IsA(CFTypeRef object, CFTypeID type)
{
    // The null test comes first because CFGetTypeID needs a real object. A missing value and one
    // of the wrong type therefore both give false, which lets callers check a lookup in one step.
    return object != nullptr && CFGetTypeID(object) == type;
}

CFTypeRef ValueOf(CFDictionaryRef dictionary, char const* key)
{
    CFStringRef keyString = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingASCII);
    StCFRelease release(keyString);
    // The value is borrowed from the dictionary: callers must not release it, nor use it once the
    // dictionary is gone. Only the key made here is released.
    return CFDictionaryGetValue(dictionary, keyString);
}

CFArrayRef ArrayValue(CFDictionaryRef dictionary, char const* key)
{
    CFTypeRef value = ValueOf(dictionary, key);
    // A value of another type counts as missing, so a badly formed entry is passed over instead of
    // being cast wrongly.
    return IsA(value, CFArrayGetTypeID()) ? static_cast<CFArrayRef>(value) : nullptr;
}

// The strings of an array; other elements are passed over.
std::vector<CString> StringsOf(CFArrayRef array)
{
    std::vector<CString> strings;
    // Lets callers pass the result of ArrayValue straight in; a missing key then gives an empty
    // list.
    if (array == nullptr)
        return strings;
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i) {
        CFTypeRef element = CFArrayGetValueAtIndex(array, i);
        if (IsA(element, CFStringGetTypeID()))
            strings.emplace_back(static_cast<CFStringRef>(element));
    }
    return strings;
}

void ReadDocumentType(CFDictionaryRef entry, std::vector<DocumentType>& types)
{
    DocumentType type;
    for (CString const& code : StringsOf(ArrayValue(entry, "CFBundleTypeOSTypes")))
        type.mFileTypes.push_back(code.GetOSType());
    type.mExtensions = StringsOf(ArrayValue(entry, "CFBundleTypeExtensions"));
    // An entry that names neither a file type nor an extension matches no file, so it is dropped
    // before its name and role are looked up.
    if (type.mFileTypes.empty() && type.mExtensions.empty())
        return;
    CFTypeRef name = ValueOf(entry, "CFBundleTypeName");
    if (IsA(name, CFArrayGetTypeID()))
        name = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(name), 0);
    if (IsA(name, CFStringGetTypeID()))
        type.mName.Assign(static_cast<CFStringRef>(name));
    // A role that is missing, not a string or any other word leaves the default kRoleNone.
    CFTypeRef role = ValueOf(entry, "CFBundleTypeRole");
    if (IsA(role, CFStringGetTypeID())) {
        CString const text(static_cast<CFStringRef>(role));
        if (text.CompareInsensitive(CString("viewer")) == 0)
            type.mRole = DocumentType::kRoleViewer;
        else if (text.CompareInsensitive(CString("editor")) == 0)
            type.mRole = DocumentType::kRoleEditor;
    }
    types.push_back(type);
}

void ReadInfoDictionary(CFDictionaryRef info, std::vector<DocumentType>& types, CString& version)
{
    if (CFArrayRef entries = ArrayValue(info, "CFBundleDocumentTypes")) {
        for (CFIndex i = 0, n = CFArrayGetCount(entries); i < n; ++i) {
            CFTypeRef entry = CFArrayGetValueAtIndex(entries, i);
            UErrors::ThrowIfNilObj(entry);
            if (IsA(entry, CFDictionaryGetTypeID()))
                ReadDocumentType(static_cast<CFDictionaryRef>(entry), types);
        }
    }
    // Without a string here, version keeps what the caller had in it, which is how
    // GetApplicationInfo notices that none was found.
    CFTypeRef shortVersion = ValueOf(info, "CFBundleShortVersionString");
    if (IsA(shortVersion, CFStringGetTypeID()))
        version.Assign(static_cast<CFStringRef>(shortVersion));
}

// The first four bytes of a resource as a 32-bit value. The Resource Manager hands out resource
// data as stored, big-endian; read that way, an 'FREF' for 'TEXT' gives 'TEXT' on any host.
bool FirstLong(char** resource, unsigned long& value)
{
    // A missing resource and one too short are treated alike, and value is left untouched.
    if (resource == nullptr || GetHandleSize(resource) < 4)
        return false;
    CDataStream stream(*resource, 4);
    stream >> value;
    return true;
}

// The application signature, then per type entry its resource type and the pairs of local and
// resource IDs; the file types of the 'FREF' resources the 'FREF' entries name go into types.
// False when the resource is malformed: the reading stops there, and what was read counts.
bool ReadBundleResource(CMacResFile& file, std::vector<unsigned char> bytes, DocumentType& types)
{
    // The layout is 8 bytes of header, 6 for each type entry and 4 for each pair. One entry with
    // two pairs thus takes 8 + 6 + 8 = 22 bytes.
    CDataStream stream(bytes.data(), long(bytes.size()));
    try {
        unsigned long signature = 0;
        short signatureID = 0;
        short typeCountLessOne = 0;
        stream >> signature >> signatureID >> typeCountLessOne;
        // The stored counts are one less than the real ones: 0 means one entry, and -1 means none
        // and skips the loop. The counter is a long because a short could not pass a stored count
        // of 32767 and the loop would not end by its condition.
        for (long entry = 0; entry <= typeCountLessOne; ++entry) {
            unsigned long resourceType = 0;
            short idCountLessOne = 0;
            stream >> resourceType >> idCountLessOne;
            for (long pair = 0; pair <= idCountLessOne; ++pair) {
                short localID = 0;
                short resourceID = 0;
                // Both IDs are read before the type is tested, because pairs of other types must
                // still be consumed to reach the next entry.
                stream >> localID >> resourceID;
                if (resourceType != kFileRefResource)
                    continue;
                unsigned long fileType = 0;
                // An 'FREF' that is absent or shorter than four bytes is skipped without making
                // the whole bundle resource malformed.
                if (FirstLong(file.GetResourceByID(kFileRefResource, resourceID, true, false), fileType))
                    types.mFileTypes.push_back(fileType);
            }
        }
    } catch (CException const&) {
        return false;
    }
    return true;
}

void ReadResourceFork(FSRef const& item, std::vector<DocumentType>& types, CString& version, unsigned char& isClassic)
{
    // Failures raised as CException or bad_alloc end the reading quietly, since an application may
    // have no usable resource fork. Whatever was already stored in types, version and isClassic
    // stays. The order matters: the property list comes first, then the 'carb' test, then the
    // older 'BNDL' and 'vers' resources.
    try {
        CMacResFile file{CFSObject(item)};
        file.Open(false);
        if (char** plist = file.GetResourceByIndex(kPlistResource, 1, true, false)) {
            // CFDataCreate copies the bytes, so the parsing does not depend on the resource
            // staying in place in memory.
            CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<UInt8 const*>(*plist),
                                          GetHandleSize(plist));
            StCFRelease releaseData(data);
            CFPropertyListRef list =
                data ? CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr)
                     : nullptr;
            StCFRelease releaseList(list);
            if (list != nullptr) {
                if (IsA(list, CFDictionaryGetTypeID()))
                    ReadInfoDictionary(static_cast<CFDictionaryRef>(list), types, version);
                // Any list that parses clears the flag, even one that is not a dictionary and so
                // adds no types.
                isClassic = false;
            }
        }
        // Asked only while the flag is still set, so a false from the bundle or the property list
        // is never turned back to true.
        if (isClassic)
            isClassic = file.CountResources(kCarbonResource) == 0;
        // Types from the property list make the older resources unnecessary; 'vers' is then not
        // consulted either.
        if (!types.empty())
            return;
        char** bundle = file.GetResourceByIndex(kBundleResource, 1, true, false);
        if (bundle == nullptr)
            return;
        // A copy: fetching the 'FREF' resources may move the bundle resource's memory.
        std::vector<unsigned char> bytes(*bundle, *bundle + GetHandleSize(bundle));
        DocumentType fileTypes;
        bool const complete = ReadBundleResource(file, bytes, fileTypes);
        // Added even when the bundle resource broke off early. The entry has file types only: no
        // name, no extensions and the default role.
        if (!fileTypes.mFileTypes.empty())
            types.push_back(fileTypes);
        if (!complete)
            return;
        unsigned long packed = 0;
        // The packed version is the first four bytes of the resource: 01 21 80 00 gives "1.2.1".
        // It replaces a version found earlier.
        if (FirstLong(file.GetResourceByIndex(kVersionResource, 1, true, false), packed))
            version = UMacFiles::VersionToString(packed);
    } catch (CException const&) {
    } catch (std::bad_alloc const&) {
    }
}

OSStatus OpenResolved(FSRef const& application, std::vector<FSRef>& documents)
{
    // Each reference is replaced by its target in place, and one that is not an alias file stays
    // as it is. The first failure returns before anything is opened, so the request goes out for
    // all documents or none.
    for (FSRef& document : documents) {
        Boolean isFolder = false;
        Boolean wasAliased = false;
        if (OSErr error = FSResolveAliasFileWithMountFlags(&document, false, &isFolder, &wasAliased,
                                                           kResolveAliasFileNoUI))
            return error;
    }
    // The record only points at the application and the document array, so both must outlive the
    // call below. With no documents it carries a count of 0 and a null pointer.
    LSLaunchFSRefSpec const spec = {&application, ItemCount(documents.size()),
                                    documents.empty() ? nullptr : documents.data(), nullptr, kLSLaunchDefaults,
                                    nullptr};
    return LSOpenFromRefSpec(&spec, nullptr);
}

} // namespace

void UMacFiles::GetFileInfo(FSRef const& item, unsigned long& creator, unsigned long& type, CString& extension)
{
    LSItemInfoRecord info;
    UErrors::ThrowIfError(LSCopyItemInfoForRef(&item, kLSRequestExtension | kLSRequestTypeCreator, &info));
    creator = info.creator;
    type = info.filetype;
    if (info.extension != nullptr) {
        // The extension string comes back owned by the caller, so it is released here, even if
        // Assign throws.
        StCFRelease release(info.extension);
        extension.Assign(info.extension);
    }
    // Only the creator has a substitute; type and extension always describe the item itself.
    if (creator != 0)
        return;
    FSRef application;
    // Having no application for the item is not an error: the creator simply stays 0.
    if (LSGetApplicationForItem(&item, kLSRolesAll, &application, nullptr) != noErr)
        return;
    LSItemInfoRecord applicationInfo;
    if (LSCopyItemInfoForRef(&application, kLSRequestTypeCreator, &applicationInfo) == noErr)
        creator = applicationInfo.creator;
}

// Splits the value into four bytes from the top. For 0x01218000 they are 01, 21, 80 and 00: major
// 1, minor 2, bug fix 1, final stage, so "1.2.1". For 0x10002003 the major byte reads as 1 * 10 +
// 0, the bug fix is 0 and left out, and stage 0x20 with 3 appends "d3", giving "10.0d3".
CString UMacFiles::VersionToString(unsigned long version)
{
    unsigned const major = (version >> 24) & 0xFF;
    unsigned const minorAndBugFix = (version >> 16) & 0xFF;
    unsigned const stage = (version >> 8) & 0xFF;
    unsigned const nonRelease = version & 0xFF;
    CString text;
    text += long((major >> 4) * 10 + (major & 0x0F));
    text += ".";
    text += long(minorAndBugFix >> 4);
    if (minorAndBugFix & 0x0F) {
        text += ".";
        text += long(minorAndBugFix & 0x0F);
    }
    // A final stage, or a non-release number of 0, ends the text here: 0x02006000 gives "2.0" with
    // no letter.
    if (stage == 0x80 || nonRelease == 0)
        return text;
    // Any stage other than 0x20 and 0x40 that gets this far is shown as "b".
    text += stage == 0x20 ? "d" : stage == 0x40 ? "a" : "b";
    text += long(nonRelease);
    return text;
}

unsigned char UMacFiles::CompareVersions(unsigned long a, unsigned long b)
{
    // The bytes run from major down to non-release, so plain numeric order is version order:
    // 0x01002003 (1.0d3) comes before 0x01008000 (1.0). The casts ignore bits above 32 where long
    // is wider, and equal versions give 0.
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

long UMacFiles::OpenDocuments(FSRef const& application, std::vector<CFSObject> const& documents)
{
    try {
        // Alias resolution overwrites these references, so it works on this local list and leaves
        // the caller's documents alone.
        std::vector<FSRef> refs(documents.size());
        for (size_t i = 0; i < documents.size(); ++i)
            documents[i].GetFSRef(refs[i], true);
        return OpenResolved(application, refs);
    } catch (CException const& e) {
        // Exceptions end here and become codes, because callers rely on the return value alone.
        return e.GetErrorCode();
    } catch (std::bad_alloc const&) {
        return memFullErr;
    }
}

long UMacFiles::OpenDocuments(FSRef const& application, AEDesc const& documents)
{
    try {
        long count = 0;
        if (OSErr error = AECountItems(&documents, &count))
            return error;
        // The count is signed; the test keeps a negative one from turning into a huge vector size.
        std::vector<FSRef> refs(size_t(count > 0 ? count : 0));
        // Apple event lists count from 1 and the vector from 0, so item 1 goes into refs[0].
        for (long i = 1; i <= count; ++i) {
            if (OSStatus status = AEGetNthFSRef(documents, i, refs[size_t(i - 1)]))
                return status;
        }
        return OpenResolved(application, refs);
    } catch (CException const& e) {
        return e.GetErrorCode();
    } catch (std::bad_alloc const&) {
        return memFullErr;
    }
}

void UMacFiles::GetApplicationInfo(FSRef const& application, std::vector<DocumentType>& types, CString& version,
                                   unsigned char& isClassic)
{
    // Starts out true and is only ever cleared, by an information dictionary here or by what
    // ReadResourceFork finds.
    isClassic = true;
    CFURLRef url = CFURLCreateFromFSRef(kCFAllocatorDefault, &application);
    UErrors::ThrowIfNilObj(url);
    StCFRelease releaseURL(url);
    CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
    // The guards release in reverse order on every way out, including a throw from the reading
    // below. A null bundle is no error: the application file itself is then tried at the end.
    StCFRelease releaseBundle(bundle);
    if (bundle != nullptr) {
        if (CFDictionaryRef info = CFBundleGetInfoDictionary(bundle)) {
            // Collected apart from version, so the caller's text is replaced only when a version
            // was really found.
            CString found;
            ReadInfoDictionary(info, types, found);
            // The dictionary alone settles this, even if it declares no document types.
            isClassic = false;
            if (found.GetLength() == 0) {
                // Only a version number of the packed form counts as a version.
                if (UInt32 const number = CFBundleGetVersionNumber(bundle))
                    found = VersionToString(number);
            }
            if (found.GetLength() > 0)
                version = found;
        }
        // A bundle without declared types may still have them in its executable's resource fork.
        // When the executable cannot be located, this step is passed over.
        if (types.empty()) {
            CFURLRef executable = CFBundleCopyExecutableURL(bundle);
            StCFRelease releaseExecutable(executable);
            FSRef executableRef;
            if (executable != nullptr && CFURLGetFSRef(executable, &executableRef))
                ReadResourceFork(executableRef, types, version, isClassic);
        }
    }
    // The last resort, for a single-file application or a bundle whose executable gave nothing. An
    // isClassic already cleared stays false through this second reading.
    if (types.empty())
        ReadResourceFork(application, types, version, isClassic);
}
