% Indexing a function value calls it as feval does; a statement call asks
% for no value, so a function that returns nothing can be called this way,
% through a variable, a field or a cell element, at the top and in a loop.
function remember(x)
  global seen
  seen(end + 1) = x;
endfunction
global seen
seen = [];
h = @remember;
h(1);
f = @(x) remember(x);
f(2);
s.cb = @remember;
s.cb(3);
c = {@remember};
c{1}(4);
function call_all(h)
  for k = 5:6
    h(k);
  end
  s.cb = h;
  s.cb(7);
  c = {h};
  c{1}(8);
endfunction
call_all(@remember);
assert(isequal(seen, 1:8));

% A value is still given where one is asked for, and an index statement of
% an array checks its subscript.
sq = @(x) x ^ 2;
assert(sq(3) == 9);
v = [1 2 3];
v(2);
failed = false;
try
  v(5);
catch
  failed = true;
end
assert(failed);
