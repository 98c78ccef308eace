#pragma once

#include <string>
#include <string_view>

namespace VarnexPython {

/// True when the interpreter's version text (as Py_GetVersion gives it) is of the major.minor
/// release `builtFor`: it begins with that text and the next character is no decimal digit.
inline bool interpreterVersionMatches(std::string_view version, std::string_view builtFor)
{
    if (!version.starts_with(builtFor))
        return false;
    if (version.size() == builtFor.size())
        return true;
    const char next = version[builtFor.size()];
    return next < '0' || next > '9';
}

/// The ImportError text for an interpreter whose version does not match.
inline std::string versionMismatchMessage(std::string_view builtFor, std::string_view version)
{
    std::string message = "Python version mismatch: module was compiled for Python ";
    message.append(builtFor);
    message.append(", but the interpreter version is incompatible: ");
    message.append(version);
    message.append(".");
    return message;
}

} // namespace VarnexPython
