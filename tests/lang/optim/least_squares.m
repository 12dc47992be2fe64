% fsolve, lsqnonlin and lsqcurvefit: the simplex on sums of squares; the
% second output of fsolve and lsqnonlin is the function's result at x.
f = @(x) x^2 - 4;
[x, r, ok] = fsolve(f, 1);
assert(abs(x - 2) <= 1e-7 && ok && isequal(r, f(x)))
% fsolve succeeds only when every residual is small.
g = @(x) [x(1) + x(2) - 3; x(1) - x(2) - 1; 5];
[x, r, ok] = fsolve(g, [0 0]);
assert(~ok && isequal(r, g(x)) && max(abs(x - [2 1])) <= 1e-6)

xd = 0:0.5:3;
model = @(p, xd) p(1)*exp(p(2)*xd);
p = lsqcurvefit(model, [1 0], xd, 2*exp(-0.5*xd));
assert(max(abs(p - [2 -0.5])) <= 1e-6)
res = @(p) p(1)*exp(p(2)*xd) - 2*exp(-0.5*xd);
[p, r, ok] = lsqnonlin(res, [1 0]);
assert(max(abs(p - [2 -0.5])) <= 1e-6 && ok && isequal(r, res(p)))
assert(strcmp(error_of(@() lsqcurvefit(model, [1 0], xd, [1 2])), 'OZM:incompSize'))
assert(strcmp(error_of(@() fsolve(@(x) 'ab', 1)), 'OZM:wrongType'))
