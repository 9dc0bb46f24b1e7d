#include <gtest/gtest.h>

#include "soak.h"

namespace zolt::test {
namespace {

// A short soak; `zolt-soak 24 SEED` runs the long one.
TEST(Soak, OneVirtualHourOfRandomKeysKeepEveryInvariant) {
    for (std::uint64_t seed : {1u, 2u}) {
        const SoakReport r = runSoak(1, seed, ZOLT_SAMPLES_DIR "/threads.txt");
        EXPECT_TRUE(r.exited) << "seed " << seed;
        EXPECT_EQ(r.exitCode, 0) << "seed " << seed;
        EXPECT_GT(r.checks, 60000u);  // every tick until the Esc late in the hour
        for (const auto& v : r.violations) ADD_FAILURE() << "seed " << seed << ": " << v;
    }
}

}  // namespace
}  // namespace zolt::test
