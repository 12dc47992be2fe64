% A definition written on its header line runs its body; the program goes
% on after it.
function r = twice(x), r = 2 * x; endfunction
function r = quoted() r = 'a; endfunction'; endfunction
function r = rows() r = {1, 2; 3, 4}; endfunction
function r = after() r = 5; endfunction % a comment
done = 1;
assert(twice(4) == 8)
assert(strcmp(quoted(), 'a; endfunction'))
assert(isequal(size(rows()), [2 2]))
assert(after() == 5)
assert(done == 1)
disp('reached')
