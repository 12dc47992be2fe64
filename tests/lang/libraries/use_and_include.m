% Libraries found through -L: use, their own uses, include, private
% functions, and a function file of no library.
use geometry
assert(rect_area(3, 4) == 12)
assert(rect_perimeter(3, 4) == 14)
assert(diagonal_squared(3, 4) == 25)
assert(corners() == 4)
assert(offset_by(1, 2) == 3)

% A private function of a library is not seen from outside it.
seen = 1;
try
  hidden_corner();
catch
  seen = 0;
end
assert(seen == 0)

% useifexists of a library that is not there is no error.
useifexists not_a_library
