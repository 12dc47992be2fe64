% Arrays split into cells and lists, structures built from pairs, and the
% conversions between structures, structure arrays and cells.

% num2cell and num2list
c = num2cell([1 2; 3 4]);
assert(iscell(c) && ~islist(c) && isequal(size(c), [2 2]))
assert(c{1, 2} == 2 && c{2, 1} == 3)
e = num2cell([]);
assert(islist(e) && isempty(e))
z = num2cell([1+2i 3]);
assert(z{1} == 1+2i && imag(z{2}) == 0 && z{2} == 3)
a = [1 2 3; 4 5 6];
cols = num2cell(a, 1);
assert(isequal(size(cols), [1 3]) && isequal(cols{2}, [2; 5]))
rows = num2cell(a, 2);
assert(isequal(size(rows), [2 1]) && isequal(rows{2}, [4 5 6]))
l = num2list('ab');
assert(islist(l) && numel(l) == 2 && strcmp(l{2}, 'b'))
l = num2list([1 2; 3 4], 1);
assert(isequal(l, {[1 2], [3 4]}))
l = num2list(int8([5 6]));
assert(strcmp(class(l{1}), 'int8') && l{2} == 6)

% Tests of containers
assert(iscell({1}) && islist({1}) && ~islist(num2cell([1 2])))
assert(isstruct(structarray('a', {1, 2})) && ~isstruct({1}))

% replist
assert(isequal(replist({1, 'a'}, 2), {1, 'a', 1, 'a'}))
assert(isempty(replist({1}, 0)))

% struct and structarray
s = struct('a', 1, 'b', 2);
assert(isequal(fieldnames(s), {'a', 'b'}) && s.b == 2)
assert(isempty(fieldnames(struct())))
sa = structarray('a', {1, 2}, 'b', {3, 4});
assert(isequal(size(sa), [1 2]) && sa(2).a == 2 && sa(2).b == 4)

% struct2cell and cell2struct
c = struct2cell(struct('a', 1, 'b', 'x'));
assert(isequal(size(c), [2 1]) && c{1} == 1 && strcmp(c{2}, 'x'))
c = struct2cell(sa);
assert(isequal(size(c), [2 1 2]) && c{1, 1, 2} == 2 && c{2, 1, 1} == 3)
t = cell2struct({1; 2}, {'a', 'b'}, 1);
assert(isequal(size(t), [1 1]) && t.a == 1 && t.b == 2)
t = cell2struct({1, 2; 3, 4}, {'p', 'q'}, 2);
assert(isequal(size(t), [2 1]) && t(2).p == 3 && t(2).q == 4)

% Field access and editing
s = setfield(s, 'c', 3);
assert(isequal(fieldnames(s), {'a', 'b', 'c'}) && getfield(s, 'c') == 3)
s = setfield(s, 'a', 10);
assert(isequal(fieldnames(s), {'a', 'b', 'c'}) && s.a == 10)
assert(isfield(s, 'b') && ~isfield(s, 'zz'))
assert(isequal(fieldnames(rmfield(s, 'nosuch')), {'a', 'b', 'c'}))
assert(isequal(fieldnames(rmfield(s, {'a', 'b'})), {'c'}))
[o, p] = orderfields(struct('b', 1, 'a', 2));
assert(isequal(fieldnames(o), {'a', 'b'}) && isequal(p, [2 1]))

% Errors, by identifier (error_of is in tests/lang/lib)
assert(strcmp(error_of(@() struct('a', 1, 'b')), 'OZM:tooFewArgin'))
assert(strcmp(error_of(@() struct('a')), 'OZM:wrongType'))
assert(strcmp(error_of(@() struct('', 1)), 'OZM:nullName'))
assert(strcmp(error_of(@() cell2struct({1; 2}, {'a'}, 1)), 'OZM:incompSize'))
assert(strcmp(error_of(@() getfield(struct('a', 1), 'zz')), 'OZM:undefField'))
assert(strcmp(error_of(@() num2cell([1 2], 0)), 'OZM:badDim'))
assert(strcmp(error_of(@() orderfields(struct('a', 1, 'b', 2), [1 1])), 'OZM:badArg'))
assert(strcmp(error_of(@() orderfields(struct('a', 1, 'b', 2), [1.5 2])), 'OZM:nonIntArg'))
