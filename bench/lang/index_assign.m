% Indexed reads and assignments of a 10^5 vector in a loop.
n = 100000;
a = zeros(1, n);
tic;
for k = 1:5
  for i = 2:n
    a(i) = a(i - 1) * 0.5 + i;
  end
end
t = toc;
fprintf('check %.6f\n', a(n));
fprintf('time %.6f\n', t);
