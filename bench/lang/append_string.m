% 10^5 appends to a string: s = [s, x].
s = '';
tic;
for i = 1:100000
  s = [s, char(97 + mod(i, 26))];
end
t = toc;
fprintf('check %d %d\n', length(s), double(s(end)));
fprintf('time %.6f\n', t);
