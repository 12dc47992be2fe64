% Values nested far deeper than any machine stack could follow by recursion
% (the test runs with a 1 MB stack too): every walk gives its result or a
% clear error. Building is quadratic, so the depth stays moderate.
n = 4000;
for kind = 'lcsm'
  x = deep_value(kind, n, 1);
  y = deep_value(kind, n, 1);
  z = deep_value(kind, n, 2);
  w = deep_value(kind, n, int8(1));
  % Comparison: equal, equal by value across classes, unequal at the bottom.
  assert(isequal(x, x) && isequal(x, y) && isequal(x, y, x), kind)
  assert(same(x, y) && ~unsame(x, y), kind)
  assert(~isequal(x, z) && ~same(x, z) && unsame(x, z), kind)
  assert(isequal(x, w) && ~same(x, w), kind)
  assert(~isequal(x, deep_value(kind, n - 1, 1)), kind)
  % Display shows the top level; the source dump refuses the depth.
  disp(x)
  check_error_id(@() dumpvar(x), 'OZM:objTooLarge')
  % Copying, changing a copy, freeing.
  c = x;
  c = {c, 2};
  assert(isequal(c{1}, x), kind)
  clear c
  clear y z w
end
% A structure's conversions and queries.
s = deep_value('s', n, 1);
v = struct2cell(s);
assert(isequal(v{2}, s.b) && v{1} == 1)
% Text nested too deep is refused, not followed.
deep = [repmat('{', 1, 100000), repmat('}', 1, 100000)];
check_error_id(@() str2obj(deep), 'OZM:tooManyNestedPar')
check_error_id(@() eval(['q = ', repmat('(', 1, 100000), '1', repmat(')', 1, 100000), ';']), ...
               'OZM:tooManyNestedPar')
