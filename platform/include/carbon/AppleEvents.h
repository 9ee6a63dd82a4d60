#pragma once
// Apple Event Manager: descriptors, descriptor lists, records and Apple events, coercion between
// descriptor types, event handlers and delivery of events within this process.
//
// A descriptor's data lives in a Memory Manager handle. Lists, records and events are kept in
// an in-process layout that every call parses back and checks; their bytes can be copied out
// with AEGetDescData and made into a descriptor again with AECreateDesc.
#include "carbon/MacTypes.h"

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef FourCharCode DescClass;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;
typedef SInt32 AESendMode;
typedef SInt16 AESendPriority;

typedef struct OpaqueAEDataStorageType* AEDataStorageType;
typedef AEDataStorageType* AEDataStorage;

struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef AEDesc* AEDescPtr;
typedef AEDesc AEAddressDesc;
typedef AEDesc AEDescList;
typedef AEDescList AERecord;
typedef AERecord AppleEvent;
typedef AppleEvent* AppleEventPtr;

struct AEKeyDesc {
    AEKeyword descKey;
    AEDesc descContent;
};

// Descriptor types.
enum : DescType {
    typeNull = 0x6E756C6C,                   // 'null'
    typeWildCard = 0x2A2A2A2A,               // '****'
    typeBoolean = 0x626F6F6C,                // 'bool'
    typeTrue = 0x74727565,                   // 'true'
    typeFalse = 0x66616C73,                  // 'fals'
    typeChar = 0x54455854,                   // 'TEXT'
    typeStyledText = 0x53545854,             // 'STXT'
    typeUnicodeText = 0x75747874,            // 'utxt'
    typeUTF8Text = 0x75746638,               // 'utf8'
    typeSInt16 = 0x73686F72,                 // 'shor'
    typeUInt16 = 0x75736872,                 // 'ushr'
    typeSInt32 = 0x6C6F6E67,                 // 'long'
    typeUInt32 = 0x6D61676E,                 // 'magn'
    typeSInt64 = 0x636F6D70,                 // 'comp'
    typeUInt64 = 0x75636F6D,                 // 'ucom'
    typeIEEE32BitFloatingPoint = 0x73696E67, // 'sing'
    typeIEEE64BitFloatingPoint = 0x646F7562, // 'doub'
    typeShortInteger = typeSInt16,
    typeInteger = typeSInt32,
    typeLongInteger = typeSInt32,
    typeShortFloat = typeIEEE32BitFloatingPoint,
    typeFloat = typeIEEE64BitFloatingPoint,
    typeLongFloat = typeIEEE64BitFloatingPoint,
    typeEnumerated = 0x656E756D,             // 'enum'
    typeType = 0x74797065,                   // 'type'
    typeKeyword = 0x6B657977,                // 'keyw'
    typeFSRef = 0x66737266,                  // 'fsrf'
    typeFSS = 0x66737320,                    // 'fss '
    typeAlias = 0x616C6973,                  // 'alis'
    typeFileURL = 0x6675726C,                // 'furl'
    typeAEList = 0x6C697374,                 // 'list'
    typeAERecord = 0x7265636F,               // 'reco'
    typeAppleEvent = 0x61657674,             // 'aevt'
    typeProcessSerialNumber = 0x70736E20,    // 'psn '
    typeApplSignature = 0x7369676E,          // 'sign'
    typeKernelProcessID = 0x6B706964,        // 'kpid'
    typeObjectSpecifier = 0x6F626A20,        // 'obj '
    typeAbsoluteOrdinal = 0x6162736F,        // 'abso'
    typeCurrentContainer = 0x63636E74,       // 'ccnt'
    typeProperty = 0x70726F70,               // 'prop'
    typeQDRectangle = 0x71647274,            // 'qdrt'
    typeQDPoint = 0x51447074                 // 'QDpt'
};

// Parameter keywords.
enum : AEKeyword {
    keyDirectObject = 0x2D2D2D2D,    // '----'
    keyErrorNumber = 0x6572726E,     // 'errn'
    keyErrorString = 0x65727273,     // 'errs'
    keyAEName = 0x706E616D,          // 'pnam'
    keyAEData = 0x64617461,          // 'data'
    keyAERequestedType = 0x72747970, // 'rtyp'
    keyAEObjectClass = 0x6B6F636C,   // 'kocl'
    keyAEDesiredClass = 0x77616E74,  // 'want'
    keyAEContainer = 0x66726F6D,     // 'from'
    keyAEKeyForm = 0x666F726D,       // 'form'
    keyAEKeyData = 0x73656C64,       // 'seld'
    keyAEText = 0x6B747874,          // 'ktxt'
    keyAEStyles = 0x6B737479         // 'ksty'
};

