#pragma once

// QtTest of the kinds that link it.

#include <QTest>

