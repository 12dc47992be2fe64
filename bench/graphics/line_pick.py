# The hit test beside ozm's: Line2D.contains on the benchmark's line of
# 10^5 points (Agg, 800 x 600 pixels, pick radius 20) at 1000 random points
# of the figure: "pick MEDIAN P99 PICKED", milliseconds and the number of
# points that picked the line.
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.backend_bases import MouseEvent  # noqa: E402

x = np.linspace(0, 10, 100000)
y = np.sin(x) * (1 + 0.1 * np.cos(37 * x))
fig = plt.figure(figsize=(8, 6), dpi=100)
(line,) = fig.add_subplot().plot(x, y)
line.set_pickradius(20)
fig.canvas.draw()
random = np.random.default_rng(1)
times = []
picked = 0
for px, py in zip(random.uniform(0, 800, 1000), random.uniform(0, 600, 1000)):
    event = MouseEvent("button_press_event", fig.canvas, px, py)
    t = time.perf_counter()
    hit, _ = line.contains(event)
    times.append((time.perf_counter() - t) * 1000)
    picked += bool(hit)
times.sort()
print("pick %.4f %.4f %d" % (times[len(times) // 2], times[len(times) * 99 // 100], picked))
