% sort, unique and ismember of double vectors long enough for the radix
% sort, against a model written here: a stable insertion sort with NaN last
% in both directions, where -0 and 0 are equal and keep their input order
% (told apart by 1 / x), as do NaNs.

function r = before(x, y, descending)
  if isnan(x) || isnan(y)
    r = ~isnan(x) && isnan(y);
  elseif descending
    r = x > y;
  else
    r = x < y;
  end
endfunction

function p = model_order(x, descending)
  p = [];
  for k = 1:numel(x)
    at = numel(p) + 1;
    while at > 1 && before(x(k), x(p(at - 1)), descending)
      at = at - 1;
    end
    p = [p(1:at - 1), k, p(at:end)];
  end
endfunction

% The same doubles bit for bit as far as the language shows them: NaN
% matching NaN, -0 only matching -0.
function r = same_bits(x, y)
  r = isequal(size(x), size(y));
  for k = 1:numel(x)
    r = r && (isnan(x(k)) && isnan(y(k)) || x(k) == y(k) && 1 / x(k) == 1 / y(k));
  end
endfunction

function k = first_in(v, s)
  k = 0;
  for m = numel(s):-1:1
    if s(m) == v
      k = m;
    end
  end
endfunction

values = [0, -0, 1, -1, 2.5, -2.5, NaN, Inf, -Inf, 1e300, -1e-300, 7];
seed = 5;
for n = [63 64 65 300]
  x = zeros(1, n);
  for k = 1:n
    seed = mod(seed * 1103 + 12345, 65536);
    x(k) = values(1 + mod(seed, numel(values)));
  end
  modes = {'ascend', 'descend'};
  for descending = [false true]
    mode = modes{1 + descending};
    p = model_order(x, descending);
    if descending
      [b, i] = sort(x, 'descend');
      b1 = sort(x, 'descend');
    else
      [b, i] = sort(x);
      b1 = sort(x);
    end
    assert(isequal(i, p) && same_bits(b, x(p)) && same_bits(b1, b), 'sort')
    % Along each dimension of a matrix: rows and columns sort alike.
    m = [x; x(end:-1:1)];
    s = sort(m, 2, mode);
    r = x(end:-1:1);
    assert(same_bits(s(1, :), b) && same_bits(s(2, :), r(model_order(r, descending))), 'sort rows')
    [s, i] = sort(m', 1, mode);
    assert(same_bits(s(:, 1), b') && isequal(i(:, 1), p'), 'sort columns')
  end
  % unique keeps the first of equal values (-0 or 0, whichever comes first)
  % and every NaN.
  [u, i, j] = unique(x);
  p = model_order(x, false);
  keep = p(1);
  for k = p(2:end)
    if ~(x(k) == x(keep(end)))
      keep(end + 1) = k;
    end
  end
  assert(same_bits(u, x(keep)) && isequal(i, keep), 'unique')
  for k = 1:n
    assert(x(k) == u(j(k)) || isnan(x(k)) && i(j(k)) == k, 'unique j')
  end
  % ismember: the first position in S, -0 finding 0, NaN never found; A
  % keeps its shape.
  s = x(1:2:end);
  a = reshape(x(1:4 * floor(n / 4)), 2, 2, []);
  [tf, loc] = ismember(a, s);
  assert(isequal(size(tf), size(a)) && islogical(tf) && isequal(size(loc), size(a)))
  for k = 1:numel(a)
    assert(loc(k) == first_in(a(k), s) && tf(k) == (loc(k) > 0), 'ismember')
  end
  assert(isequal(ismember(a, s), tf))
end

% Values the fast ismember leaves to the general path keep its answers.
assert(isequal(ismember([1 2 3], int8([3 1])), logical([1 0 1])))
assert(isequal(ismember('abc', 'cx'), logical([0 0 1])))
[tf, loc] = ismember([1 2 3 -0], [0 3 3 1]);
assert(isequal(tf, logical([1 0 1 1])) && isequal(loc, [4 0 2 1]))
[tf, loc] = ismember([], 1:100);
assert(isempty(tf) && isempty(loc))
assert(isequal(ismember(1:3, []), logical([0 0 0])))
