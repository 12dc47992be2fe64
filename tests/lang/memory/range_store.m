% r = first:last and r = first:step:last on a local write the range straight
% into the variable: the value must be colon's, with its size, class and
% display, for every count, bound and kind of variable.
bounds = {1, 1, 5; 0, 0.1, 0.3; 5, -1, 1; 1, 0.5, 2; 2, 1, 2; 1, 1, 0; 1, 0, 3; ...
          1, 1, NaN; -3, 1, 2.5; 1e15, 1, 1e15 + 3; 0.25, 0.25, 2.6; -1, -0.75, -4.1};
for k = 1:size(bounds, 1)
  a = bounds{k, 1};
  h = bounds{k, 2};
  b = bounds{k, 3};
  r = a:h:b;
  want = [a:h:b];
  assert(isequal(r, want) && isequal(size(r), size(want)) && strcmp(class(r), 'double'), ...
         sprintf('case %d', k));
  if h == 1
    r = a:b;
    assert(isequal(r, want) && isequal(size(r), size(want)), sprintf('case %d', k));
  end
end

% The old value goes, whatever its size or class.
q = 'text';
q = 1:3;
q = 4:6;
assert(isequal(q, [4 5 6]));
q = {1, 2};
q = 7:8;
assert(isequal(q, [7 8]));
s.f = 1;
s = 0:2;
assert(isequal(s, [0 1 2]) && isnumeric(s));

% Other classes and complex bounds keep colon's own path.
assert(isequal(int8(1):int8(3), int8([1 2 3])));
i8 = int8(1):int8(3);
assert(strcmp(class(i8), 'int8') && isequal(i8, int8([1 2 3])));
sg = single(1):3;
assert(strcmp(class(sg), class([single(1):3])) && isequal(sg, [1 2 3]));
cx = 1:1 + 0i;
assert(isequal(cx, 1));

% Globals and locals of functions (the display of a result ends the file).
global G
function r = span(n)
  r = 1:n;
endfunction
function set_global()
  global G
  G = 2:2:8;
endfunction
set_global();
assert(isequal(G, [2 4 6 8]) && isequal(span(4), 1:4) && isempty(span(0)));

% An error in a bound leaves the variable as it was.
v = [9 9];
try
  v = 1:undefined_function_name(3);
catch
end
assert(isequal(v, [9 9]));

% Ranges larger than the room the block had: the block grows and the
% instruction runs again.
big = 1:3000000;
assert(numel(big) == 3000000 && big(end) == 3000000 && sum(big) == 3000000 * 3000001 / 2);
big = 0:0.5:1000000;
assert(numel(big) == 2000001 && big(end) == 1000000 && big(3) == 1);
z = 2:4
