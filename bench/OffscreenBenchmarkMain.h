#pragma once

// The main function of a benchmark program that needs a QApplication: offscreen unless the
// environment chooses a platform. With --on-display the windows open on the X display that
// DISPLAY names (the xcb platform), so a benchmark measures what a person waits for.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

/// True when the program was started with --on-display (taken out of the arguments); the
/// platform is then xcb. False and an error when DISPLAY is not set.
inline bool takeOnDisplayArgument(int& argc, char** argv, bool& failed)
{
    failed = false;
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--on-display") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (!found)
        return false;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "--on-display needs an X display in DISPLAY (Xvfb :N will do)\n");
        failed = true;
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

#define VARNEX_OFFSCREEN_BENCHMARK_MAIN()                                                          \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        bool failed = false;                                                                       \
        if (!takeOnDisplayArgument(argc, argv, failed) &&                                          \
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        if (failed)                                                                                \
            return 1;                                                                              \
        QApplication application(argc, argv);                                                      \
        benchmark::AddCustomContext("Qt platform", QGuiApplication::platformName().toStdString()); \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                    \
            return 1;                                                                              \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
