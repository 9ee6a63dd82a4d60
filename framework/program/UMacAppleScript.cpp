#include "framework/program/UMacAppleScript.h"

#include "framework/system/CAEDesc.h"
#include "framework/core/CException.h"
#include "framework/core/UErrors.h"
#include "framework/resources/UResources.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>
#include <carbon/OSA.h>
#include <carbon/Resources.h>

namespace {
constexpr ResType kScriptType = 0x73637074; // 'scpt'
constexpr short kFirstScript = -1;
} // namespace

long UMacAppleScript::ExecuteScript(short id)
{
    ComponentInstance component = nullptr;
    long result = 0;
    try {
        component = OpenDefaultComponent(kOSAComponentType, kOSAGenericScriptingComponentSubtype);
        if (component == nullptr)
            UErrors::ThrowError(errOSACantOpenComponent);
        char** script = id == kFirstScript ? Get1IndResource(kScriptType, 1) : Get1Resource(kScriptType, id);
        UErrors::ThrowIfNilRes(script);
        StLockResource lock(script);
        CAEDesc data;
        UErrors::ThrowIfError(AECreateDesc(typeOSAGenericStorage, lock.Get(), GetHandleSize(script), &data));
        OSAID resultID = kOSANullScript;
        UErrors::ThrowIfError(OSALoadExecute(component, &data, kOSANullScript, kOSAModeNull, &resultID));
        // The script has run; its result is not used, and a failure to dispose of it loses nothing.
        static_cast<void>(OSADispose(component, resultID));
        data.Dispose();
    } catch (CException const& e) {
        result = e.GetErrorCode();
    } catch (...) {
        result = paramErr;
    }
    // The script's own answer is the one to report; closing the component has nothing to lose.
    if (component != nullptr)
        static_cast<void>(CloseComponent(component));
    return result;
}
