% An append to an object goes to its class's subsasgn, with end from its
% class, never to the in-place append of plain vectors.
use probe

p = Probe();
p(end + 1) = 5;
c = kept(p);
assert(c{2} == 5 && strcmp(c{1}.type, '()') && isequal(c{1}.subs, {12}));
