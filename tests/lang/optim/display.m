% Display: a trace line per step on the error stream.
o = optimset('Display', true);
fminbnd(@(x) (x - 2)^2, [0 5], o);
fminbnd(@(x) (x - 1)^2, 0, o);
fzero(@(x) x^3 - 2, [0 2], o);
fzero(@(x) x - 1, 0, o);
[x, f, ok] = fminsearch(@(x) (x - 1)^2, 0, optimset('Display', true, 'MaxIter', 3));
