% mod and rem of 2^20 doubles by a scalar and by an array, ten times each.
% Every quotient and remainder is exact, so both engines print the same sums.
n = 1048576;
x = (1:n) * 0.25 - 100000;
y = 6.5 * ones(1, n);
y(2:2:end) = -3.75;
tic;
s = 0;
for k = 1:10
  s = s + sum(mod(x, 6.5)) + sum(rem(x, -3.75)) + sum(mod(x, y)) + sum(rem(x, y));
end
t = toc;
fprintf('check %.2f\n', s);
fprintf('time %.6f\n', t);
