% The soundness cases through the engine's own builtins (tests/lang/lib),
% and NaN in, NaN out for the Schur form and the functions built on it.
linalg_soundness();
cases = {[1 2; NaN 3], [1 NaN 2; 2 3 4; 1 1 1], [1 0; 0 Inf], [1+1i NaN; 0 2]};
for k = 1:numel(cases)
  A = cases{k};
  n = size(A, 1);
  [U, T] = schur(A);
  assert(all(isnan(T(:))) && all(isnan(U(:))), sprintf('schur %d', k))
  F = sqrtm(A);
  assert(isequal(size(F), [n n]) && all(isnan(F(:))), sprintf('sqrtm %d', k))
  [F, est] = logm(A);
  assert(isequal(size(F), [n n]) && all(isnan(F(:))) && isnan(est), sprintf('logm %d', k))
  F = funm(A, @(x) x(2));
  assert(isequal(size(F), [n n]) && all(isnan(F(:))), sprintf('funm %d', k))
end
