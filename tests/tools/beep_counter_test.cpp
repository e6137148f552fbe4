/*
 * Checks that BeepCounter forwards every tone to the recorder it owns, returns true for each, and
 * counts alerts as listed: one for a short-long pair, one for a lone tone, and two for pairs half
 * a second apart.
 */
#include "tools/beep_counter.h"

#include <gtest/gtest.h>

namespace {

TEST(BeepCounter, CountsEachDoubleBeepOnceAndPassesTheTonesOn) {
    struct Case {
        const char* name;
        std::vector<host::Tone> tones;
        int alerts;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"one double beep", {{550, 1000, 100}, {550, 1150, 400}}, 1},
        {"two, half a second apart", {{550, 1000, 100}, {550, 1150, 400}, {550, 2050, 100}, {550, 2200, 400}}, 2},
        {"a lone tone", {{550, 0, 100}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_unique<host::ToneRecorder>();
        // The reference is taken before the move, so the test can read what the recorder heard
        // after BeepCounter owns it.
        const host::ToneRecorder& heard = *recorder;
        BeepCounter counter(std::move(recorder));
        for (const host::Tone& t : c.tones) EXPECT_TRUE(counter.play(t));
        EXPECT_EQ(counter.Alerts(), c.alerts);
        EXPECT_EQ(heard.tones(), c.tones);
    }
}

}  // namespace
