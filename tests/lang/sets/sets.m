% unique, union, intersect, setdiff, setxor and ismember against a model
% written here element by element: values and every index output, over
% pseudo-random small vectors with repeats and NaN, then complex vectors
% whose values tie in modulus and |real part| (1 and -1, 1+2i and -1+2i).

% The order of the results: NaN last; values of complex arrays by modulus,
% then |real part|, then imaginary part, then real part.
function r = precedes(x, y, complex_order)
  if isnan(x) || isnan(y)
    r = ~isnan(x) && isnan(y);
  elseif ~complex_order
    r = x < y;
  else
    kx = [abs(x)^2, abs(real(x)), imag(x), real(x)];
    ky = [abs(y)^2, abs(real(y)), imag(y), real(y)];
    r = 0;
    for k = 4:-1:1
      if kx(k) ~= ky(k)
        r = kx(k) < ky(k);
      end
    end
  end
endfunction

% Positions of the distinct values of x (first occurrences; every NaN is
% distinct), in the order of the results.
function p = distinct_sorted(x)
  complex_order = any(imag(x) ~= 0);
  p = [];
  for k = 1:numel(x)
    seen = 0;
    for m = p
      seen = seen || x(m) == x(k);
    end
    if ~seen
      % inserted after every value that does not follow it
      at = numel(p) + 1;
      while at > 1 && precedes(x(k), x(p(at - 1)), complex_order)
        at = at - 1;
      end
      p = [p(1:at - 1), k, p(at:end)];
    end
  end
endfunction

function k = first_in(v, x)
  k = 0;
  for m = numel(x):-1:1
    if x(m) == v
      k = m;
    end
  end
endfunction

function check_unique(a)
  p = distinct_sorted(a);
  [u, i, j] = unique(a);
  assert(same(u, a(p)) && same(i, p), 'unique values and i')
  for k = 1:numel(a)
    if isnan(a(k))
      assert(i(j(k)) == k, 'unique j of NaN')
    else
      assert(a(p(j(k))) == a(k), 'unique j')
    end
  end
endfunction

function check_sets(a, b)
  ab = [a, b];
  p = distinct_sorted(ab);
  uc = []; uia = []; uib = [];
  ic = []; iia = []; iib = [];
  dc = []; dia = [];
  xc = []; xia = []; xib = [];
  for k = p
    v = ab(k);
    fa = first_in(v, a);
    fb = first_in(v, b);
    if k <= numel(a)
      fa = k;
    else
      fb = k - numel(a);
    end
    uc(end + 1) = v;
    if fa > 0
      uia(end + 1) = fa;
    else
      uib(end + 1) = fb;
    end
    if fa > 0 && fb > 0
      ic(end + 1) = v; iia(end + 1) = fa; iib(end + 1) = fb;
    end
    if fa > 0 && fb == 0
      dc(end + 1) = v; dia(end + 1) = fa;
      xc(end + 1) = v; xia(end + 1) = fa;
    end
    if fa == 0 && fb > 0
      xc(end + 1) = v; xib(end + 1) = fb;
    end
  end
  [c, ia, ib] = union(a, b);
  assert(same(c, uc) && same(ia, uia) && same(ib, uib), 'union')
  [c, ia, ib] = intersect(a, b);
  assert(same(c, ic) && same(ia, iia) && same(ib, iib), 'intersect')
  [c, ia] = setdiff(a, b);
  assert(same(c, dc) && same(ia, dia), 'setdiff')
  [c, ia, ib] = setxor(a, b);
  assert(same(c, xc) && same(ia, xia) && same(ib, xib), 'setxor')
  [tf, loc] = ismember(a, b);
  for k = 1:numel(a)
    assert(loc(k) == first_in(a(k), b) && tf(k) == (loc(k) > 0), 'ismember')
  end
  assert(isequal(size(tf), size(a)) && islogical(tf) && isequal(size(loc), size(a)))
endfunction

% Equal as vectors, NaN matching NaN, both empty alike.
function r = same(x, y)
  r = numel(x) == numel(y);
  for k = 1:numel(x)
    r = r && (x(k) == y(k) || isnan(x(k)) && isnan(y(k)));
  end
endfunction

seed = 11;
reals = [1 2 3 4 5 NaN];
complexes = [1, -1, 1i, -1i, 1 + 2i, -1 + 2i, 1 - 2i, 2, -2, 0];
for trial = 1:60
  for which = 1:2
    x = {[], []};
    for v = 1:2
      seed = mod(seed * 1103 + 12345, 65536);
      n = mod(seed, 7);
      for k = 1:n
        seed = mod(seed * 1103 + 12345, 65536);
        if which == 1
          x{v}(k) = reals(1 + mod(seed, 6));
        else
          x{v}(k) = complexes(1 + mod(seed, 10));
        end
      end
      if which == 2
        x{v}(n + 1) = 2i;  % a complex array, ordered as one
      end
    end
    check_unique(x{1})
    check_sets(x{1}, x{2})
  end
end

% The examples of the functions' descriptions.
assert(isequal(unique([3 1 3]), [1 3]))
assert(isequal(unique([3; 1; 3]), [1; 3]))
assert(isequal(unique([4 2; 2 1]), [1; 2; 4]))
[u, i, j] = unique([5 5 7]);
assert(isequal(i, [1 3]) && isequal(j, [1 1 2]))
u = unique([1 -1 1 2i]);
assert(isequal(u, [-1 1 2i]))
u = unique(int8([3 1 3]));
assert(strcmp(class(u), 'int8') && isequal(u, int8([1 3])))
u = unique('hello');
assert(strcmp(u, 'ehlo'))
[u, i, j] = unique({'b', 'a', 'b'});
assert(islist(u) && isequal(u, {'a', 'b'}) && isequal(i, [2 1]) && isequal(j, [2 1 2]))
[c, ia, ib] = union([1 2], [2 3]);
assert(isequal(c, [1; 2; 3]) && isequal(ia, [1 2]) && isequal(ib, 2))
[c, ia, ib] = intersect([1 2 2 3], [2 3 4]);
assert(isequal(c(:), [2; 3]) && isequal(ia, [2 4]) && isequal(ib, [1 2]))
assert(isequal(setdiff([5 1 3], 3), [1 5]))
assert(isequal(setdiff([5; 1; 3], 3), [1; 5]))
assert(isequal(ismember([1 2 3], [3 1]), logical([1 0 1])))
[tf, loc] = ismember(2, [5 2 2]);
assert(tf && loc == 2)
[c, ia, ib] = intersect({'a', 'b', 'c'}, {'c', 'a', 'z'});
assert(isequal(c, {'a', 'c'}) && isequal(ia, [1 3]) && isequal(ib, [2 1]))
c = union({'b'}, {'a', 'b'});
assert(islist(c) && isequal(c, {'a', 'b'}))

% Empty inputs.
[u, i, j] = unique([]);
assert(isempty(u) && isempty(i) && isempty(j))
[c, ia, ib] = union([], [2 1]);
assert(isequal(c, [1; 2]) && isempty(ia) && isequal(ib, [2 1]))
[c, ia, ib] = intersect([], [1 2]);
assert(isempty(c) && isempty(ia) && isempty(ib))
assert(isempty(setdiff([], [1 2])) && isequal(setdiff([1 2], []), [1 2]))
[tf, loc] = ismember([], [1 2]);
assert(isempty(tf) && isempty(loc))
assert(isequal(ismember([1 2], []), logical([0 0])))

check_error_id(@() unique({1, 'a'}), 'OZM:wrongType')
