#pragma once

// GoogleTest of the kinds that link it.

#include <gtest/gtest.h>

