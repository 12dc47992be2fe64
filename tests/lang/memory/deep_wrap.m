% c = {c} on a local wraps the stored value where it lies: the value must be
% the one a copy builds, for every kind of inner value, for globals, for
% two variables wrapped in turn, and after later assignments into it.
function v = wrapped(x, n)
  % The same value built without the pattern.
  v = x;
  for k = 1:n
    w = {v};
    v = w;
  end
endfunction
function x = inner(v, n)
  x = v;
  for k = 1:n
    x = x{1};
  end
endfunction
function d = depth_of_global()
  global g
  d = 0;
  x = g;
  while islist(x)
    x = x{1};
    d = d + 1;
  end
endfunction

s.a = 1;
s.b = {2, 'q'};
f = @(t) t + 1;
w = 1:5;
w(end + 1) = 6; % a block with spare room behind the record
inners = {1, 'abc', int8([1 2 3]), {}, s, f, w, {1, {2}}, [], true};
for k = 1:numel(inners)
  for n = [1 2 3 40 300]
    c = inners{k};
    for j = 1:n
      c = {c};
    end
    if strcmp(class(inners{k}), 'inline')
      h = inner(c, n);
      assert(h(3) == 4);
    else
      assert(isequal(c, wrapped(inners{k}, n)), sprintf('inner %d, depth %d', k, n));
      assert(isequal(inner(c, n), inners{k}), sprintf('inner %d, depth %d', k, n));
    end
    assert(islist(c) && numel(c) == 1);
  end
end

% Two variables in turn, with other values made and cleared in between.
a = 1;
b = 'b';
for j = 1:500
  a = {a};
  t = zeros(1, mod(j, 7));
  b = {b};
  clear t
end
assert(isequal(a, wrapped(1, 500)) && isequal(b, wrapped('b', 500)));

% Assignments into the wrapped value, and wrapping after them.
a{1}{1}{1} = 5;
assert(isequal(inner(a, 3), 5));
a = {a};
a{1}{1}{1}{1}(3) = 7;
assert(isequal(inner(a, 4), [5 0 7]));
b = 0:2;
assert(isequal(b, [0 1 2]));

% A global, read through another function.
global g
g = 2;
for j = 1:200
  g = {g};
end
assert(depth_of_global() == 200);

% A deeper value and the walk back out.
c = 1;
for j = 1:3000
  c = {c};
end
assert(isequal(inner(c, 3000), 1));
