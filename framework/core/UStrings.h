#pragma once
// Numbers to text and back, in any base from 2 to 36. Arithmetic is 32-bit.
class UStrings {
public:
    // Writes the digits of value (upper-case letters above 9, a leading "-" when negative) into
    // buffer and their count into length; no NUL. The buffer needs 33 bytes in the worst case.
    // A base outside 2 to 36 writes nothing.
    static void NumberToString(long value, void* buffer, long& length, long base);

    // Reads length bytes of text as a number in base. There is no sign; a byte that is no digit
    // of the base makes the result 0; overflow wraps.
    static void StringToNumber(void const* text, long length, long& result, long base);
};
