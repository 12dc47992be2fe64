% chol, hess and balance through the lapack group.
assert(near(chol([4 2; 2 3]), [2 1; 0 1.4142135623730951], 1e-15))
H = [4 1+2i 0; 1-2i 6 1i; 0 -1i 3];
R = chol(H);
assert(near(R' * R, H) && isequal(triu(R), R) && ~realvalued(R))
% Only the upper triangle is read: the 3 is ignored, and 4 - 2^2 is no pivot.
A = [1 2; 3 4];
assert(strcmp(error_of(@() chol(A)), 'OZM:badArg') && isequal(A, [1 2; 3 4]))
assert(isequal(chol([4 2; -100 3]), chol([4 2; 2 3])))
assert(isequal(chol([]), []))
% hess: P*H*P' = A, zeros below the subdiagonal.
mats = {magic(5), [1+2i 3 0 1; 4i 5-1i 2 0; 1 1 1i 2; 0 3 1 -1], [1 2; 3 4], 7};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  [P, H] = hess(A);
  assert(near(P * H * P', A, 1e-12) && near(P' * P, eye(n)), sprintf('hess %d', k))
  assert(isequal(H, triu(H, -1)) && isequal(hess(A), H), sprintf('hess form %d', k))
end
[P, H] = hess([1 2; 3 4]);
assert(isequal(H, [1 2; 3 4]) && isequal(P, eye(2)))
[P, H] = hess([]);
assert(isempty(P) && isempty(H) && isempty(hess([])))
% balance: B = T\A*T exactly, T made of powers of two.
mats = {[1 100; 0.01 1], [1 1e4 0; 1e-4 1 1e3; 0 1e-3 1], [1+1i 1e3; 1e-3i 2]};
for k = 1:numel(mats)
  A = mats{k};
  [T, B] = balance(A);
  d = diag(T);
  assert(isequal(T, diag(d)) && realvalued(T) && all(d == 2 .^ round(log2(d))), sprintf('balance T %d', k))
  assert(isequal(B, T \ A * T) && isequal(balance(A), B), sprintf('balance %d', k))
end
[T, B] = balance([1 100; 0.01 1]);
assert(~isequal(T, eye(2)))
% NaN and Inf: unscaled, T the identity; hess and chol carry them.
[T, B] = balance([1 NaN; 1e-3 1]);
assert(isequal(T, eye(2)) && isnan(B(1, 2)) && B(2, 1) == 1e-3)
H = hess([1 NaN 2; 1 2 3; 4 5 6]);
assert(any(isnan(H(:))))
% Bad input.
assert(strcmp(error_of(@() chol(ones(2, 3))), 'OZM:badSize') && strcmp(error_of(@() hess(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() balance(ones(3, 2))), 'OZM:badSize') && strcmp(error_of(@() chol({1})), 'OZM:wrongType'))
assert(isequal(chol(int8([4 2; 2 5])), [2 1; 0 2]))
