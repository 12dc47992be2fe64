% c{k} and st(k).f with k in any order reach element k directly once long
% walks have paid for an index of the elements: every read must get element
% k whatever changed since (stores of the same size, stores that move the
% elements after them, appends, deletions, stores into a field before the
% container), and the index must show in no size.

% The value element k holds, of varying length.
function v = item(k)
  switch mod(k, 5)
    case 0
      v = k;
    case 1
      v = repmat('a', 1, mod(k, 13));
    case 2
      v = {k, 'x'};
    case 3
      v = [];
    otherwise
      v = struct('a', k);
  end
endfunction

n = 400;
order = mod((1:n) * 137, n) + 1;  % every element once, out of order
c = cell(1, n);
st = struct('f', {}, 'g', {});
for k = 1:n
  c{k} = item(k);
  st(k).f = item(k);
  st(k).g = k;
end

% Reads backwards and out of order.
for k = [n:-1:1, order]
  assert(isequal(c{k}, item(k)) && isequal(st(k).f, item(k)) && st(k).g == k)
end

% Stores of the same size keep the elements where they are; stores of
% another size move every element after them.
for k = order(1:50)
  c{k} = -k;  % the same size where item(k) is a number
  st(k).g = -k;  % always the same size
  assert(isequal(c{order(end)}, item(order(end))) && c{k} == -k && st(k).g == -k)
end
for k = order(1:50)
  c{k} = item(k);
  st(k).g = k;
end
for k = order(1:40)
  c{k} = repmat('z', 1, 40);
  st(k).f = 1:k;
  j = order(41);
  assert(isequal(c{j}, item(j)) && isequal(st(j).f, item(j)) && isequal(st(k).f, 1:k))
  assert(isequal(c{n}, item(n)) && isequal(c{1}, item(1)))
end
for k = order(1:40)
  c{k} = item(k);
  st(k).f = item(k);
end

% Two stores whose sizes cancel: the container keeps its size while the
% elements between them move (where one began may now lie the record of
% 1 or 2 inside another). The last element of a cell built by appends grows
% in its spare room.
w = {};
for k = 1:200
  w{end + 1} = {1};
end
for k = mod((1:150) * 37, 190) + 2
  w{200} = {1, 2};
  w{k} = {};
  far = w{mod(k + 100, 200) + 1};
  assert(isequal(w{k + 1}, {1}) && isequal(w{k - 1}, {1}) && isequal(w{200}, {1, 2}))
  w{k} = {1, 2};
  w{k + 1} = {};
  far = w{mod(k + 100, 200) + 1};
  assert(isequal(w{k + 1}, {}) && isequal(w{k}, {1, 2}) && isequal(w{k - 1}, {1}))
  w{k} = {1};
  w{k + 1} = {1};
  w{200} = {1};
end

% Appends, deletions and a 2-D cell.
for m = 1:30
  c{end + 1} = item(n + m);
  assert(isequal(c{end}, item(n + m)) && isequal(c{m * 7}, item(m * 7)))
end
c(1:30) = [];
for k = order
  assert(isequal(c{k}, item(k + 30)))
end
g = reshape(c(1:400), 20, 20);
for k = order
  [i, j] = deal(floor((k - 1) / 20) + 1, mod(k - 1, 20) + 1);
  assert(isequal(g{i, j}, item(k + 30)) && isequal(g{k}, item(k + 30)))
end

% A container inside a struct, after a field whose size changes.
s.head = 1;
s.c = cell(1, n);
for k = 1:n
  s.c{k} = item(k);
end
for k = order
  assert(isequal(s.c{k}, item(k)))
  s.head = repmat('h', 1, mod(k, 9));  % moves s.c
  assert(isequal(s.c{n + 1 - k}, item(n + 1 - k)))
end

% Two containers read in turn, and a global one changed by a function.
global gc
gc = c;
function set_global(k, v)
  global gc
  gc{k} = v;
endfunction
for k = order
  assert(isequal(gc{k}, item(k + 30)) && isequal(st(k).f, item(k)))
  if mod(k, 50) == 0
    set_global(k + 1, 'changed here');
    assert(strcmp(gc{k + 1}, 'changed here'))
    set_global(k + 1, item(k + 31));
  end
end

% An error part-way leaves the reads right; the block grows meanwhile.
for k = order
  try
    v = c{k + 1000};
    assert(false)
  catch err
  end
  if mod(k, 100) == 0
    big = zeros(1, 200000 + k);  % room for it moves the areas
  end
  assert(isequal(c{k}, item(k + 30)))
end

% The index counts in no size.
k = 1;
v = 0;
[before, after] = deal(0);
d = memory('details');
d = memory('details');
before = d.variables;
for k = [order, order(end:-1:1)]
  v = v + numel(c{k}) + numel(st(k).f);
end
d = memory('details');
after = d.variables;
assert(after == before)
