% Loops of scalar arithmetic whose operands become objects part way: the
% class's own operator takes over, and a function of the class's method
% name is called as a plain function again once no argument is an object.
use points

function r = add_one(x)
  r = x + 1;
endfunction

s = 0;
for k = 1:4
  s = s + k * 0.5;
  if k == 2
    s = Point(s, -s);
  end
end
assert(isa(s, 'Point') && s.x == 1.5 + 3.5 && s.y == -1.5 + 3.5)

% One call site, with a number, an object, and a number again.
v = {1, Point(1, 2), 5};
for k = 1:3
  w = add_one(v{k});
  if k == 2
    assert(isa(w, 'Point') && w.x == 2 && w.y == 3)
  else
    assert(w == v{k} + 1)
  end
end
for k = 1:3
  w = plus(v{k}, 1);
  assert(isa(w, 'Point') == (k == 2))
end

% A loop of scalar statements alone, entered with a number, then an object,
% then a number again: the object's operator runs at every pass it is in.
starts = {0, Point(1, -1), 2};
for k = 1:3
  s = starts{k};
  for j = 1:4
    s = s + j * 0.5;
    s = s + -0.25;
  end
  if k == 2
    assert(isa(s, 'Point') && s.x == 5 - 1 + 1 && s.y == 5 - 1 - 1)
  else
    assert(s == starts{k} + 4)
  end
end
