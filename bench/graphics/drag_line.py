# The benchmark's drag in matplotlib (Agg), 800 x 600 pixels: the 10^5-point
# line of line_plot.py, one of its points moved to a new y and the figure
# drawn again (set_ydata, canvas.draw()) per frame. Prints "frame MEDIAN P99"
# over RUNS frames, milliseconds.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 50
x = np.linspace(0, 10, 100000)
y = np.sin(x) * (1 + 0.1 * np.cos(37 * x))
fig = plt.figure(figsize=(8, 6), dpi=100)
ax = fig.add_subplot()
(line,) = ax.plot(x, y)
fig.canvas.draw()
k = 50000
times = []
for i in range(runs + 1):
    t0 = time.perf_counter()
    y[k] = -0.8 - 0.01 * (i % 2)
    line.set_ydata(y)
    fig.canvas.draw()
    times.append((time.perf_counter() - t0) * 1000)
times = sorted(times[1:])
print("frame %.2f %.2f" % (times[runs // 2], times[min(runs - 1, runs * 99 // 100)]))
