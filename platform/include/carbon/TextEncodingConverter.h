#pragma once
// Text Encoding Converter: Mac OS Roman to and from UTF-16 (host order) and UTF-8.
#include "carbon/MacTypes.h"

typedef UInt32 TextEncoding;
typedef struct OpaqueTECObjectRef* TECObjectRef;

enum : TextEncoding {
    kTextEncodingMacRoman = 0,
    kTextEncodingMacUnicode = 0x7E,      // 126, the platform's Unicode (UTF-16)
    kTextEncodingUnicodeDefault = 0x0100, // UTF-16, host byte order
    kTextEncodingUTF8Format = 0x08000100  // UTF-8
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_STATUS PLATFORM_API OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                                                         TextEncoding outputEncoding);
PLATFORM_STATUS PLATFORM_API OSStatus TECConvertText(TECObjectRef encodingConverter, ConstTextPtr inputBuffer,
                                                     ByteCount inputBufferLength, ByteCount* actualInputLength,
                                                     TextPtr outputBuffer, ByteCount outputBufferLength,
                                                     ByteCount* actualOutputLength);
PLATFORM_STATUS PLATFORM_API OSStatus TECDisposeConverter(TECObjectRef encodingConverter);

PLATFORM_EXTERN_C_END
