% Making a large range: 1:10^8 (800 MB of doubles).
tic;
r = 1:100000000;
t = toc;
fprintf('check %d %d\n', numel(r), r(end));
fprintf('time %.6f\n', t);
