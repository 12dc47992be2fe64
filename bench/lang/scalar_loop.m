% 10^7 scalar additions and multiplications in an interpreted loop.
s = 0;
tic;
for i = 1:10000000
  s = s + i * 0.5;
end
t = toc;
fprintf('check %.1f\n', s);
fprintf('time %.6f\n', t);
