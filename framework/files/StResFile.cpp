/*
 * Remembers the current resource file on construction and reselects it on destruction, so nested
 * objects unwind in reverse order.
 */
#include "framework/files/StResFile.h"

#include "framework/files/CMacResFile.h"

#include <carbon/Resources.h>

StResFile::StResFile(CMacResFile* file) : mPrevious(CurResFile())
{
    if (file != nullptr && file->IsOpen())
        UseResFile(file->GetRefNum());
}

StResFile::~StResFile()
{
    UseResFile(mPrevious);
}
