% Functions have their own variables; the base workspace keeps its own.
x = 10;
function r = shadow(x)
  x = x + 1;
  r = x;
endfunction
assert(shadow(1) == 2)
assert(x == 10)

% Values are copied: changing an argument inside does not change the caller's.
v = [1 2 3];
function w = change(w)
  w(1) = 100;
endfunction
u = change(v);
assert(u(1) == 100 && v(1) == 1)
