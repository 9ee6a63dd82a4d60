/*
 * Defines the keys by which the Installer looks up its texts and install data; a key must match
 * its string-table entry exactly, because the store answers an undefined key with the key itself.
 */
#include "installer/InstallerKeys.h"

// The header must be included first: without its extern declarations these const pointers would
// have internal linkage, and other sources would not link.
char const* const str_InvalidOS = "invalid_os";
char const* const str_InstallData = "install_data";
char const* const str_ProductName = "product_name";
char const* const str_ProductVersion = "product_version";
char const* const str_BundleName = "bundle_name";
char const* const str_InstallFolder = "install_folder";
char const* const str_NoDataFolder = "no_data_folder";
char const* const str_InstallIntro = "install_intro";
char const* const str_InstallMessage = "install_message";
char const* const str_InstallButton = "install";
char const* const str_InstallGood = "install_good";
char const* const str_GoodMessage = "good_message";
char const* const str_GoodMessageManual = "good_message_manual";
char const* const str_Relaunch = "relaunch";
char const* const str_Continue = "continue";
char const* const str_InstallError = "install_error";
char const* const str_FolderRefused = "install_folder_refused";
