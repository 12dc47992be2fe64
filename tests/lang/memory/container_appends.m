% Appends to cells and struct arrays grow the variable in its own block, and
% element steps go on from the last element reached instead of walking from
% the first: the values must be what a fresh container gives, and steps
% after a change anywhere in the variable must find the right element.

% Appends from an empty list, an empty cell, a row and a column.
c = {};
for i = 1:2000
  c{end + 1} = i;
end
assert(isequal(size(c), [1 2000]) && isequal([c{:}], 1:2000));
d = c;                              % a copy holds only the elements
d{end + 1} = 'x';
assert(numel(c) == 2000 && numel(d) == 2001 && isequal(d{2001}, 'x'));
starts = {{},          {5};
          cell(0, 0),  {5};
          {1, 2},      {1, 2, 5};
          {1; 2},      {1; 2; 5};
          cell(1, 0),  {5}};
for k = 1:size(starts, 1)
  a = starts{k, 1};
  a{end + 1} = 5;
  b = starts{k, 2};
  assert(isequal(size(a), size(b)) && isequal([a{:}], [b{:}]), sprintf('start %d', k));
end
a = {1, 2};
a{4} = 4;                           % a gap: the general path
assert(isequal(a, {1, 2, [], 4}));

% Struct arrays: a field that exists, a new field, a later field.
s = struct('f', 0, 'g', 'a');
for i = 1:500
  s(end + 1).g = i;
end
assert(isequal(size(s), [1 501]) && s(501).g == 500 && isempty(s(501).f));
s(end + 1).h = 7;
assert(isequal(fieldnames(s), {'f', 'g', 'h'}) && isempty(s(2).h) && s(502).h == 7);
total = 0;
for k = 2:501
  total = total + s(k).g;
end
assert(total == 125250);

% Reads go on from the last element, also after an element before it or
% the element itself changed its length.
c = {};
for k = 1:50
  c{k} = k;
end
for k = 2:50
  c{k - 1} = [c{k - 1}, k];         % the element before grows
  assert(isequal(c{k}, k), sprintf('read %d', k));
end
assert(isequal(c{49}, [49 50]) && isequal(c{1}, [1 2]));
c{10} = [];                         % shrinks
assert(isequal(c{11}, [11 12]) && isequal(c{9}, [9 10]));
c(3) = [];                          % deletion
assert(numel(c) == 49 && isequal(c{3}, [4 5]));
m = {1, 2; 3, 4};
assert(m{2, 1} == 3 && m{1, 2} == 2);
m{2, 1} = 'three';
assert(isequal(m, {1, 2; 'three', 4}));

% Nested containers: cells in cells, cells of structs, a field that is not
% the last one, and an empty inner cell.
n = {1, {}, 3};
for i = 1:20
  n{2}{end + 1} = i;
end
assert(isequal([n{2}{:}], 1:20) && n{3} == 3);
t.items = {};
t.count = 0;
for i = 1:30
  t.items{end + 1} = i * 2;
  t.count = t.count + 1;
end
assert(t.count == 30 && isequal([t.items{:}], 2:2:60));
q = {};
for i = 1:10
  q{end + 1}.v = i;
  q{end}.w = -i;
end
assert(numel(q) == 10 && q{7}.v == 7 && q{7}.w == -7);
p = struct('list', 0);
p.list = {};
for i = 1:5
  p(1).list{end + 1} = i;
  p(end + 1).list = {};
end
assert(numel(p) == 6 && isequal(p(1).list, {1, 2, 3, 4, 5}) && isempty(p(6).list));

% An error in the middle of an append leaves the variable as it was.
function v = fails()
  error('Test:fails', 'fails');
endfunction
e = {1, 2};
f = struct('a', 1);
f(2).a = 2;
bad = {'e{end + 1} = fails();', 'f(end + 1).a = fails();', ...
       'e{end + 1} = undefined_name + 1;'};
for k = 1:numel(bad)
  try
    eval(bad{k});
    error('no error from %s', bad{k});
  catch err
    assert(isempty(strfind(err.message, 'no error')), err.message);
  end
  assert(isequal(e, {1, 2}) && isequal(size(f), [1 2]), bad{k});
end

% A later step that fails keeps the element the append made, empty.
try
  e{end + 1}(0) = 1;
  error('no error');
catch err
  assert(strcmp(err.message, 'Index out of range for variable ''e'''), err.message);
end
assert(isequal(size(e), [1 3]) && isempty(e{3}) && isa(e{3}, 'double'));
try
  f(end + 1).a(0) = 1;
  error('no error');
catch err
  assert(strcmp(err.message, 'Index out of range for variable ''f'''), err.message);
end
assert(isequal(size(f), [1 3]) && isempty(f(3).a));

% Growth of the block in the middle of the appends.
g = {};
h = struct('x', 0);
for i = 1:100000
  g{end + 1} = i;
  h(end + 1).x = i;
end
assert(numel(g) == 100000 && g{end} == 100000 && g{50000} == 50000);
assert(numel(h) == 100001 && h(end).x == 100000 && h(70001).x == 70000);

% Globals and persistents append as plain locals do; a copy made by eval
% stays apart.
global gc
gc = {};
function add_global(x)
  global gc
  gc{end + 1} = x;
endfunction
for i = 1:5
  add_global(i);
end
assert(isequal(gc, {1, 2, 3, 4, 5}));

function r = keep(x)
  persistent p
  if isempty(p)
    p = struct('v', x);
  else
    p(end + 1).v = x;
  end
  r = p;
endfunction
for i = 1:4
  r = keep(i * 2);
end
assert(isequal([r.v], [2 4 6 8]));

u = {1};
u2 = 0;
eval('u2 = u;');
u{end + 1} = 2;
eval('u{end + 1} = 3;');
assert(isequal(u2, {1}) && isequal(u, {1, 2, 3}));
