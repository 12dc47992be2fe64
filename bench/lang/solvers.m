% The resumable solvers: 1000 fzero calls on x^3 - k, 200 quad calls on
% exp(k x), 50 fminsearch calls on a shifted bowl; each result rounded
% before it is summed, so that both engines' tolerances give one check.
1;
tic;
roots = 0;
for k = 1:1000
  roots = roots + round(1e4 * fzero(@(x) x^3 - k, [0 11]));
end
areas = 0;
for k = 1:200
  areas = areas + round(1e6 * quad(@(x) exp(k / 100 * x), 0, 1));
end
minima = 0;
for k = 1:50
  x = fminsearch(@(x) (x(1) - k / 10)^2 + 2 * (x(2) + k / 20)^2, [0 0]);
  minima = minima + round(100 * x(1)) + round(100 * x(2));
end
t = toc;
fprintf('check %d %d %d\n', roots, areas, minima);
fprintf('time %.6f\n', t);
