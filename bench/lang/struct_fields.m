% Struct field reads and writes in a loop.
s.count = 0;
s.total = 0;
tic;
for i = 1:300000
  s.count = s.count + 1;
  s.total = s.total + s.count * 2;
end
t = toc;
fprintf('check %.1f %d\n', s.total, s.count);
fprintf('time %.6f\n', t);
