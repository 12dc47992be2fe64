% lu, inv, det, rcond and pinv through the lapack group.
mats = {magic(4), [0 1 2; 1 0 3; 4 -3 8], [1+2i 3; 4i 5-1i], ...
        [2 1i 0; -1i 3 1; 0 1 4+1i], [1 2; 2 4], zeros(3), 7};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  [L, U, P] = lu(A);
  assert(isequal(size(L), [n n]) && isequal(size(U), [n n]) && isequal(size(P), [n n]))
  assert(realvalued(P) && isequal(P * P', eye(n)), sprintf('lu P %d', k))
  assert(near(P * A, L * U), sprintf('lu PA %d', k))
  assert(isequal(triu(U), U) && isequal(tril(L), L) && all(diag(L) == 1), sprintf('lu LU %d', k))
  [L2, U2] = lu(A);
  assert(near(L2 * U2, A) && isequal(U2, U) && isequal(L2, P' * L), sprintf('lu two %d', k))
  % The packed factors: L's multipliers under the diagonal, U on and above.
  Y = lu(A);
  assert(isequal(triu(Y), U) && isequal(tril(Y, -1), tril(L, -1)), sprintf('lu packed %d', k))
end
[L, U, P] = lu([]);
assert(isempty(L) && isempty(U) && isempty(P) && isempty(lu([])))

% inv: A*X = I, and the +Inf of an exactly singular matrix.
for k = [2 3 4 7]
  A = mats{k};
  X = inv(A);
  assert(near(A * X, eye(size(A, 1)), 1e-10), sprintf('inv %d', k))
  assert(realvalued(X) == realvalued(A))
end
n = 50;
I = (1:n)' * ones(1, n);
J = ones(n, 1) * (1:n);
G = mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5;
assert(norm(G * inv(G) - eye(n), 1) < 1e-9)
assert(isequal(inv([1 2; 2 4]), Inf(2)) && realvalued(inv([1i 1; 2i 2])) && isequal(inv([1i 1; 2i 2]), Inf(2)))
assert(isequal(inv([]), []))

% det: the sign of the interchanges, singular matrices, complex results.
cases = {[1 2; 3 4], -2; [0 1; 1 0], -1; [], 1; [1 2; 2 4], 0; 5, 5; eye(3), 1; ...
         [2 0 0; 0 3 0; 0 0 4], 24; [0 0 1; 0 1 0; 1 0 0], -1};
for k = 1:size(cases, 1)
  assert(abs(det(cases{k, 1}) - cases{k, 2}) <= 1e-12, sprintf('det %d', k))
end
d = det([1i 0; 0 1i]);
assert(realvalued(d) && d == -1)
assert(abs(det([1+1i 2; 3 4]) - ((1 + 1i) * 4 - 6)) < 1e-12)
assert(abs(det(magic(4))) < 1e-9 && abs(det(magic(3)) + 360) < 1e-9)

% rcond: 1 for [] and the identity, 0 for an exactly singular matrix.
assert(rcond([]) == 1 && rcond(eye(3)) == 1 && rcond([1 2; 2 4]) == 0)
assert(abs(rcond([4 1; 2 3]) - 1/3) < 1e-12 && rcond(1e-20 * eye(2) + [0 1; 0 0]) < 1e-15)
assert(abs(rcond([2 1i; -1i 3]) - 1 / (cond1([2 1i; -1i 3]))) < 1e-12)

% pinv: the Moore-Penrose identities on tall, wide, complex and deficient
% matrices.
pmats = {[1 2; 3 4; 5 6], [1 2 3; 4 5 6], [1+1i 2; 3 4i; 5 6-2i; 1i 0], ...
         [1 2 1i; 2 4 2i], ones(3, 2), magic(4)};
for k = 1:numel(pmats)
  A = pmats{k};
  X = pinv(A);
  assert(isequal(size(X), fliplr(size(A))), sprintf('pinv size %d', k))
  assert(near(A * X * A, A, 1e-10) && near(X * A * X, X, 1e-10), sprintf('pinv MP %d', k))
  assert(near((A * X)', A * X, 1e-10) && near((X * A)', X * A, 1e-10), sprintf('pinv H %d', k))
end
assert(near(pinv(ones(2, 3)), pinv(ones(3, 2))'))
assert(isequal(size(pinv(zeros(0, 3))), size(zeros(0, 3))) && isempty(pinv([])))
assert(isequal(pinv(magic(4), -5), pinv(magic(4))))
% The tolerance is relative to the largest singular value: 0.1 keeps 2 and
% 0.4 of diag(2, 0.4) and 0.5 drops 0.4.
assert(near(pinv([2 0; 0 0.4], 0.1), [0.5 0; 0 2.5]) && near(pinv([2 0; 0 0.4], 0.5), [0.5 0; 0 0]))
assert(near(pinv([2 0; 0 1e-300], 0), [0.5 0; 0 1e300]))
% NaN and Inf are carried through the factors and the inverse.
[L, U, P] = lu([NaN 1; 1 2]);
assert(any(isnan(L(:))) || any(isnan(U(:))))
assert(all(isnan(inv([NaN 1; 1 2])(:))) && isnan(det([1 NaN; 2 3])))
