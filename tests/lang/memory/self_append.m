% s = [s, x] on a local appends a char or real double row in place, with
% spare room in the variable's block: the values must be what concatenation
% gives, the spare room never shows, and every other shape keeps the
% general path and its results.
use joiner

% Strings and rows from empty, one element or several at a time.
s = '';
v = [];
for i = 1:2000
  s = [s, char(97 + mod(i, 26))];
  v = [v i];
end
assert(ischar(s) && isequal(size(s), [1 2000]) && s(1) == 'b' && s(end) == char(97 + mod(2000, 26)));
assert(isequal(v, 1:2000) && isequal(size(v), [1 2000]));
t = 'ab';
t = [t 'cd'];
t = [t, 'e', ];
t = [t 'fg'];
assert(strcmp(t, 'abcdefg'));
w = 5;
w = [w, [6 7]];
w = [w 8:9];
assert(isequal(w, 5:9));

% A copy holds only the elements; the copy and the original go their ways.
c = s;
s = [s, 'z'];
assert(numel(c) == 2000 && numel(s) == 2001 && s(end) == 'z' && isequal(s(1:2000), c));
e = 0;
eval('e = v;');
v = [v, 0];
assert(numel(e) == 2000 && numel(v) == 2001);
eval('v = [v, 1];');
assert(isequal(v(end - 1:end), [0 1]));
assert(strcmp(dumpvar(s), dumpvar([c, 'z'])) && same(s, [c, 'z']) && same(v, [1:2000, 0, 1]));

% Shapes and classes the in-place path leaves alone, with the results of
% concatenation.
cases = {'x',       65,            'xA'; ...
         [66 67],   'a',           [66 67 97]; ...
         [1 2],     1i,            [1 2 1i]; ...
         [1 2] * 1i, 3,            [1i 2i 3]; ...
         int8([1 2]), 3,           int8([1 2 3]); ...
         true,      false,         [true false]; ...
         single(1), 2,             single([1 2]); ...
         [],        [],            []; ...
         'ab',      '',            'ab'; ...
         zeros(0, 3), [1 2 3],     [1 2 3]};
for k = 1:size(cases, 1)
  a = cases{k, 1};
  a = [a, cases{k, 2}];
  assert(isequal(a, cases{k, 3}) && strcmp(class(a), class(cases{k, 3})), sprintf('case %d', k));
end
a = {1};
a = [a, {'x'}];
assert(iscell(a) && isequal(size(a), [1 2]) && strcmp(a{2}, 'x'));
col = [1; 2];
try
  col = [col, 3];
  error('no error');
catch err
  assert(~strcmp(err.message, 'no error') && isequal(col, [1; 2]), err.message);
end
col = [col, [3; 4]];
assert(isequal(col, [1 3; 2 4]));
m = [1 2; 3 4];
m = [m, [5; 6]];
assert(isequal(m, [1 2 5; 3 4 6]));
% s inside x reads the old s.
u = 'ab';
u = [u, u];
u = [u, upper(u(1))];
u = [u sprintf('%d', numel(u))];
assert(strcmp(u, 'ababA5'));

% An error in the middle leaves s as it was.
g = 'abc';
bad = {'g = [g, [''x''; ''y'']];', 'g = [g, undefined_function_name(1)];', ...
       'g = [g, {1}{2}];', 'g = [g, error(''stop'')];'};
for k = 1:numel(bad)
  failed = false;
  try
    eval(bad{k});
  catch
    failed = true;
  end
  assert(failed && strcmp(g, 'abc'), bad{k});
end
function grow_undefined()
  later = [later, 1];
endfunction
assert(strcmp(error_of(@grow_undefined), 'OZM:undefVar'));
function r = grow_input(r, x)
  r = [r, x];
endfunction
assert(strcmp(grow_input('a', 'b'), 'ab'));
assert(strcmp(error_of(@() grow_input()), 'OZM:undefArgin'));

% Globals and persistents concatenate as before.
global gs
gs = 'a';
function add_global(x)
  global gs
  gs = [gs, x];
endfunction
add_global('b');
add_global('c');
assert(strcmp(gs, 'abc'));
function r = keep(x)
  persistent p
  if isempty(p)
    p = '';
  end
  p = [p, x];
  r = p;
endfunction
keep('x');
assert(strcmp(keep('y'), 'xy'));

% An object's horzcat runs.
j = Joiner();
j = [j, [1 2 3]];
j = [j 'ab'];
assert(count(j) == 5);

% Growth of the block in the middle of the appends.
big = [];
txt = '';
for i = 1:300000
  big = [big, i];
  txt = [txt, 'q'];
end
assert(numel(big) == 300000 && sum(big) == 45000150000 && numel(txt) == 300000);
assert(all(txt == 'q'));
