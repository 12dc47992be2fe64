% clear -f discards the code of every function; functions of library sources
% and function files compile again from their source when next called.
use geometry
assert(rect_area(3, 4) == 12)
assert(offset_by(1, 2) == 3)
clear -f
assert(rect_area(2, 5) == 10)
assert(offset_by(2, 2) == 4)
% A call that ran before the code went finds the functions again.
s = 0;
for pass = 1:3
  s = s + rect_area(pass, 2) + offset_by(pass, 1);
  clear -f
end
assert(s == 12 + 9)
function r = inside()
  clear -f
  r = 1;
endfunction
refused = 0;
try
  inside();
catch
  refused = 1;
end
assert(refused == 1)
