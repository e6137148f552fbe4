#!/usr/bin/env python3
"""How long "Stop" takes to act while every tick costs more than the
timer's period: the real fulgrenix in a real window under a private X
server, a 3840 x 2160 camera at level 0 % (every frame saved), and BUSY
processes keeping cores busy beside it. Each round presses "Démarrer",
lets a few photos come, clicks "Stop" and times the click until the button
reads "Démarrer" on the screen. Target: one tick at most.

    bench/stop_response.py [BUILD_DIR] [ROUNDS] [BUSY]
"""

import os
import shutil
import statistics
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import desktop  # noqa: E402
import responsive_test as r  # noqa: E402


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    busy = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    os.environ["FULGRENIX_BUILD_DIR"] = os.path.abspath(build)
    folder = tempfile.mkdtemp(prefix="fulgrenix-stop-")
    latencies, ticks, after = [], [], []
    try:
        with r.busy_processes(busy):
            program = r.Program(folder)
            try:
                reads_start = r.reference_caption(program)
                r.level_to_zero(program)
                for _ in range(rounds):
                    r.start_detecting(program, reads_start, 4)
                    tick = program.tick_seconds()
                    shown, more = r.stop(program, reads_start)
                    latencies.append(shown)
                    ticks.append(tick)
                    after.append(more)
                    print("click to caption %.3f s, tick %.3f s (%.2f ticks), %d photo(s) after the click" %
                          (shown, tick, shown / tick, more), flush=True)
            finally:
                program.close()
    except desktop.Fail as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    ratios = [s / t for s, t in zip(latencies, ticks)]
    print("median click to caption %.3f s, median tick %.3f s, median ratio %.2f ticks (max %.2f), "
          "at most %d photo(s) after a click" % (statistics.median(latencies), statistics.median(ticks),
                                                 statistics.median(ratios), max(ratios), max(after)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
