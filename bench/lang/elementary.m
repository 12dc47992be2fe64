% exp, log, sin, sqrt and round on 10^6 positive elements (positive, since
% the peer rounds negative halves away from zero).
x = (1:1000000) * 0.001;
tic;
s = 0;
for k = 1:10
  y = sqrt(x) + log(x) + sin(x * k) + exp(-x) + round(x * k);
  s = s + sum(y);
end
t = toc;
fprintf('check %.1f\n', s);
fprintf('time %.6f\n', t);
