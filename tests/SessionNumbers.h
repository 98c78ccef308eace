#pragma once

// Numbers that a seeded random session takes from the person running it by hand: a seed or a
// length given on the test program's command line or in the environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace varnextest {

/// A number given as --name=N on the command line or in the environment variable.
inline std::optional<unsigned long> givenNumber(const char* option, const char* variable)
{
    // The test program's own arguments: the application is made without them.
    const std::string prefix = std::string("--") + option + "=";
    for (const std::string& argument : ::testing::internal::GetArgvs())
        if (argument.rfind(prefix, 0) == 0)
            return std::strtoul(argument.c_str() + prefix.size(), nullptr, 10);
    if (const char* value = std::getenv(variable))
        return std::strtoul(value, nullptr, 10);
    return std::nullopt;
}

} // namespace varnextest
