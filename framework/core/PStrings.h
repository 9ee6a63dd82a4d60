#pragma once
// Helpers for the platform's Pascal strings: a length byte (0 to 255) followed by that many
// bytes. A destination must have room for 256 bytes. Results are cut to 255 bytes silently.

// p becomes the first min(strlen(c), 255) bytes of c.
void CString2PString(char const* c, unsigned char* p);
// c becomes the bytes of p followed by a NUL; c needs p[0] + 1 bytes.
void PString2CString(unsigned char const* p, char* c);
// Appends as much of src to dst as fits in 255 bytes.
void PStringCat(unsigned char const* src, unsigned char* dst);
// Replaces every occurrence of key (at most 15 characters) in str by replacement, left to
// right; str is unchanged when memory runs out.
void PStringSub(unsigned char* str, unsigned char const* replacement, unsigned char const* key);
// The same with the key "^0", the placeholder of the platform's resource strings.
void PStringSub(unsigned char* str, unsigned char const* replacement);
// p becomes the four bytes of code in memory order (reversed characters on a little-endian
// host); PString2OSType is its inverse and pads with spaces.
void OSType2PString(unsigned long code, unsigned char* p);
void PString2OSType(unsigned char const* p, unsigned long& code);
