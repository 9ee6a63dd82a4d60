#pragma once
// All platform interfaces of this layer.
#include "MacTypes.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "TextUtils.h"
#include "TextEncodingConverter.h"
#include "CFBase.h"
#include "CFString.h"
#include "Resources.h"
#include "Files.h"
#include "Dialogs.h"
#include "AppleEvents.h"
#include "Processes.h"
