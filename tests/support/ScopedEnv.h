#pragma once
// One environment variable set (or unset, for a null value) while the object lives; the value
// before is put back when the scope ends, also when a failed assertion or a throw leaves it.
#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(char const* name, char const* value) : mName(name)
    {
        if (char const* old = std::getenv(name))
            mOld = old;
        Set(value);
    }
    ScopedEnv(char const* name, std::string const& value) : ScopedEnv(name, value.c_str()) {}
    ScopedEnv(char const* name, std::optional<std::string> const& value)
        : ScopedEnv(name, value ? value->c_str() : nullptr)
    {
    }
    ~ScopedEnv() { Set(mOld ? mOld->c_str() : nullptr); }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    void Set(char const* value) const
    {
        if (value)
            setenv(mName.c_str(), value, 1);
        else
            unsetenv(mName.c_str());
    }

    std::string mName;
    std::optional<std::string> mOld;
};
