// CFBundle's executable code: loading a bundle's executable (after the checks that keep a file
// that is no loadable image of this machine from the loader), unloading it when no plug-in
// instance runs from it, and looking up its symbols.
#include "corefoundation/CFBundleObject.h"

#include "corefoundation/CFStringObject.h"
#include "corefoundation/ExecutableImage.h"

#include <dlfcn.h>

using platform::cf::BundleOf;
using platform::cf::UTF8Of;

Boolean CFBundleLoadExecutable(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    if (!b)
        return false;
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    if (b->handle)
        return true;
    if (b->isMain) {
        b->handle = dlopen(nullptr, RTLD_NOW);
        return b->handle != nullptr;
    }
    b->loadProblem.clear();
    if (b->executablePath.empty()) {
        b->loadProblem = "is missing";
        return false;
    }
    b->loadProblem = platform::cf::LoadableImageProblem(b->executablePath);
    if (!b->loadProblem.empty())
        return false;
    b->handle = dlopen(b->executablePath.c_str(), RTLD_LOCAL | RTLD_NOW);
    return b->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b && b->handle;
}

void CFBundleUnloadExecutable(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    if (!b)
        return;
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    if (!b->handle || b->instanceCount > 0)
        return;
    dlclose(b->handle);
    b->handle = nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName)
{
    std::string name;
    if (!UTF8Of(functionName, name) || name.empty() || name.find('\0') != std::string::npos)
        return nullptr;
    if (!CFBundleLoadExecutable(bundle))
        return nullptr;
    return dlsym(BundleOf(bundle)->handle, name.c_str());
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName)
{
    return CFBundleGetFunctionPointerForName(bundle, symbolName);
}
