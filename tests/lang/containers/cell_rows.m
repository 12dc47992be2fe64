% A line end inside braces ends a row, as inside brackets; '...' joins.
c = {1
2};
assert(isequal(size(c), [2 1]) && c{1} == 1 && c{2} == 2)

c = {1, 2
3, 4};
assert(isequal(c, {1, 2; 3, 4}))

c = {'a'
'b'};
assert(isequal(c, {'a'; 'b'}))

c = {
  'one', 1
  'two', 2
};
assert(isequal(size(c), [2 2]) && strcmp(c{2, 1}, 'two') && c{2, 2} == 2)

c = {1, ...
2};
assert(isequal(size(c), [1 2]))

c = {1,
2};
assert(isequal(size(c), [1 2]))

c = {1;
2};
assert(isequal(size(c), [2 1]))

% Inside parentheses within the braces a line end still joins nothing.
c = {max(1,
2)};
assert(isequal(c, {2}))

x = {[1 2
3 4]};
assert(isequal(x{1}, [1 2; 3 4]))