// Attribute keywords of Apple events.
enum : AEKeyword {
    keyTransactionIDAttr = 0x7472616E,   // 'tran' (typeSInt32)
    keyReturnIDAttr = 0x72746964,        // 'rtid' (typeSInt16)
    keyEventClassAttr = 0x6576636C,      // 'evcl' (typeType)
    keyEventIDAttr = 0x65766964,         // 'evid' (typeType)
    keyAddressAttr = 0x61646472,         // 'addr' (the target address descriptor)
    keyOptionalKeywordAttr = 0x6F70746B, // 'optk' (a list of typeKeyword)
    keyMissedKeywordAttr = 0x6D697373,   // 'miss' (typeKeyword; only while a handler runs)
    keyOriginalAddressAttr = 0x66726F6D  // 'from'
};

// Event classes and IDs.
enum : AEEventClass {
    kCoreEventClass = 0x61657674,      // 'aevt'
    kAECoreSuite = 0x636F7265          // 'core'
};
enum : AEEventID {
    kAEOpenApplication = 0x6F617070,   // 'oapp'
    kAEOpenDocuments = 0x6F646F63,     // 'odoc'
    kAEPrintDocuments = 0x70646F63,    // 'pdoc'
    kAEQuitApplication = 0x71756974,   // 'quit'
    kAEReopenApplication = 0x72617070, // 'rapp'
    kAEAnswer = 0x616E7372,            // 'ansr'
    kAESetData = 0x73657464,           // 'setd'
    kAEGetData = 0x67657464,           // 'getd'
    kAECountElements = 0x636E7465      // 'cnte'
};

// Key forms of object specifiers, and the property class.
enum : DescType {
    formAbsolutePosition = 0x696E6478, // 'indx'
    formRelativePosition = 0x72656C65, // 'rele'
    formTest = 0x74657374,             // 'test'
    formRange = 0x72616E67,            // 'rang'
    formPropertyID = 0x70726F70,       // 'prop'
    formName = 0x6E616D65,             // 'name'
    formUniqueID = 0x49442020,         // 'ID  '
    cProperty = 0x70726F70             // 'prop'
};

// Send modes: one reply mode (low two bits) combined with interaction and other flags.
enum : AESendMode {
    kAENoReply = 0x00000001,
    kAEQueueReply = 0x00000002,
    kAEWaitReply = 0x00000003,
    kAEDontReconnect = 0x00000080,
    kAEWantReceipt = 0x00000200,
    kAENeverInteract = 0x00000010,
    kAECanInteract = 0x00000020,
    kAEAlwaysInteract = 0x00000030,
    kAECanSwitchLayer = 0x00000040,
    kAEDontRecord = 0x00001000,
    kAEDontExecute = 0x00002000,
    kAEProcessNonReplyEvents = 0x00008000
};
enum : AESendPriority {
    kAENormalPriority = 0,
    kAEHighPriority = 1
};
enum : SInt32 {
    kAEDefaultTimeout = -1,
    kNoTimeOut = -2
};
enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };

