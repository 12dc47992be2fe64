% Objects of a class written in the language: operators, indexing,
% assignment and end reach the methods of the object's class, and the
% tests of class and parents see the parent embedded by class().
use points

p = Point(1, 2);
assert(strcmp(class(p), 'Point'))
assert(isobject(p) && ~isobject(struct('x', 1)))
assert(isa(p, 'Point') && isa(p, 'Shape') && ~isa(p, 'Probe'))
assert(isequal(superclasses(p), {'Shape'}))
assert(isequal(methods('Point'), {'Point', 'plus', 'subsref', 'subsasgn', 'end', 'disp'}))
assert(isequal(methods('Shape'), {'Shape', 'label'}))
assert(isempty(methods('NoSuchClass')))

% plus, with the object on either side; numbers keep the operator.
q = p + 10;
assert(isequal([q.x, q.y], [11 12]))
r = 100 + p;
assert(isequal([r.x, r.y], [101 102]))
s = p + q;
assert(strcmp(class(s), 'Point') && s.x == 12 && s.y == 14)
assert(1 + 2 == 3)

% Indexing by subsref, end by the class's end.
assert(q(1) == 11)
assert(q(end) == 12)
assert(isequal(q(:), [11 12]))
caught = '';
try
  q{1};
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'Point:braces'))

% Assignments by subsasgn, stored back into the variable.
q.y = 5;
assert(q.y == 5 && q.x == 11)
q(1) = 7;
assert(q.x == 7 && strcmp(class(q), 'Point'))
name = 'y';
q.(name) = 8;
assert(q.y == 8)

% A method of the parent class.
assert(strcmp(label(p), 'point'))

% A value of another class inside an object's method is no object of it.
function v = first_of(c)
  v = c{1};
endfunction
assert(first_of({3, 4}) == 3)
