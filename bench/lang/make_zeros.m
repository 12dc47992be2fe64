% Making a large value: zeros(1, 10^7), five times.
tic;
for k = 1:5
  z = zeros(1, 10000000);
end
t = toc;
fprintf('check %d %d\n', numel(z), sum(z));
fprintf('time %.6f\n', t);
