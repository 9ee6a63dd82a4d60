#pragma once
// Coercions between the forms that name files: "fsrf" (FSRef), "fss " (FSSpec), "alis" (an
// alias record) and "furl" (a file URL as UTF-8 bytes), and between file URLs and text.
#include "events/DescriptorData.h"

#include <string>

namespace platform::events {

// handled is false when neither form is one of these; then result is untouched. Otherwise the
// coercion's result: every failure, also of the File Manager, is errAECoercionFail.
[[nodiscard]] OSErr CoerceFileForms(DescType from, ByteSpan bytes, DescType to, AEDesc* result, bool& handled);

// A file URL ("file:///path" or "file://localhost/path", percent-encoded) as a POSIX path;
// errAECoercionFail for any other URL or a bad escape.
[[nodiscard]] OSErr FileURLToPath(std::string const& url, std::string& path);
// The file URL of an absolute POSIX path, percent-encoding all but unreserved characters and "/".
std::string PathToFileURL(std::string const& path, bool isDirectory);

} // namespace platform::events
