% c2dm and d2cm: closed forms of 1/(s + 1), state space against the matrix
% exponential and against the transfer-function forms, the Tustin round
% trips, and the errors.
function r = rel(x, y)
  r = max(abs(x(:) - y(:))) / max(1, max(abs(y(:))));
endfunction
% x padded with zeros on the left to k columns.
function y = padl(x, k)
  y = [zeros(size(x, 1), k - size(x, 2)), x];
endfunction

for T = [0.1 1]
  e = exp(-T);
  for method = {'z', '', 'zoh'}
    [n, d] = c2dm(1, [1 1], T, method);
    assert(isequal(size(n), [1 1]) && rel(n, 1 - e) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  end
  [n, d] = c2dm([1 2], [1 1], T);
  assert(rel(n, [1, 1 - 2 * e]) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  [n, d] = c2dm(1, [1 1], T, 'f');
  assert(rel(n, [(T - 1 + e) / T, (1 - e - T * e) / T]) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  for method = {'t', 'tustin'}
    [n, d] = c2dm(1, [1 1], T, method);
    assert(rel(n, [1 1]) < 1e-14 && rel(d, [2 / T + 1, 1 - 2 / T]) < 1e-14)
  end
  [n, d] = c2dm(1, [1 1], T, 'm');
  assert(isequal(size(n), [1 1]) && rel(n, 1 - e) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  % Two poles and no zero: one zero at z = -1, and the gains at s = 0 and
  % z = 1 agree.
  [n, d] = c2dm(1, [1 2 1], T, 'm');
  assert(isequal(size(n), [1 2]) && abs(n(1) - n(2)) < 1e-14 * abs(n(1)))
  assert(abs(sum(n) / sum(d) - 1) < 1e-12 && rel(d, [1, -2 * e, e^2]) < 1e-12)
  % One output is the denominator.
  assert(rel(c2dm(1, [1 1], T), [1 -e]) < 1e-12)
  % Two systems, row by row.
  [n, d] = c2dm([0 1; 0 3], [1 1; 1 2], T);
  [n2, d2] = c2dm(3, [1 2], T);
  assert(rel(n(1, :), [0, 1 - e]) < 1e-12 && rel(n(2, :), [0, n2]) < 1e-12)
  assert(rel(d(2, :), d2) < 1e-12 && rel(d(1, :), [1 -e]) < 1e-12)
end

% State space: zero-order hold through expm, then every method against the
% transfer-function forms of the same model.
A = [-1 0.5 0; -0.3 -2 1; 0.2 0 -0.5];
B = [1 0; 0.5 1; 0 -1];
C = [1 0 1; 0.2 1 0];
D = [0 0.1; 0 0];
T = 0.3;
[Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T);
assert(rel(Ad, expm(A * T)) < 1e-12 && rel(A * Bd, (Ad - eye(3)) * B) < 1e-12)
assert(isequal(Cd, C) && isequal(Dd, D))
assert(rel(c2dm(A, B, C, D, T, 'z'), Ad) < 1e-15)
for method = {'z', 'f', 't'}
  [Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T, method);
  for i = 1:2
    [num, den] = ss2tf(A, B, C, D, i);
    [numd, dend] = c2dm(num, [den; den], T, method);
    [nums, dens] = ss2tf(Ad, Bd, Cd, Dd, i);
    k = max(size(numd, 2), size(nums, 2));
    assert(rel(padl(nums, k) / dens(1), padl(numd, k) / dend(1, 1)) < 1e-10, method)
    assert(rel(dens / dens(1), dend(1, :) / dend(1, 1)) < 1e-10, method)
  end
end

% The inverse Tustin returns the model in both forms.
for T = [0.1 1]
  num = [0.5 -1 2];
  den = [2 3 1 4];
  [nd, dd] = c2dm(num, den, T, 't');
  [n2, d2] = d2cm(nd, dd, T, 't');
  assert(rel(n2 / d2(1), padl(num, 4) / den(1)) < 1e-10 && rel(d2 / d2(1), den / den(1)) < 1e-10)
  [Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T, 't');
  [A2, B2, C2, D2] = d2cm(Ad, Bd, Cd, Dd, T);
  assert(rel(A2, A) < 1e-10 && rel(B2, B) < 1e-10 && rel(C2, C) < 1e-10 && rel(D2, D) < 1e-10)
  [A2, B2] = d2cm(Ad, Bd, Cd, Dd, T, 't');
  assert(rel(B2, B) < 1e-10)
end

% The arguments stay as they were.
x = [1 3 2];
[n, d] = c2dm(1, x, 0.5, 't');
assert(isequal(x, [1 3 2]))

% Errors.
check_error('c2dm([1; 1], [1 1], 0.1)', 'Incompatible size');
check_error('c2dm([1 2 3], [1 1], 0.1)', 'Incompatible size');
check_error('d2cm([1 2 3], [1 1], 0.1)', 'Incompatible size');
check_error('c2dm(1, [1 1], 0.1, ''x'')', 'Unknown option');
check_error('d2cm(1, [1 1], 0.1, ''z'')', 'Unknown option');
check_error('c2dm(1, [1 1], 0.1, 3)', 'Wrong type');
check_error('c2dm(1, [1 1], [0.1 0.2])', 'Non-scalar argument');
check_error('c2dm(1, [1 1], {0.1})', 'Wrong type');
check_error('c2dm(-1, 1, 1, 0, 0.1, ''m'')', 'Not supported');
function three_outputs()
  [a, b, c] = c2dm(1, [1 1], 0.1);
endfunction
function two_outputs(num, den, method)
  [n, d] = c2dm(num, den, 0.1, method);
endfunction
check_error('three_outputs()', 'Too many output arguments');
check_error('c2dm([-1 0], 1, 1, 0, 0.1)', 'Incompatible size');
check_error('c2dm(-1, [1 1], 1, 0, 0.1)', 'Incompatible size');
check_error('c2dm(-1, 1, [1 1], 0, 0.1)', 'Incompatible size');
check_error('c2dm(-1, 1, 1, [0 0], 0.1)', 'Incompatible size');
% A pole or a zero at s = 0: the gains are matched at s = 0.1/T, z = e^0.1
% (the integrator T/(z - 1) scaled by (e^0.1 - 1)/0.1, a PI controller).
[n, d] = c2dm(1, [1 0], 0.1, 'm');
assert(rel(n, exp(0.1) - 1) < 1e-14 && isequal(d, [1 -1]))
[n, d] = c2dm([1 1], [1 0], 0.1, 'm');
g = 2 * (exp(0.1) - 1) / (exp(0.1) - exp(-0.1));
assert(rel(n, [g, -g * exp(-0.1)]) < 1e-14 && isequal(d, [1 -1]))
[n, d] = c2dm([1 0], [1 1], 0.1, 'm');
g = 0.5 * (exp(0.1) - exp(-0.1)) / (exp(0.1) - 1);
assert(rel(n, [g, -g]) < 1e-14 && rel(d, [1 -exp(-0.1)]) < 1e-14)
assert(rel(c2dm(1, [1 0], 0.1, 'm'), [1 -1]) < 1e-15)

% Against reference values computed to 60 digits (the exact discretisation
% of the companion form, both polynomials interpolated from determinants):
% every coefficient to 1e-10 of itself, the denominators to 1e-14 of their
% largest. Clustered poles and small T lose nothing to cancellation.
butter = [1.0, 5.125830895483013, 13.13707118454409, 21.846150969207628, 25.688355931461274, ...
          21.846150969207628, 13.13707118454409, 5.125830895483013, 1.0];
clustered = [1, 7.5, 23.350000000000001, 38.625, 35.802400000000006, 17.631, 3.6036000000000001];
butter_d = [1.0 -6.9772305529136974626 21.35649067637997762 -37.45074563926091685 ...
            41.146755831719958234 -29.000368352566147825 12.803162576672967338 ...
            -3.2367998526166000708 0.35873684588736229652];
clustered_d = [1.0 -5.9254754442726794384 14.629682816302064358 -19.263938922175829686 ...
               14.268474660569976502 -5.6364865967486135207 0.92774348632855289077];
% {num, den, T, method, numd, dend}
cases = {
  {1, butter, 0.2, 'z', [5.6619569863543235822e-11 1.2456937457223474637e-8 ...
   1.9286593535954883773e-7 6.2556615536475670155e-7 5.5823429008898512734e-7 ...
   1.3704911561850036774e-7 7.0483413290019681428e-9 2.5508492296924470816e-11], butter_d}
  {1, butter, 0.2, 'f', [6.3642360796298712804e-12 2.8796100409551714515e-9 ...
   7.5518541302960474566e-8 4.112845045029547538e-7 6.568879035690472114e-7 ...
   3.3504994980581899748e-7 5.0116509086780205981e-8 1.5567180870534510825e-9 ...
   2.8026485270492100886e-12], butter_d}
  {1, clustered, 0.01, 'z', [1.3740892307700306072e-15 7.7488639969448739898e-14 ...
   4.0617937881130067801e-13 4.0185068627072251022e-13 7.5037536947334494926e-14 ...
   1.3024143105013872426e-15], clustered_d}
  {1, clustered, 0.01, 'f', [1.9656161541929421933e-16 2.3367401688224086803e-14 ...
   2.2975821632007252801e-13 4.6172702067506328253e-13 2.2549038428535229913e-13 ...
   2.2507350714544825476e-14 1.858102414015247391e-16], clustered_d}
  {[2 -1 3], clustered, 0.01, 'z', [8.2010542686402954171e-10 7.2337593500146424901e-9 ...
   -8.237824726966740544e-9 -7.8124326602802127303e-9 7.2136939986837848051e-9 ...
   7.8558830992111667089e-10], clustered_d}
  % Ten poles -1 .. -10 matched: the gain from the pole factors.
  {1, [1 55 1320 18150 157773 902055 3416930 8409500 12753576 10628640 3628800], 0.01, 'm', ...
   [1.485920926639067674e-23 1.3373288339751609066e-22 5.3493153359006436263e-22 ...
    1.2481735783768168461e-21 1.8722603675652252692e-21 1.8722603675652252692e-21 ...
    1.2481735783768168461e-21 5.3493153359006436263e-22 1.3373288339751609066e-22 ...
    1.485920926639067674e-23], ...
   [1.0 -9.4687562074414892218 40.342107139962191678 -101.84521608888076964 ...
    168.7144181133105814 -191.6316116556710003 151.14013486259450759 -81.732700393877469032 ...
    29.00289827957238393 -6.0982238599493954842 0.57694981038048668871]}
};
for k = 1:numel(cases)
  c = cases{k};
  [n, d] = c2dm(c{1}, c{2}, c{3}, c{4});
  assert(isequal(size(n), size(c{5})), sprintf('case %d: size', k))
  assert(max(abs(n - c{5}) ./ abs(c{5})) < 1e-10, sprintf('case %d: numerator', k))
  assert(rel(d, c{6}) < 1e-14, sprintf('case %d: denominator', k))
end

% A sampling period must be finite and positive, in every function that
% takes one.
for t = [0, -0.1, NaN, Inf, -Inf]
  calls = {@() c2dm(1, [1 1], t), @() c2dm(1, [1 1], t, 't'), @() d2cm(1, [1 1], t), ...
           @() c2dm(-1, 1, 1, 0, t), @() d2cm(0.5, 1, 1, 0, t), @() dmargin(1, [1 0.5], t)};
  for k = 1:numel(calls)
    assert(strcmp(message_of(calls{k}), 'Sampling period not finite and positive'), ...
           sprintf('call %d, T = %g', k, t))
  end
end

% Leading zeros of a denominator are no part of it: each row converts at
% its own degree and is written right-aligned. An all-zero denominator is
% refused, as is a numerator of higher degree than what remains.
e = exp(-0.1);
for method = 'zftm'
  [n0, d0] = c2dm([0 1], [0 1 1], 0.1, method);
  [n1, d1] = c2dm(1, [1 1], 0.1, method);
  assert(isequal(d0, padl(d1, 3)) && isequal(n0, padl(n1, size(n0, 2))), method)
  [n2, d2] = c2dm([1; 1], [0 1 1; 1 2 1], 0.1, method);
  [n3, d3] = c2dm(1, [1 2 1], 0.1, method);
  assert(isequal(d2, [padl(d1, 3); d3]) && isequal(n2(2, :), padl(n3, size(n2, 2))), method)
end
[n, d] = c2dm(1, [0 0 2 2], 0.1);
assert(rel(n, [0 0 0.5 * (1 - e)]) < 1e-15 && rel(d, [0 0 1 -e]) < 1e-15)
check_error_id(@() c2dm(1, [0 0], 0.1), 'OZM:zeroDenominator');
check_error_id(@() c2dm([1; 1], [1 1; 0 0], 0.1), 'OZM:zeroDenominator');
check_error_id(@() c2dm([1 0], [0 1], 0.1), 'OZM:incompSize');
