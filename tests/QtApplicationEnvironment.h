#pragma once

// One QApplication for a whole GoogleTest program, made before the first test and destroyed
// after the last, with settings of the program's own; every test starts from the same state
// of the pointer and the clipboard, whichever tests ran before it.

#include "TestSettingsScope.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QPoint>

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

/// Puts the pointer far from every window and empties the clipboard before each test: a
/// sketcher reads the pointer's place when its structure changes (the help text under it).
class SameStartListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!QCoreApplication::instance())
            return;
        QCursor::setPos(QPoint(-10000, -10000));
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->clear();
    }
};

/// Registers the environment; call once per program, from a namespace-scope initialiser.
inline const ::testing::Environment* addApplicationEnvironment(const char* programName)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SameStartListener);
    return ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(programName));
}

} // namespace varnextest
