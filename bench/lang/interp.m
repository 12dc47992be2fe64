% interp1 linear at 10^6 queries on 10^3 points, interpn linear on a
% 1000-by-1000 grid at 10^6 points, unwrap of 10^6 values.
n = 1000000;
x = linspace(0, 10, 1000);
y = sin(x);
q = mod((1:n) * 0.6180339887, 1) * 10;
g = linspace(0, 1, 1000);
V = repmat(g', 1, 1000) + repmat(2 * g, 1000, 1);
q1 = mod((1:n) * 0.7548776662, 1);
q2 = mod((1:n) * 0.5698402910, 1);
p = cumsum(mod((1:n) * 0.4142135624, 1) * 6 - 3);
w = atan2(sin(p), cos(p));
tic;
a = sum(interp1(x, y, q));
b = sum(interpn(g, g, V, q1, q2));
c = sum(unwrap(w));
t = toc;
fprintf('check %.6f %.6f %.3f\n', a, b, c);
fprintf('time %.6f\n', t);
