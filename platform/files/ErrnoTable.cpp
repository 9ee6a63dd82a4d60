/*
 * Translates errno values to File Manager codes with one switch, which the fork variant also falls
 * back on, so a case changed there changes both.
 */
#include "files/ErrnoTable.h"

#include "carbon/MacErrors.h"

#include <cerrno>

namespace platform::files {

OSErr OSErrFromErrno(int error)
{
    switch (error) {
    case 0:
        return noErr;
    case ENOENT:
        return fnfErr;
    case EEXIST:
        return dupFNErr;
    case ENOTEMPTY:
        return fBsyErr;
    case ENOTDIR:
        return dirNFErr;
    case EISDIR:
        return notAFileErr;
    case EACCES:
    case EPERM:
        return afpAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return dskFulErr;
    case EROFS:
        return wPrErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EINVAL:
        return paramErr;
    case EBUSY:
    case ETXTBSY:
        return fBsyErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    case ENOMEM:
        return memFullErr;
    case EXDEV:
        return diffVolErr;
    // A path caught in a loop of symbolic links reaches no item, so it counts as missing, like
    // ENOENT.
    case ELOOP:
        return fnfErr;
    case ETIMEDOUT:
        return volOffLinErr;
    case EIO:
    // Unlisted values end here too, so only 0 gives noErr.
    default:
        return ioErr;
    }
}

OSErr ForkOSErrFromErrno(int error)
{
    // Must come before the shared switch, which would answer afpAccessDenied for both.
    if (error == EACCES || error == EPERM)
        return permErr;
    return OSErrFromErrno(error);
}

} // namespace platform::files
