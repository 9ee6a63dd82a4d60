#pragma once
// String-table keys of the framework's own texts: error texts and standard interface texts.

// Error texts, by code (see UErrors::GetErrorString).
extern char const* const str_GenericWriteError;       // -20
extern char const* const str_DiskFullError;           // -34
extern char const* const str_EndOfFileError;          // -39
extern char const* const str_FileNotFoundError;       // -43
extern char const* const str_LockedDiskError;         // -44
extern char const* const str_LockedFileError;         // -45
extern char const* const str_DuplicateFileNameError;  // -48
extern char const* const str_InternalError;           // -50
extern char const* const str_OutOfMemoryError;        // -108
extern char const* const str_NilHandleError;          // -109
extern char const* const str_ResourceNotFoundError;   // -192
extern char const* const str_AccessDeniedError;       // -5000
extern char const* const str_UnknownErrorCode;        // any other code

// Error texts without a code.
extern char const* const str_ClipboardError;
extern char const* const str_OpenWindowError;
extern char const* const str_RunAppError;
extern char const* const str_InitAppError;

// Standard interface texts.
extern char const* const str_SelectAll;
extern char const* const str_Clear;
extern char const* const str_Paste;
extern char const* const str_Copy;
extern char const* const str_Cut;
extern char const* const str_SaveAll;
extern char const* const str_CloseAll;
extern char const* const str_UntitledN;
extern char const* const str_Untitled;
