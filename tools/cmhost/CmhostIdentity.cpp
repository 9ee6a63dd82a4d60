// Who cmhost is to the framework code that reads its texts: its texts bundle has the
// identifier com.veldrin.cmhost, and its one resource file is "cmhost_strings".
#include "framework/resources/UResources.h"
#include "framework/system/FWIdentity.h"

char const* const kFWCompanyName = "Veldrin";
char const* const kFWCompanyURL = "https://www.veldrin.com/";
char const* const kFWCompanyEmail = "mailto:support@veldrin.com";
char const* const kFWProductName = "cmhost";
char const* const kFWProductCode = "????";

char const* const sPreloadedResourceNames[] = {"cmhost_strings", nullptr};
