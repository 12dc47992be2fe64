% A function named mtimes takes the place of the operator * and of the
% lapack group's builtin; / and \ still reach the group.
function r = mtimes(a, b)
  r = 'user';
endfunction
assert(strcmp([1 2; 3 4] * [1; 1], 'user'))
assert(strcmp(2 * 3, 'user'))
assert(isequal([2 0; 0 4] \ [2; 4], [1; 1]) && isequal([2 4] / [2 0; 0 4], [1 1]))
