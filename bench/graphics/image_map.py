# The benchmark's 300 x 300 matrix through a 64-entry colour map in
# matplotlib (Agg), 800 x 600 pixels, as an image (imshow, nearest) or with
# "pcolor" as pseudo-colour cells (pcolormesh): "draw MS" (median of
# canvas.draw() over RUNS), then the PNG.
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402

out, kind = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 0
x, y = np.meshgrid(np.linspace(-3, 3, 300), np.linspace(-3, 3, 300))
z = 0.5 + 0.5 * np.sin(x * y) * np.exp(-0.1 * (x**2 + y**2))
k = np.arange(64) / 63
cmap = ListedColormap(np.column_stack([k, 1 - abs(2 * k - 1), 1 - k]))
fig = plt.figure(figsize=(8, 6), dpi=100)
ax = fig.add_subplot()
if kind == "pcolor":
    ax.pcolormesh(z, cmap=cmap, vmin=0, vmax=1)
else:
    ax.imshow(z, cmap=cmap, vmin=0, vmax=1, interpolation="nearest", aspect="auto")
if runs:
    times = []
    for _ in range(runs + 1):
        t = time.perf_counter()
        fig.canvas.draw()
        times.append((time.perf_counter() - t) * 1000)
    print("draw %.2f" % sorted(times[1:])[runs // 2])
fig.savefig(out)
