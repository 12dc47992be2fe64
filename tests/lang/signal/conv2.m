% conv2 against a loop written here, for odd and even kernels in the three
% shapes, real and complex.
function y = reference(a, k, shape)
  [r, c] = size(a);
  [p, q] = size(k);
  whole = zeros(r + p - 1, c + q - 1);
  for i = 1:r
    for j = 1:c
      for u = 1:p
        for v = 1:q
          whole(i + u - 1, j + v - 1) = whole(i + u - 1, j + v - 1) + a(i, j) * k(u, v);
        end
      end
    end
  end
  if strcmp(shape, 'full')
    y = whole;
  elseif strcmp(shape, 'same')
    r0 = (p - 1 - mod(p - 1, 2)) / 2;
    c0 = (q - 1 - mod(q - 1, 2)) / 2;
    y = whole(r0 + 1:r0 + r, c0 + 1:c0 + c);
  else
    if r < p || c < q
      y = [];
    else
      y = whole(p:r, q:c);
    end
  end
endfunction

a = [1 2 3 4 5; 6 7 8 9 10; 2 4 6 8 1; 3 5 7 9 2];
kernels = {[1 2 1; 0 1 0; -1 2 3], [1 2; 3 4], [1 -1 2 5], [2; 3; 1; 1], 7, ones(5, 6)};
shapes = {'full', 'same', 'valid'};
for k = 1:numel(kernels)
  for s = 1:3
    y = conv2(a, kernels{k}, shapes{s});
    e = reference(a, kernels{k}, shapes{s});
    assert(isequal(size(y), size(e)) && (isempty(e) || max(max(abs(y - e))) < 1e-12), ...
           sprintf('kernel %d, %s', k, shapes{s}))
  end
end
assert(isequal(conv2(a, [1 2; 3 4]), conv2(a, [1 2; 3 4], 'full')))
assert(isequal(conv2(ones(3), ones(2)), [1 2 2 1; 2 4 4 2; 2 4 4 2; 1 2 2 1]))
assert(isequal(conv2(ones(3), ones(2), 'valid'), 4 * ones(2)))
assert(isequal(conv2(ones(3), []), ones(3)))

b = [1 2i; 3 4];
ck = [1i 1; 2 -1];
y = conv2(b, ck);
e = reference(b, ck, 'full');
assert(max(max(abs(y - e))) < 1e-12)