// Event handlers. A "universal procedure pointer" is the plain function pointer here.
typedef OSErr (*AEEventHandlerProcPtr)(AppleEvent const* theAppleEvent, AppleEvent* reply, SRefCon handlerRefcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;
// Idle and filter routines are accepted by AESend and never called: delivery never waits.
typedef struct OpaqueAEIdleProc* AEIdleUPP;
typedef struct OpaqueAEFilterProc* AEFilterUPP;

PLATFORM_EXTERN_C_BEGIN

// Descriptors.
PLATFORM_API void AEInitializeDesc(AEDesc* desc);
PLATFORM_STATUS PLATFORM_API OSErr AECreateDesc(DescType typeCode, void const* dataPtr, Size dataSize, AEDesc* result);
PLATFORM_STATUS PLATFORM_API OSErr AEDisposeDesc(AEDesc* theAEDesc);
PLATFORM_STATUS PLATFORM_API OSErr AEDuplicateDesc(AEDesc const* theAEDesc, AEDesc* result);
PLATFORM_API Size AEGetDescDataSize(AEDesc const* theAEDesc);
PLATFORM_STATUS PLATFORM_API OSErr AEGetDescData(AEDesc const* theAEDesc, void* dataPtr, Size maximumSize);
PLATFORM_STATUS PLATFORM_API OSErr AEReplaceDescData(DescType typeCode, void const* dataPtr, Size dataSize,
                                                     AEDesc* theAEDesc);

// Coercion. Failures are errAECoercionFail.
PLATFORM_STATUS PLATFORM_API OSErr AECoerceDesc(AEDesc const* theAEDesc, DescType toType, AEDesc* result);
PLATFORM_STATUS PLATFORM_API OSErr AECoercePtr(DescType typeCode, void const* dataPtr, Size dataSize, DescType toType,
                                               AEDesc* result);

// Descriptor lists. Indexes count from 1; index 0 in AEPutPtr and AEPutDesc appends.
PLATFORM_STATUS PLATFORM_API OSErr AECreateList(void const* factoringPtr, Size factoredSize, Boolean isRecord,
                                                AEDescList* resultList);
PLATFORM_STATUS PLATFORM_API OSErr AECountItems(AEDescList const* theAEDescList, long* theCount);
PLATFORM_STATUS PLATFORM_API OSErr AEGetNthPtr(AEDescList const* theAEDescList, long index, DescType desiredType,
                                               AEKeyword* theAEKeyword, DescType* typeCode, void* dataPtr,
                                               Size maximumSize, Size* actualSize);
PLATFORM_STATUS PLATFORM_API OSErr AEGetNthDesc(AEDescList const* theAEDescList, long index, DescType desiredType,
                                                AEKeyword* theAEKeyword, AEDesc* result);
PLATFORM_STATUS PLATFORM_API OSErr AESizeOfNthItem(AEDescList const* theAEDescList, long index, DescType* typeCode,
                                                   Size* dataSize);
PLATFORM_STATUS PLATFORM_API OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode,
                                            void const* dataPtr, Size dataSize);
PLATFORM_STATUS PLATFORM_API OSErr AEPutDesc(AEDescList* theAEDescList, long index, AEDesc const* theAEDesc);
PLATFORM_STATUS PLATFORM_API OSErr AEDeleteItem(AEDescList* theAEDescList, long index);
// One keyed parameter of a record to be made: the keyword, the type and the bytes at data.
typedef struct PlatformAEParam {
    AEKeyword keyword;
    DescType type;
    void const* data;
    Size size;
} PlatformAEParam;
// Appends to theAEDescList a record of the count parameters, in order: the list, bytes and
// results that AECreateList (a record), AEPutParamPtr for each parameter, AEPutDesc at the end
// of the list and AEDisposeDesc of the record give, without the record being made on its own.
PLATFORM_STATUS PLATFORM_API OSErr PlatformAEPutRecordOfParams(AEDescList* theAEDescList, PlatformAEParam const* params,
                                                               ItemCount count);
// The same record with theAEDesc as its last parameter, under theAEKeyword, which is then
// disposed of (AEPutParamDesc, then AEDisposeDesc): on success theAEDesc is the null
// descriptor, on failure it is left as it was. Its bytes are copied once, straight into the
// list; a descriptor of 64 KiB or more put into a list at most an eighth of its size gives the
// list its storage instead (the list keeps its handle).
PLATFORM_STATUS PLATFORM_API OSErr PlatformAEPutRecordAndDisposeDesc(AEDescList* theAEDescList,
                                                                     PlatformAEParam const* params, ItemCount count,
                                                                     AEKeyword theAEKeyword, AEDesc* theAEDesc);

// Keyed parameters of records and Apple events. Putting a keyword that exists replaces it.
PLATFORM_STATUS PLATFORM_API OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                                                 void const* dataPtr, Size dataSize);
PLATFORM_STATUS PLATFORM_API OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                                                  AEDesc const* theAEDesc);
PLATFORM_STATUS PLATFORM_API OSErr AEGetParamPtr(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword,
                                                 DescType desiredType, DescType* actualType, void* dataPtr,
                                                 Size maximumSize, Size* actualSize);
PLATFORM_STATUS PLATFORM_API OSErr AEGetParamDesc(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword,
                                                  DescType desiredType, AEDesc* result);
PLATFORM_STATUS PLATFORM_API OSErr AESizeOfParam(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword,
                                                 DescType* typeCode, Size* dataSize);
PLATFORM_STATUS PLATFORM_API OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword);

// Attributes of Apple events.
PLATFORM_STATUS PLATFORM_API OSErr AEGetAttributePtr(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword,
                                                     DescType desiredType, DescType* typeCode, void* dataPtr,
                                                     Size maximumSize, Size* actualSize);
