% sort, unique and ismember on 10^6 doubles of a fixed pseudo-random
% sequence (many repeats).
n = 1000000;
x = mod((1:n) * 7919, 100003) / 7;
tic;
s = sort(x);
u = unique(x);
tf = ismember(x, u(1:2:end));
t = toc;
fprintf('check %.4f %d %d\n', s(1) + s(n / 2) + s(n), numel(u), sum(tf));
fprintf('time %.6f\n', t);
