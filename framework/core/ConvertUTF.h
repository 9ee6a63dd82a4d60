#pragma once
// Conversions between the Unicode encoding forms UTF-8, UTF-16 and UTF-32. Each converts from
// *sourceStart up to sourceEnd into *targetStart up to targetEnd and leaves both start
// pointers behind what it read and wrote.
typedef unsigned long UTF32; // values are 32-bit code points
typedef unsigned short UTF16;
typedef unsigned char UTF8;

enum ConversionResult {
    conversionOK = 0,    // everything converted
    sourceExhausted = 1, // the input ends inside a multi-unit character
    targetExhausted = 2, // the output area is full
    sourceIllegal = 3    // a sequence the mode does not accept
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1
};

ConversionResult ConvertUTF16toUTF8(UTF16** sourceStart, UTF16 const* sourceEnd, UTF8** targetStart,
                                    UTF8 const* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF16(UTF8** sourceStart, UTF8 const* sourceEnd, UTF16** targetStart,
                                    UTF16 const* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF16(UTF32** sourceStart, UTF32 const* sourceEnd, UTF16** targetStart,
                                     UTF16 const* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(UTF16** sourceStart, UTF16 const* sourceEnd, UTF32** targetStart,
                                     UTF32 const* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(UTF32** sourceStart, UTF32 const* sourceEnd, UTF8** targetStart,
                                    UTF8 const* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(UTF8** sourceStart, UTF8 const* sourceEnd, UTF32** targetStart,
                                    UTF32 const* targetEnd, ConversionFlags flags);

// True if the UTF-8 sequence at source is complete (within sourceEnd) and well formed.
bool isLegalUTF8Sequence(UTF8* source, UTF8* sourceEnd);
// The same test for a sequence of known length, 1 to 4 bytes.
bool isLegalUTF8(UTF8* source, int length);
