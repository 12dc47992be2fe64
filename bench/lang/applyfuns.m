% cellfun and arrayfun with an anonymous function over 10^5 elements, and
% the same calls in a for loop: the cost of a call through the builtins
% against a call from a loop.
1;
n = 100000;
x = mod(1:n, 7);
c = num2cell(x);
f = @(v) 2 * v + 1;
tic;
a = arrayfun(f, x);
b = cellfun(f, c);
t_builtins = toc;
tic;
la = zeros(1, n);
lb = zeros(1, n);
for k = 1:n
  la(k) = f(x(k));
  lb(k) = f(c{k});
end
t_loop = toc;
fprintf('check %d %d %d %d\n', sum(a), sum(b), sum(la), sum(lb));
fprintf('time %.6f\n', t_builtins + t_loop);
fprintf('builtins %.6f loop %.6f\n', t_builtins, t_loop);
