/*
 * Gives one shared set of names to the negative codes that the platform's calls return as OSErr or
 * OSStatus, or leave for ResError to report. Success is not among them: noErr, which is 0, comes
 * from MacTypes.h, so a result is tested against that first and then against these names. The
 * enumeration is unscoped, so its names are visible wherever the header is included and must not
 * clash with other global names.
 */
#pragma once
// The platform's error codes (OSErr/OSStatus space) that this layer reports.
#include "carbon/MacTypes.h"

// The underlying type is 32 bits wide, but OSErr holds only 16, so a code returned through OSErr
// must not be below -32768. All values here fit; a new one of -40000 would arrive as 25536.
enum : OSStatus {
    // General
    paramErr = -50,
    unimpErr = -4,
    userCanceledErr = -128,

    // File Manager
    dirFulErr = -33,
    dskFulErr = -34,
    nsvErr = -35,
    ioErr = -36,
    bdNamErr = -37,
    fnOpnErr = -38,
    eofErr = -39,
    posErr = -40,
    tmfoErr = -42,
    fnfErr = -43,
    wPrErr = -44,
    fLckdErr = -45,
    vLckdErr = -46,
    fBsyErr = -47,
    dupFNErr = -48,
    opWrErr = -49,
    rfNumErr = -51,
    volOffLinErr = -53, // the volume does not answer
    permErr = -54,
    wrPermErr = -61,
    writErr = -20,
    dirNFErr = -120,
    notAFileErr = -1302,
    diffVolErr = -1303,
    pathTooLongErr = -2110,
    errFSBadFSRef = -1401,
    errFSBadForkName = -1402,
    errFSBadBuffer = -1403,
    errFSBadForkRef = -1404,
    errFSBadInfoBitmap = -1405,
    errFSMissingCatInfo = -1406,
    errFSNotAFolder = -1407,
    errFSForkNotFound = -1409,
    errFSNameTooLong = -1410,
    errFSMissingName = -1411,
    errFSBadPosMode = -1412,
    errFSBadAllocFlags = -1413,
    errFSNoMoreItems = -1417,
    errFSBadItemCount = -1418,
    errFSBadSearchParams = -1419,
    errFSRefsDifferent = -1420,
    errFSForkExists = -1421,
    errFSBadIteratorFlags = -1422,
    errFSIteratorNotFound = -1423,
    errFSIteratorNotSupported = -1424,
    afpAccessDenied = -5000,
    afpObjectTypeErr = -5025,

    // Memory Manager
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    memPurErr = -112,
    memAZErr = -113,
    memLockedErr = -117,

    // Resource Manager
    resNotFound = -192,
    resFNotFound = -193,
    addResFailed = -194,
    rmvResFailed = -196,
    // ReleaseResource returns nothing, so its caller sees this code only by asking ResError before
    // the next Resource Manager call replaces it.
    resAttrErr = -198,
    mapReadErr = -199,

    // Apple Event Manager
    errAECoercionFail = -1700,
    errAEDescNotFound = -1701,
    errAECorruptData = -1702,
    errAEWrongDataType = -1703,
    errAENotAEDesc = -1704,
    errAEBadListItem = -1705,
    errAENewerVersion = -1706,
    errAENotAppleEvent = -1707,
    errAEEventNotHandled = -1708,
    errAEReplyNotValid = -1709,
    errAEUnknownSendMode = -1710,
    errAEWaitCanceled = -1711,
    errAETimeout = -1712,
    errAENotASpecialFunction = -1714,
    errAEParamMissed = -1715,
    errAEUnknownAddressType = -1716,
    errAEHandlerNotFound = -1717,
    errAEIllegalIndex = -1719,
    // Not always a failure: GetNextProcess also returns it after the last process, which is how a
    // loop over the list ends.
    procNotFound = -600,

    // Scripting components
    errOSASystemError = -1750,
    errOSAInvalidID = -1751,
    errOSABadStorageType = -1752,
    errOSAScriptError = -1753,
    errOSABadSelector = -1754,
    errOSASourceNotAvailable = -1756,
    errOSANoSuchDialect = -1757,
    // Same value as errAECorruptData, so a comparison cannot tell the two apart, and a switch with
    // a case for both does not compile.
    errOSACorruptData = -1702,
    errOSADataFormatObsolete = -1758,
    errOSADataFormatTooNew = -1759,
    errOSAComponentMismatch = -1761,
    errOSACantOpenComponent = -1762,

    // Text Encoding Converter
    kTextUnsupportedEncodingErr = -8738,
    kTECNoConversionPathErr = -8749,
    kTECOutputBufferFullStatus = -8785,
    kTECPartialCharErr = -8753,
    kTextMalformedInputErr = -8739,
    kTextUndefinedElementErr = -8740,

    // Gestalt
    gestaltUndefSelectorErr = -5551,
    gestaltUnknownErr = -5550,

    // Launch Services
    kLSApplicationNotFoundErr = -10814,
    kLSLaunchInProgressErr = -10818,
    kLSUnknownErr = -10810,
    kLSNotAnApplicationErr = -10811,
    kLSDataUnavailableErr = -10813,
    kLSNoLaunchPermissionErr = -10826,
    kLSNoExecutableErr = -10827,

    // Core Foundation plug-ins and bundles
    coreFoundationUnknownErr = -4960,

    // Standard alerts and the Appearance Manager
    kControlHandleInvalidErr = -30599,
    // The two codes of this group are the lowest here, yet -30599 still leaves 2169 values above
    // the 16-bit limit.
    themeBadCursorIndexErr = -30565
};
