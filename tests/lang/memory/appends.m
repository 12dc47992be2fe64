% Appends to a vector in a loop write in place, with spare room kept in the
% variable's block: the values must be what a fresh array gives, the spare
% room never shows, and the cases that take the general path stay as they
% were.

% Row, 0-by-0 start, column, a scalar, indices past the end with a gap.
v = [];
for i = 1:1000
  v(end + 1) = i;
end
assert(isequal(size(v), [1 1000]) && isequal(v, 1:1000));
w = v;                         % a copy holds only the elements
w(end + 1) = -1;
assert(numel(v) == 1000 && numel(w) == 1001 && w(1001) == -1);
assert(isequal([v, 5], [1:1000, 5]) && sum(v) == 500500);

cases = {[],     3, [0 0 7]; ...
         5,      2, [5 7]; ...
         [1; 2], 4, [1; 2; 0; 7]; ...
         [1 2],  5, [1 2 0 0 7]; ...
         [1 2],  3, [1 2 7]};
for k = 1:size(cases, 1)
  a = cases{k, 1};
  a(cases{k, 2}) = 7;
  assert(isequal(a, cases{k, 3}), sprintf('case %d', k));
end

% Shapes and classes the in-place path leaves alone keep their results.
m = [1 2; 3 4];
try
  m(6) = 1;
  error('no error');
catch err
  assert(strcmp(err.message, 'Index out of range for variable ''m'''), err.message);
end
b = true;
b(3) = true;
assert(islogical(b) && isequal(b, [true false true]));
z = [1 2];
z(3) = 1i;
assert(isequal(z, [1 2 1i]));
n = int8([1 2]);
n(4) = 3;
assert(isa(n, 'int8') && isequal(n, int8([1 2 0 3])));

% An error in the middle of an append leaves the variable as it was.
e = [1 2 3];
bad = {'e(end + 1) = [4 5];', 'e(4.5) = 1;', 'e(end + 1) = {1};'};
for k = 1:numel(bad)
  try
    eval(bad{k});
    error('no error from %s', bad{k});
  catch err
    assert(isempty(strfind(err.message, 'no error')), err.message);
  end
  assert(isequal(e, [1 2 3]), bad{k});
end

% Growth of the block in the middle of the appends: the instruction that asks
% for room runs again and appends once.
g = [];
for i = 1:300000
  g(end + 1) = i;
end
assert(numel(g) == 300000 && g(end) == 300000 && sum(g) == 45000150000);
g(400000) = 1;
assert(numel(g) == 400000 && sum(g(300001:399999)) == 0);

% Globals and persistents append as plain locals do; a copy made by eval
% stays apart.
global gv
gv = [];
function add_global(x)
  global gv
  gv(end + 1) = x;
endfunction
for i = 1:5
  add_global(i);
end
assert(isequal(gv, 1:5));

function r = keep(x)
  persistent p
  if isempty(p)
    p = [];
  end
  p(end + 1) = x;
  r = p;
endfunction
for i = 1:4
  r = keep(i * 2);
end
assert(isequal(r, [2 4 6 8]));

q = [1 2];
q2 = 0;
eval('q2 = q;');
q(end + 1) = 3;
eval('q(end + 1) = 4;');
assert(isequal(q2, [1 2]) && isequal(q, [1 2 3 4]));
