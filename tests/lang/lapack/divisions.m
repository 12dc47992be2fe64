% A\B and B/A through the lapack group, checked by their residuals: square,
% tall and wide, real and complex, with complex right-hand sides.
A = [4 -2 1; 3 6 -4; 2 1 8];
Ac = A + 1i * [1 0 -1; 2 1 0; 0 -1 1];
B = [1 2; -1 0; 3 1];
Bc = B + 1i * [0 1; 2 -1; 1 1];
divisors = {A, Ac};
sides = {B, Bc, [5; -2; 1]};
for i = 1:2
  M = divisors{i};
  for j = 1:3
    R = sides{j};
    S = M \ R;
    assert(isequal(size(S), size(R)) && near(M * S, R), 'left square')
    assert(realvalued(S) == (realvalued(M) && realvalued(R)), 'left class')
    T = R.' / M;
    assert(isequal(size(T), size(R.')) && near(T * M, R.'), 'right square')
    assert(realvalued(T) == (realvalued(M) && realvalued(R)), 'right class')
  end
end
% More right-hand sides than the order, real and complex.
W = mod((1:3)' * (1:9), 7) + 1i * mod((1:3)' * (1:9), 4);
assert(near(Ac * (Ac \ W), W) && near((W.' / Ac) * Ac, W.'))
assert(near(A * (A \ real(W)), real(W)) && near((real(W).' / A) * A, real(W).'))
% A larger system: the residual relative to the data.
n = 60;
I = (1:n)' * ones(1, n);
J = ones(n, 1) * (1:n);
G = mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5;
H = mod(31 * I + 7 * J.^2, 101) / 101;
assert(norm(G * (G \ H) - H, 1) <= 1e-10 * norm(H, 1))
assert(norm((H / G) * G - H, 1) <= 1e-10 * norm(H, 1))

% Least squares: tall systems against the normal equations, wide ones the
% minimum-norm solution, both parts of a complex right-hand side.
T = [1 0; 1 1; 1 2; 1 3];
b = [1; 2; 2; 4];
x = T \ b;
assert(near(T' * T * x, T' * b))
bc = b + 1i * [0; 1; -1; 2];
xc = T \ bc;
assert(near(xc, (T \ real(bc)) + 1i * (T \ imag(bc))))
assert(near(ones(3, 2) \ [1; 2; 3], [1; 1]))
assert(near([1 1] \ 2, [1; 1]))
Wd = [1 2 3; 4 5 7];
xw = Wd \ [1; 2];
assert(near(Wd * xw, [1; 2]) && near(xw, Wd' * ((Wd * Wd') \ [1; 2])))
Tc = T + 1i * [0 1; 1 0; 0 0; 2 1];
xc = Tc \ bc;
assert(near(Tc' * Tc * xc, Tc' * bc))
xr = [1 2 3] / [1 1 1; 1 2 3];
assert(isequal(size(xr), [1 2]) && near(xr * [1 1 1; 1 2 3] * [1 1 1; 1 2 3]', [1 2 3] * [1 1 1; 1 2 3]'))
xr = [1 2 3i] / [1 1 1; 1 2 3];
assert(near(xr, ([1 2 0] / [1 1 1; 1 2 3]) + 1i * ([0 0 3] / [1 1 1; 1 2 3])))
K = [1 2 1i; 0 1 1];
xr = [1 0 2; 3 1i 1] / K;
assert(near(xr * K * K', [1 0 2; 3 1i 1] * K'))
xr = [1 2] / [1 2; 3 4; 5 6];
assert(isequal(size(xr), [1 3]) && near(xr * [1 2; 3 4; 5 6], [1 2]))
assert(near(xr, [1 2] * pinv([1 2; 3 4; 5 6])))

% Exactly singular square systems: a real matrix of +Inf and a warning on
% standard error (divisions.errout), no error; inv stays silent.
assert(isequal(inv([1 2; 2 4]), Inf(2)))
S = [1 2; 2 4]\[1; 1i];
assert(realvalued(S) && isequal(S, [Inf; Inf]))
S = [1i 1]/[1 2; 2 4];
assert(realvalued(S) && isequal(S, [Inf Inf]))
assert(isequal([1 1; 1 1] \ [1; 1], [Inf; Inf]))
assert(isequal([1i 1; 1i 1] \ [1 2; 3 4], Inf(2)) && realvalued([1i 1; 1i 1] \ [1; 2]))
assert(isequal([1 2; 3 4] / [1i 1; 1i 1], Inf(2)))
% Scalar divisors divide every element; complex scalars go to ldivide and
% rdivide; arrays of more dimensions are divided in place.
T3 = reshape(1:8, 2, 2, 2);
assert(isequal(T3 / 2, T3 ./ 2) && isequal(2 \ T3, T3 ./ 2))
assert(isequal([3 6] / 3, [1 2]) && isequal(3 \ [3 6], [1 2]))
assert(isequal([2 4] / (1 + 1i), [2 4] ./ (1 + 1i)) && isequal((1 + 1i) \ [2 4], [2 4] ./ (1 + 1i)))
assert(isequal(single(2) \ [2 4], single([1 2])) && isequal([2 4] / single(2), single([1 2])))
% Empty operands.
assert(isequal(ones(2) \ zeros(0, 3), []) && isequal(zeros(0, 3) / ones(3), []))
assert(isequal([] \ [], []) && isequal([] / [], []))
% Integer, character and logical operands are retried on doubles.
assert(isequal(int8([2 0; 0 4]) \ [2; 4], [1; 1]) && isequal([2 4] / int8([2 0; 0 4]), [1 1]))
assert(isequal(true \ [2 4], [2 4]) && isa(int8(6) / 2, 'double'))
