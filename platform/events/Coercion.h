#pragma once
// Coercion of descriptor data from one type to another.
#include "events/DescriptorData.h"

namespace platform::events {

// A new descriptor of type to made from data of type from (which may be a list, a record or an
// event in the list layout). Same type or typeWildCard copies. errAECoercionFail when no
// coercion applies or the value does not fit the target type; result is then the null
// descriptor. The bytes may lie in a handle; coercion never resizes other handles.
[[nodiscard]] OSErr CoerceBytes(DescType from, ByteSpan bytes, DescType to, AEDesc* result);

} // namespace platform::events
