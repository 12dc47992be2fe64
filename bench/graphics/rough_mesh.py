# The benchmark's rough meshes in matplotlib (mplot3d, Agg), 800 x 600
# pixels: uniform random heights on an N x N grid, as plot_wireframe (beside
# ozm's mesh) or plot_surface (beside its surf). "draw MS": median over RUNS
# of the plot call and canvas.draw() (from the data to the drawn figure),
# then the PNG.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

out, kind, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 0
rng = np.random.default_rng(1)
z = rng.random((n, n))
x, y = np.meshgrid(np.arange(1, n + 1), np.arange(1, n + 1))
fig = plt.figure(figsize=(8, 6), dpi=100)
ax = fig.add_subplot(projection="3d")


def plot():
    if kind == "surface":
        ax.plot_surface(x, y, z, rstride=1, cstride=1, cmap="gray")
    else:
        ax.plot_wireframe(x, y, z, rstride=1, cstride=1)


if runs:
    times = []
    for _ in range(runs + 1):
        ax.clear()
        t0 = time.perf_counter()
        plot()
        fig.canvas.draw()
        times.append((time.perf_counter() - t0) * 1000)
    print("draw %.2f" % sorted(times[1:])[runs // 2])
else:
    plot()
fig.savefig(out)
