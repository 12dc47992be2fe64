% sort along dimensions, in both directions, with the index output, on
% every class it takes and on lists and cells of strings.
s = sort([3 NaN 1]);
assert(s(1) == 1 && s(2) == 3 && isnan(s(3)))
s = sort([3 NaN 1], 'descend');
assert(s(1) == 3 && s(2) == 1 && isnan(s(3)))
[b, i] = sort([NaN 2 NaN 1], 'descend');
assert(isequal(i, [2 4 1 3]))
[b, i] = sort([2 1 2]);
assert(isequal(b, [1 2 2]) && isequal(i, [2 1 3]))
[b, i] = sort([2 1 2], 'descend');
assert(isequal(b, [2 2 1]) && isequal(i, [1 3 2]))
assert(isequal(sort([1 2], ''), [1 2]) && isequal(sort([2 1], 'ascend'), [1 2]))

m = [3 1 2; 1 5 0];
assert(isequal(sort(m), [1 1 0; 3 5 2]))
assert(isequal(sort(m, 1), [1 1 0; 3 5 2]))
assert(isequal(sort(m, 2), [1 2 3; 0 1 5]))
assert(isequal(sort(m, 2, 'descend'), [3 2 1; 5 1 0]))
[b, i] = sort(m, 2);
assert(isequal(i, [2 3 1; 3 1 2]))
assert(isequal(sort(m, 3), m))
a = cat(3, [2 1], [0 5]);
assert(isequal(sort(a, 3), cat(3, [0 1], [2 5])))

s = sort('hello');
assert(strcmp(class(s), 'char') && strcmp(s, 'ehllo'))
s = sort(int8([3 -1]));
assert(strcmp(class(s), 'int8') && isequal(s, int8([-1 3])))
[s, i] = sort(uint8([200 7 200 1]), 'descend');
assert(strcmp(class(s), 'uint8') && isequal(s, uint8([200 200 7 1])) && isequal(i, [1 3 2 4]))
s = sort(logical([1 0 1 0]));
assert(strcmp(class(s), 'logical') && isequal(s, logical([0 0 1 1])))
s = sort(single([3 NaN 1 2]), 'descend');
assert(strcmp(class(s), 'single') && isequal(s(1:3), single([3 2 1])) && isnan(s(4)))
s = sort(int64([5 -9007199254740993 3]));
assert(isequal(s, int64([-9007199254740993 3 5])))
% complex: by modulus, then |real part|, then imaginary part
s = sort([-1, 1, 1i]);
assert(s(1) == 1i && abs(s(2)) == 1 && abs(s(3)) == 1)
assert(isequal(sort([3, 1i, -2, 1 + 1i]), [1i, 1 + 1i, -2, 3]))
s = sort(single([2, -1i]));
assert(strcmp(class(s), 'single') && isequal(s, single([-1i, 2])))

% Lists and cells of strings give a list.
l = sort({'b', 'a', 'b'});
assert(islist(l) && isequal(l, {'a', 'b', 'b'}))
[l, i] = sort({'b', 'a'});
assert(isequal(l, {'a', 'b'}) && isequal(i, [2 1]))
c = cell(2, 1);
c{1} = 'zz';
c{2} = 'z';
[l, i] = sort(c, 'descend');
assert(islist(l) && isequal(l, {'zz', 'z'}) && isequal(i, [1 2]))
[l, i] = sort({'b', 'a', 'b', 'ab'}, 'descend');
assert(isequal(l, {'b', 'b', 'ab', 'a'}) && isequal(i, [1 3 4 2]))

% Vectors long enough for the gaps above 1: the result is ordered, the
% index is a permutation that gives it, and equal values keep their order.
function check_sorted(x, descending)
  if descending
    [b, i] = sort(x, 'descend');
  else
    [b, i] = sort(x);
  end
  assert(isequal(sort(i), 1:numel(x)) && isequal(b, x(i)))
  for k = 2:numel(x)
    if descending
      assert(b(k - 1) > b(k) || b(k - 1) == b(k) && i(k - 1) < i(k))
    else
      assert(b(k - 1) < b(k) || b(k - 1) == b(k) && i(k - 1) < i(k))
    end
  end
endfunction
seed = 7;
for n = [20 41 100]
  x = zeros(1, n);
  for k = 1:n
    seed = mod(seed * 1103 + 12345, 65536);
    x(k) = mod(seed, 9);
  end
  check_sorted(x, false)
  check_sorted(x, true)
  check_sorted(int16(x), false)
  check_sorted(single(x), true)
  check_sorted(char(x + 65), true)
end

check_error_id(@() sort([1 2], 'x'), 'OZM:unknownOpt')
check_error_id(@() sort([1 2], 0), 'OZM:badDim')
check_error_id(@() sort([1 2], 'descend', 2), 'OZM:tooManyArgin')
check_error_id(@() sort({'a', 1}), 'OZM:wrongType')
check_error_id(@() sort({'a', 'b'}, 2), 'OZM:wrongType')
