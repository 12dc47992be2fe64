% The first assignment of a real scalar to a local takes a short way (a
% block of exactly a scalar); a global or persistent local, a later value of
% another type or size, and values that are no real scalars take the general
% one. All must give the same results.
function r = scalar_result(n)
  r = n * 2;
endfunction

function r = grows(n)
  r = n;
  r(3) = n;
  r = [r, 1];
endfunction

function r = global_first()
  global first_assignments_g
  first_assignments_g = 5;
  r = first_assignments_g + 1;
endfunction

function r = persistent_first()
  persistent p
  if isempty(p)
    p = 0;
  end
  p = p + 1;
  r = p;
endfunction

function [a, b] = two(n)
  b = n + 1;
  a = int8(n);
endfunction

assert(scalar_result(4) == 8)
assert(isequal(grows(2), [2 0 2 1]))
global first_assignments_g
first_assignments_g = 0;
assert(global_first() == 6 && first_assignments_g == 5)
assert(persistent_first() == 1 && persistent_first() == 2)
[a, b] = two(3);
assert(isa(a, 'int8') && a == 3 && b == 4)
c = 1 + 2i;
c = 0.5;
assert(imag(c) == 0 && c == 0.5)
for k = 1:3
  fresh = k * 2;
end
assert(fresh == 6)
clear fresh
fresh = 7;
assert(fresh == 7)
