% Flips, rotations and repetitions of 2-by-3-by-2 arrays of every class keep
% the class and match the same rearrangement written with indexing.
function check_same(x, y, what)
  assert(strcmp(class(x), class(y)) && isequal(size(x), size(y)) && isequal(x, y), what)
endfunction

% rot90 of each page, through transposes of flips.
function b = rot_pages(a, k)
  [r, c, p] = size(a);
  for q = 1:p
    page = a(:, :, q);
    if k == 1
      page = page(:, end:-1:1).';
    elseif k == 2
      page = page(end:-1:1, end:-1:1);
    else
      page = page(end:-1:1, :).';
    end
    b(:, :, q) = page;
  end
endfunction

base = reshape(1:12, 2, 3, 2);
values = {base, base + 2i * base, single(base), int8(-base), char(base + 64), ...
          logical(mod(base, 3))};
for v = 1:numel(values)
  a = values{v};
  what = sprintf('value %d', v);
  check_same(fliplr(a), a(:, end:-1:1, :), what)
  check_same(flipud(a), a(end:-1:1, :, :), what)
  check_same(flipdim(a, 1), a(end:-1:1, :, :), what)
  check_same(flipdim(a, 2), a(:, end:-1:1, :), what)
  check_same(flipdim(a, 3), a(:, :, end:-1:1), what)
  check_same(flipdim(a, 4), a, what)
  check_same(rot90(a), rot_pages(a, 1), what)
  check_same(rot90(a, 2), rot_pages(a, 2), what)
  check_same(rot90(a, -1), rot_pages(a, 3), what)
  check_same(rot90(a, 3), rot_pages(a, 3), what)
  check_same(rot90(a, 4), a, what)
  check_same(rot90(a, 0), a, what)
  check_same(repmat(a, 2, 1), cat(1, a, a), what)
  check_same(repmat(a, [1 2]), cat(2, a, a), what)
  check_same(repmat(a, [1 1 2]), cat(3, a, a), what)
  r = repmat(a, [2 1 1 2]);
  check_same(r(:, :, :, 2), cat(1, a, a), what)
end

assert(isequal(rot90([1 2; 3 4]), [2 4; 1 3]))
assert(isequal(rot90([1 2; 3 4], -1), [3 1; 4 2]))
assert(isequal(rot90([1 2 3]), [3; 2; 1]))
assert(isequal(fliplr([1 2 3]), [3 2 1]) && isequal(flipud([1; 2]), [2; 1]))
assert(isequal(flipud([1 2 3]), [1 2 3]))

% Containers keep their kind; a list becomes a cell array, except under
% fliplr, and when nothing moves.
l = {1, 'a', [2 3]};
assert(islist(fliplr(l)) && isequal(fliplr(l), {[2 3], 'a', 1}))
assert(islist(flipud(l)) && isequal(flipud(l), l))
f = flipdim(l, 2);
assert(iscell(f) && ~islist(f) && isequal(size(f), [1 3]))
assert(isequal(f{1}, [2 3]) && isequal(f{3}, 1))
r = rot90(l);
assert(iscell(r) && isequal(size(r), [3 1]) && isequal(r{1}, [2 3]))
r = repmat(l, 2, 1);
assert(iscell(r) && isequal(size(r), [2 3]) && strcmp(r{2, 2}, 'a'))

c = cell(2, 3);
for k = 1:6
  c{k} = k * 10;
end
check_same(fliplr(c), c(:, end:-1:1), 'cell')
check_same(flipud(c), c(end:-1:1, :), 'cell')
check_same(rot90(c, 2), c(end:-1:1, end:-1:1), 'cell')
check_same(repmat(c, 1, 2), [c, c], 'cell')

s.a = 1;
s.b = 'x';
r = repmat(s, 2, 2);
assert(strcmp(class(r), 'structarray') && isequal(size(r), [2 2]) && r(2, 2).a == 1)
check_same(fliplr(s), s, 'struct')
t(1).a = 1; t(2).a = 2; t(3).a = 3;
f = fliplr(t);
assert(strcmp(class(f), 'structarray') && f(1).a == 3 && f(3).a == 1)
r = rot90(t);
assert(isequal(size(r), [3 1]) && r(1).a == 3)
r = repmat(t, 2, 1);
assert(isequal(size(r), [2 3]) && r(2, 3).a == 3)

check_error_id(@() flipdim([1 2], 0), 'OZM:badDim')
