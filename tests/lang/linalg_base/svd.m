% svd: U*S*V' = A with orthonormal U and V for every shape, the economy
% shapes, the values alone, and the refused forms.
mats = {[1 2; 3 4; 5 6], [1 2 3; 4 5 7], magic(4), [1 2; 2 4; 3 6], [1 2 3; 2 4 6], ...
        mod((1:4)' * (1:5), 7), [1+2i 3; 4i 5-1i; 2 1i], [1+2i 3 4i; 5-1i 2 1i], ...
        [1 1i; 1i -1; 2 2i], zeros(2, 3), 7};
for k = 1:numel(mats)
  A = mats{k};
  [U, S, V] = svd(A);
  [m, n] = size(A);
  assert(isequal(size(U), [m m]) && isequal(size(S), [m n]) && isequal(size(V), [n n]), ...
         sprintf('shape %d', k))
  assert(close_to(U * S * V', A), sprintf('product %d', k))
  assert(close_to(U' * U, eye(m)), sprintf('U %d', k))
  assert(close_to(V' * V, eye(n)), sprintf('V %d', k))
  s = svd(A);
  f = min(m, n);
  assert(isequal(size(s), [f 1]), sprintf('values %d', k))
  for j = 1:f
    assert(abs(s(j) - S(j, j)) <= 1e-12 * max(1, s(1)), sprintf('value %d', k))
    if j > 1
      assert(s(j) <= s(j - 1), sprintf('order %d', k))
    end
  end
  assert(isequal(imag(S), zeros(m, n)))
end
% The economy form, as the flag false selects it.
shapes = {{[1 2; 3 4; 5 6], [3 2], [2 2], [2 2]}; ...
          {[1 2 3; 4 5 7], [2 2], [2 2], [3 2]}; ...
          {magic(3), [3 3], [3 3], [3 3]}};
for k = 1:numel(shapes)
  c = shapes{k};
  [U, S, V] = svd(c{1}, false);
  assert(isequal(size(U), c{2}) && isequal(size(S), c{3}) && isequal(size(V), c{4}), ...
         sprintf('economy %d', k))
  assert(close_to(U * S * V', c{1}), sprintf('economy product %d', k))
  [U, S, V] = svd(c{1}, true);
  assert(isequal(size(S), size(c{1})))
end
assert(close_to(svd([3 0; 0 4]), [4; 3]))
% An integer matrix is taken as doubles.
assert(isequal(svd(int8([3 0; 0 4])), svd([3 0; 0 4])))
try
  [U, S] = svd(magic(3));
  id = '';
catch err
  id = err.identifier;
end
assert(isequal(id, 'OZM:tooFewArgout'))
assert(isequal(error_of(@() svd([1 NaN; 2 3])), 'OZM:noConvergence'))
assert(isempty(svd([])))
