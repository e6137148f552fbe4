/*
 * Tests ScaleStep, which puts a brightness sum on the gauge and returns it as a whole percent of
 * the gauge maximum, raising that maximum when a sum exceeds it. It also tests IsTriggered, the
 * percent-against-threshold rule.
 */
#include "detection/light_scale.h"

#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_support::ProgramSession;

TEST(LightScale, WorkedValues) {
    struct Case {
        int max_before, sum, max_after, percent;
    };
    // Percent is truncated: 5099 of 510000 is 0.9998 %, which gives 0, and 5100 gives 1. A sum of
    // 510255 raises the maximum to itself and gives 100. After that, 255000 of 510255 gives 49.
    const std::vector<Case> cases = {
        {510000, 0, 510000, 0},        {510000, 5099, 510000, 0},     {510000, 5100, 510000, 1},
        {510000, 254999, 510000, 49},  {510000, 255000, 510000, 50},  {510000, 509999, 510000, 99},
        {510000, 510000, 510000, 100}, {510000, 510255, 510255, 100}, {510255, 255000, 510255, 49},
        {510255, 510000, 510255, 99},
    };
    ProgramSession session;
    TGauge* gauge = session.Form().Gauge1;
    for (const Case& c : cases) {
        gauge->SetMaxValue(c.max_before);
        EXPECT_EQ(ScaleStep(gauge, c.sum), c.percent) << c.max_before << " " << c.sum;
        EXPECT_EQ(gauge->MaxValue(), c.max_after) << c.max_before << " " << c.sum;
        EXPECT_EQ(gauge->Progress(), c.sum);
    }
}

TEST(LightScale, StartsAt510000AndNeverFallsBack) {
    ProgramSession session;
    TGauge* gauge = session.Form().Gauge1;
    EXPECT_EQ(gauge->MinValue(), 0);
    EXPECT_EQ(gauge->MaxValue(), 510000);
    EXPECT_EQ(gauge->Progress(), 0);
    // A sum of 510255 raises the maximum, and the later sum of 1000 leaves it there.
    ScaleStep(gauge, 510255);
    ScaleStep(gauge, 1000);
    EXPECT_EQ(gauge->MaxValue(), 510255);
}

TEST(TriggerRule, ReachingTheThresholdTriggers) {
    struct Case {
        int percent, threshold;
        bool triggered;
    };
    // A frame triggers when percent ≥ threshold, so a threshold of 0 triggers on every frame and
    // 56 misses 57.
    const std::vector<Case> cases = {
        {0, 0, true}, {57, 57, true}, {56, 57, false}, {99, 100, false}, {100, 100, true}, {100, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTriggered(c.percent, c.threshold), c.triggered) << c.percent << " vs " << c.threshold;
}

}  // namespace
