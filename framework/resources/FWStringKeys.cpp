/*
 * Defines the keys by which the framework's own texts are found in the string store. The error
 * table keeps the addresses of these pointers and reads the keys through them at lookup, so it
 * does not depend on start-up order.
 */
#include "framework/resources/FWStringKeys.h"

// The header's extern declarations are what give these const pointers external linkage.
char const* const str_GenericWriteError = "fw_write_err";
char const* const str_DiskFullError = "fw_disk_full";
char const* const str_EndOfFileError = "fw_end_of_file";
char const* const str_FileNotFoundError = "fw_file_not_found";
char const* const str_LockedDiskError = "fw_locked_disk";
char const* const str_LockedFileError = "fw_locked_file";
char const* const str_DuplicateFileNameError = "fw_dup_file_name";
char const* const str_InternalError = "fw_internal_err";
char const* const str_OutOfMemoryError = "fw_out_of_memory";
char const* const str_NilHandleError = "fw_nil_handle";
char const* const str_ResourceNotFoundError = "fw_res_not_found";
char const* const str_AccessDeniedError = "fw_access_err";
// Used for a code that the error table lacks, such as -36.
char const* const str_UnknownErrorCode = "fw_unknown_err";

char const* const str_ClipboardError = "fw_clipboard_err";
char const* const str_OpenWindowError = "fw_open_window_err";
char const* const str_RunAppError = "fw_run_app_err";
char const* const str_InitAppError = "fw_init_app_err";

// A key without a stored text is returned as the text, so a missing entry here would show as
// "fw_select_all".
char const* const str_SelectAll = "fw_select_all";
char const* const str_Clear = "fw_clear";
char const* const str_Paste = "fw_paste";
char const* const str_Copy = "fw_copy";
char const* const str_Cut = "fw_cut";
char const* const str_SaveAll = "fw_save_all";
char const* const str_CloseAll = "fw_close_all";
char const* const str_UntitledN = "fw_untitled_n";
char const* const str_Untitled = "fw_untitled";
