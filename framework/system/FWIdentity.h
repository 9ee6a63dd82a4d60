#pragma once
// Identity constants: each deliverable defines its own set (installer/, plugin/).
extern char const* const kFWCompanyName;
extern char const* const kFWCompanyURL;
extern char const* const kFWCompanyEmail;
extern char const* const kFWProductName;
extern char const* const kFWProductCode;