PLATFORM_STATUS PLATFORM_API OSErr AEGetAttributeDesc(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword,
                                                      DescType desiredType, AEDesc* result);
PLATFORM_STATUS PLATFORM_API OSErr AESizeOfAttribute(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword,
                                                     DescType* typeCode, Size* dataSize);
PLATFORM_STATUS PLATFORM_API OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                                                     DescType typeCode, void const* dataPtr, Size dataSize);
PLATFORM_STATUS PLATFORM_API OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                                                      AEDesc const* theAEDesc);

// Apple events.
PLATFORM_STATUS PLATFORM_API OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                                                      AEAddressDesc const* target, AEReturnID returnID,
                                                      AETransactionID transactionID, AppleEvent* result);
// Events can only reach processes served by this process (see Processes.h). kAENoReply and
// kAEQueueReply queue a copy of the event for PlatformDispatchQueuedAppleEvents; kAEWaitReply
// calls the handler at once and returns its reply. A target that is not served here gives
// procNotFound; an unknown address type errAEUnknownAddressType.
PLATFORM_STATUS PLATFORM_API OSErr AESend(AppleEvent const* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
                                          AESendPriority sendPriority, SInt32 timeOutInTicks, AEIdleUPP idleProc,
                                          AEFilterUPP filterProc);

PLATFORM_API AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr userRoutine);
PLATFORM_API void DisposeAEEventHandlerUPP(AEEventHandlerUPP userUPP);
PLATFORM_STATUS PLATFORM_API OSErr InvokeAEEventHandlerUPP(AppleEvent const* theAppleEvent, AppleEvent* reply,
                                                           SRefCon handlerRefcon, AEEventHandlerUPP userUPP);
// Handlers are looked up by class and ID; typeWildCard in either matches any. Application
// handlers are consulted before system handlers.
PLATFORM_STATUS PLATFORM_API OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                                                         AEEventHandlerUPP handler, SRefCon handlerRefcon,
                                                         Boolean isSysHandler);
PLATFORM_STATUS PLATFORM_API OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                                                        AEEventHandlerUPP handler, Boolean isSysHandler);
PLATFORM_STATUS PLATFORM_API OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                                                     AEEventHandlerUPP* handler, SRefCon* handlerRefcon,
                                                     Boolean isSysHandler);

// Object specifiers: a record of type typeObjectSpecifier with keyAEDesiredClass (typeType),
// keyAEContainer, keyAEKeyForm (typeEnumerated) and keyAEKeyData.
PLATFORM_STATUS PLATFORM_API OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm,
                                                      AEDesc* keyData, Boolean disposeInputs, AEDesc* objSpecifier);

// Host-side: delivers the events queued for this process to their handlers, oldest first,
// including events queued by those handlers, until the queue is empty. An event without a
// handler is discarded. Returns the number of events taken from the queue.
PLATFORM_API ItemCount PlatformDispatchQueuedAppleEvents(void);

PLATFORM_EXTERN_C_END

#ifdef __cplusplus
inline void AEInitializeDescInline(AEDesc* desc)
{
    desc->descriptorType = typeNull;
    desc->dataHandle = nullptr;
}

inline OSErr AEPutKeyPtr(AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode, void const* dataPtr,
                         Size dataSize)
{
    return AEPutParamPtr(theAERecord, theAEKeyword, typeCode, dataPtr, dataSize);
}
inline OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, AEDesc const* theAEDesc)
{
    return AEPutParamDesc(theAERecord, theAEKeyword, theAEDesc);
}
inline OSErr AEGetKeyPtr(AERecord const* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
                         DescType* actualType, void* dataPtr, Size maximumSize, Size* actualSize)
{
    return AEGetParamPtr(theAERecord, theAEKeyword, desiredType, actualType, dataPtr, maximumSize, actualSize);
}
inline OSErr AEGetKeyDesc(AERecord const* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
                          AEDesc* result)
{
    return AEGetParamDesc(theAERecord, theAEKeyword, desiredType, result);
}
inline OSErr AESizeOfKeyDesc(AERecord const* theAERecord, AEKeyword theAEKeyword, DescType* typeCode,
                             Size* dataSize)
{
    return AESizeOfParam(theAERecord, theAEKeyword, typeCode, dataSize);
}
inline OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword)
{
    return AEDeleteParam(theAERecord, theAEKeyword);
}
#endif
