% Display of objects: by the class's disp method, or by the built-in
% display when the class has none.
use points
use bare

p = Point(1, 2)
disp(p + 1)
b = Bare(3)
disp(b)
