% String building by concatenation and formatting.
str = '';
tic;
for i = 1:20000
  str = [str sprintf('%d,', i)];
end
t = toc;
fprintf('check %d %d\n', length(str), double(str(end - 1)));
fprintf('time %.6f\n', t);
