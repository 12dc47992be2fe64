% The special functions over 10^6 elements each: erf, gamma, gammaln,
% gammainc and betainc; sums printed to 6 digits, which both engines'
% accuracies agree on.
1;
tic;
n = 1e6;
s = zeros(1, 5);
s(1) = sum(erf(linspace(-3, 3.5, n)));
s(2) = sum(gamma(linspace(0.1, 9.5, n)));
s(3) = sum(gammaln(linspace(0.05, 60, n)));
s(4) = sum(gammainc(linspace(0, 20, n), 4.5));
s(5) = sum(betainc(linspace(0, 1, n), 2.5, 3.5));
t = toc;
% Six significant digits as whole numbers, the same text in both engines.
digits = round(s ./ 10 .^ (floor(log10(s)) - 5));
fprintf('check %d %d %d %d %d\n', digits);
fprintf('time %.6f\n', t);
