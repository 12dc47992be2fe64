# The benchmark's contour plot in matplotlib (Agg), 800 x 600 pixels: 20
# given levels of a 500 x 500 grid. "draw MS": median over RUNS of the
# contour call and canvas.draw() (from the data to the drawn figure), then
# the PNG.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

out, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0
t = np.linspace(-3, 3, 500)
x, y = np.meshgrid(t, t)
z = (3 * (1 - x) ** 2 * np.exp(-x**2 - (y + 1) ** 2)
     - 10 * (x / 5 - x**3 - y**5) * np.exp(-x**2 - y**2)
     - np.exp(-(x + 1) ** 2 - y**2) / 3)
v = np.linspace(-6, 8, 20)
fig = plt.figure(figsize=(8, 6), dpi=100)
ax = fig.add_subplot()
if runs:
    times = []
    for _ in range(runs + 1):
        ax.clear()
        t0 = time.perf_counter()
        ax.contour(x, y, z, v)
        fig.canvas.draw()
        times.append((time.perf_counter() - t0) * 1000)
    print("draw %.2f" % sorted(times[1:])[runs // 2])
else:
    ax.contour(x, y, z, v)
fig.savefig(out)
