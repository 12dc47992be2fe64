# The benchmark's line plot of 10^5 points in matplotlib (Agg), 800 x 600
# pixels: "draw MS" (median of canvas.draw() over RUNS), then the PNG.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

out, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0
x = np.linspace(0, 10, 100000)
y = np.sin(x) * (1 + 0.1 * np.cos(37 * x))
fig = plt.figure(figsize=(8, 6), dpi=100)
fig.add_subplot().plot(x, y)
if runs:
    times = []
    for _ in range(runs + 1):
        t = time.perf_counter()
        fig.canvas.draw()
        times.append((time.perf_counter() - t) * 1000)
    print("draw %.2f" % sorted(times[1:])[runs // 2])
fig.savefig(out)
