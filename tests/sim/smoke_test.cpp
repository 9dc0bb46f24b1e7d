/*
 * Passes as soon as the simulator fixture's header compiles and the test program links.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"

TEST(Smoke, builds) { SUCCEED(); }
