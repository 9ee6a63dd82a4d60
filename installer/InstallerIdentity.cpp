// Who the Installer is.
#include "framework/system/FWIdentity.h"

// Both the text and the pointer are const, so these values cannot be reseated at run time.
char const* const kFWCompanyName = "Veldrin";
char const* const kFWCompanyURL = "https://www.veldrin.com/";
char const* const kFWCompanyEmail = "mailto:support@veldrin.com";
char const* const kFWProductName = "Installer";
char const* const kFWProductCode = "????";
