% Element-wise arithmetic and sum on 10^7 elements.
x = (1:10000000) * 0.001;
tic;
s = 0;
for k = 1:5
  y = x .* x + 2 * x - k;
  s = s + sum(y);
end
t = toc;
fprintf('check %.1f\n', s);
fprintf('time %.6f\n', t);
