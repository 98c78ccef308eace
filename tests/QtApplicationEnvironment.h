#pragma once

// One QApplication for a whole GoogleTest program, made before the first test and destroyed
// after the last, with settings of the program's own.

#include "TestSettingsScope.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace varnextest {

class ApplicationEnvironment : public ::testing::Environment
{
public:
    explicit ApplicationEnvironment(const char* programName) : m_name(programName) {}
    void SetUp() override
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(m_name), nullptr};
        useProgramSettingsScope();
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    const char* m_name;
    std::unique_ptr<QApplication> m_application;
};

/// Registers the environment; call once per program, from a namespace-scope initialiser.
inline const ::testing::Environment* addApplicationEnvironment(const char* programName)
{
    return ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(programName));
}

} // namespace varnextest
