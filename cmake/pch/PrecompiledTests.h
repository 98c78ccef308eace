#pragma once

// Headers precompiled once per test program, after Precompiled.h.

#include <gtest/gtest.h>

#if __has_include(<QTest>)
#include <QTest>
#endif
