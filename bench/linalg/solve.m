% x = A\b at n = 1000, the matrix of linalg.m and its first right-hand
% side: prints "solve 1000 ms", the median of 5 runs, and "check 1000 ok".
runs = 5;
n = 1000;
I = (1:n)' * ones(1, n);
J = ones(n, 1) * (1:n);
A = mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5;
b = mod(31 * (1:n)'.^2 + 7 * (1:n)', 10007) / 10007 - 0.5;
t = zeros(1, runs);
for r = 1:runs
  tic;
  x = A \ b;
  t(r) = toc;
end
t = sort(t);
fprintf('solve %d %.3f\n', n, 1000 * t((runs + 1) / 2));
fprintf('check %d %d\n', n, max(abs(A * x - b)) < 1e-8 * max(abs(b)));
