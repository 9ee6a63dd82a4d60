#pragma once
// Conversion between host byte order and big-endian, in place. On a little-endian host the
// bytes are reversed; on a big-endian host nothing changes. long and unsigned long carry 32-bit
// values: the low 32 bits are converted and a long stays sign-extended from them.
void SwapValue(short& value);
void SwapValue(unsigned short& value);
void SwapValue(long& value);
void SwapValue(unsigned long& value);
