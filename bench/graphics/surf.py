# The benchmark's surface in matplotlib (mplot3d plot_surface, Agg), 800 x
# 600 pixels: sin(x)*cos(y) on a 100 x 100 grid. "draw MS": median over RUNS
# of plot_surface and canvas.draw() (from the data to the drawn figure),
# then the PNG.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

out, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0
t = np.linspace(-3, 3, 100)
x, y = np.meshgrid(t, t)
z = np.sin(x) * np.cos(y)
fig = plt.figure(figsize=(8, 6), dpi=100)
ax = fig.add_subplot(projection="3d")
if runs:
    times = []
    for _ in range(runs + 1):
        ax.clear()
        t0 = time.perf_counter()
        ax.plot_surface(x, y, z, rstride=1, cstride=1, cmap="viridis")
        fig.canvas.draw()
        times.append((time.perf_counter() - t0) * 1000)
    print("draw %.2f" % sorted(times[1:])[runs // 2])
else:
    ax.plot_surface(x, y, z, rstride=1, cstride=1, cmap="viridis")
fig.savefig(out)
