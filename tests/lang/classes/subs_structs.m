% What the indexing methods are handed: the subs struct of a field access
% has the fields type and subs, that of an index subs and type; a colon is
% the text ':' in the subs list; end gets the position and the count.
use probe

o = Probe();
s = o.name;
assert(isequal(fieldnames(s), {'type', 'subs'}))
assert(strcmp(s.type, '.') && strcmp(s.subs, 'name'))
f = 'dyn';
s = o.(f);
assert(strcmp(s.type, '.') && strcmp(s.subs, 'dyn'))

s = o(2, :);
assert(isequal(fieldnames(s), {'subs', 'type'}))
assert(strcmp(s.type, '()') && isequal(s.subs, {2, ':'}))
s = o(:, 3, :);
assert(isequal(s.subs, {':', 3, ':'}))
s = o{3};
assert(strcmp(s.type, '{}') && isequal(s.subs, {3}))

s = o(end);
assert(isequal(s.subs, {11}))
s = o(2, end);
assert(isequal(s.subs, {2, 22}))

o.f = 5;
k = kept(o);
assert(strcmp(k{1}.type, '.') && strcmp(k{1}.subs, 'f') && k{2} == 5)
o.(f) = 6;
k = kept(o);
assert(strcmp(k{1}.subs, 'dyn') && k{2} == 6)
o(1, :) = 7;
k = kept(o);
assert(strcmp(k{1}.type, '()') && isequal(k{1}.subs, {1, ':'}) && k{2} == 7)
o{4} = 'x';
k = kept(o);
assert(strcmp(k{1}.type, '{}') && isequal(k{1}.subs, {4}) && strcmp(k{2}, 'x'))
assert(strcmp(class(o), 'Probe'))
