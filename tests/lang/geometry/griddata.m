% griddatan and griddata: linear interpolation reproduces a linear
% function, nearest gives data values, NaN outside the hull; methods,
% shapes and complex values.
rng(541);
P = [0 0; 1 0; 0 1; 1 1; rand(50, 2)];
f = @(x, y) 2 * x - 3 * y + 1;
z = f(P(:, 1), P(:, 2));
X = [rand(100, 2); P];
v = griddata(P(:, 1), P(:, 2), z, X(:, 1), X(:, 2));
assert(max(abs(v - f(X(:, 1), X(:, 2)))) <= 1e-12)
assert(isequal(griddatan(P, z, X), v))
out = griddata(P(:, 1), P(:, 2), z, [1.5 -0.1], [0.5 0.5]);
assert(isequal(size(out), [1 2]) && all(isnan(out)))

% Three dimensions.
C = [0 0 0; 1 0 0; 0 1 0; 1 1 0; 0 0 1; 1 0 1; 0 1 1; 1 1 1];
P3 = [C; rand(40, 3)];
g = @(X) X(:, 1) - 2 * X(:, 2) + 0.5 * X(:, 3) + 3;
X3 = [rand(60, 3); P3];
v3 = griddatan(P3, g(P3), X3);
assert(max(abs(v3 - g(X3))) <= 1e-12)
assert(isnan(griddatan(P3, g(P3), [2 2 2])))

% Nearest: only data values, and the data at data points.
w = griddata(P(:, 1), P(:, 2), z, X(:, 1), X(:, 2), 'nearest');
assert(all(ismember(w, z)) && isequal(w(101:end), z))
assert(isequal(griddatan(P, z, X, '0'), w) && isequal(griddatan(P, z, X, 'linear'), v))
assert(isequal(griddatan(P, z, X, ''), v))
check_error_id(@() griddata(P(:, 1), P(:, 2), z, 0.5, 0.5, 'cubic'), 'OZM:unknownOpt');
check_error_id(@() griddatan(P, z, X, 'c'), 'OZM:unknownOpt');
check_error_id(@() griddata(P(:, 1), P(:, 2), z', 0.5, 0.5), 'OZM:badSize');
check_error_id(@() griddatan(P, z', X), 'OZM:badSize');
check_error_id(@() griddatan(P, ones(2, 2, 2), X), 'OZM:badSize');
check_error_id(@() griddatan(P, z, [0.5 0.5 0.5]), 'OZM:incompSize');
check_error_id(@() griddata(P(:, 1), P(:, 2), z, [0.5 0.5], 0.5), 'OZM:incompSize');
check_error_id(@() griddatan(P, z, X, 1), 'OZM:wrongType');

% The result takes the shape of xi.
xi = 0.25 * ones(2, 3, 2);
r = griddata(P(:, 1), P(:, 2), z, xi, xi);
assert(isequal(size(r), [2 3 2]) && max(abs(r(:) - f(0.25, 0.25))) <= 1e-12)
[xi, yi] = meshgrid(0:0.25:1, 0:0.5:1);
r = griddata(P(:, 1), P(:, 2), z, xi, yi);
assert(isequal(size(r), [3 5]) && max(max(abs(r - f(xi, yi)))) <= 1e-12)

% Complex values: NaN + 0i outside.
zc = z + 2i * z;
r = griddata(P(:, 1), P(:, 2), zc, [0.5 3], [0.5 3]);
assert(abs(r(1) - (1 + 2i) * f(0.5, 0.5)) <= 1e-12)
assert(isnan(real(r(2))) && imag(r(2)) == 0)

% Collinear data: no triangle, NaN everywhere.
assert(all(isnan(griddata([0 1 2], [0 1 2], [1; 2; 3], [0.5 1], [0.5 1]))))
