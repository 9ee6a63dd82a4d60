/*
 * Shares one definition of each key among the Installer's sources, so that a misspelt name fails
 * to compile.
 */
#pragma once
// String-table keys of the Installer's texts and install data.
extern char const* const str_InvalidOS;
extern char const* const str_InstallData;
// This and the next two must be defined once the install data is loaded, or the Installer stops
// before its introduction.
extern char const* const str_ProductName;
extern char const* const str_ProductVersion;
extern char const* const str_BundleName;
extern char const* const str_InstallFolder;
extern char const* const str_NoDataFolder;
extern char const* const str_InstallIntro;
extern char const* const str_InstallMessage;
extern char const* const str_InstallButton;
extern char const* const str_InstallGood;
extern char const* const str_GoodMessage;
extern char const* const str_GoodMessageManual;
extern char const* const str_Relaunch;
extern char const* const str_Continue;
extern char const* const str_InstallError;
extern char const* const str_FolderRefused;
