% conv: the shape table, the dimension argument, matrices convolved column by
% column, and the option and dimension errors.
assert(isequal(conv([1 2], [1 3]), [1 5 6]))
assert(isequal(conv([1; 2], [1; 3]), [1; 5; 6]))
% shape, first operand 3 long: full 3+m-1, same 3, valid 3-m+1 (or empty)
cases = {{[1 2 3], [1 1 1], 'full',  [1 3 6 5 3]}; ...
         {[1 2 3], [1 1 1], 'same',  [3 6 5]}; ...
         {[1 2 3], [1 1],   'same',  [1 3 5]}; ...
         {[1 2 3 4], [1 2 3 4], 's', [4 10 20 25]}; ...
         {[1 2 3], [1 1],   'valid', [3 5]}; ...
         {[1 2 3], [1 1 1], 'v',     6}; ...
         {[1 2],   [1 2 3], 'valid', []}; ...
         {[1 2 3], [1 1],   '',      [1 3 5 3]}; ...
         {[1 2 3], [1 1],   'f',     [1 3 5 3]}};
for k = 1:numel(cases)
  c = cases{k};
  assert(isequal(conv(c{1}, c{2}, c{3}), c{4}), sprintf('case %d', k))
end
assert(isempty(conv([1 2], [1 2 3], 'valid')))

% The dimension: 2 convolves rows, 1 columns; without one, two rows go
% along dimension 2 and anything else along 1.
assert(isequal(conv([1 2; 3 4], [1; 1]), [1 2; 4 6; 3 4]))
assert(isequal(conv([1 2; 3 4], [1 1], 2), [1 3 2; 3 7 4]))
assert(isequal(conv([1 2; 3 4], [1 1], 1), [1 2; 3 4]))
assert(isequal(conv([1 2; 3 4], [1; 2], 1), [1 2; 5 8; 6 8]))
assert(isequal(conv([1 2; 3 4], [1 2; 1 1], 1), [1 4; 4 10; 3 4]))
assert(isequal(conv([1 2 3], [1; 1]), [1 2 3; 1 2 3]))
assert(isequal(conv([], [1 2]), []))
% complex operands
z = conv([1 1i], [1 -1i]);
assert(isequal(z, [1 0 1]) || isequal(real(z), [1 0 1]) && isequal(imag(z), [0 0 0]))

check_error_id(@() conv([1 2], [1 2], 'abc'), 'OZM:unknownOpt')
check_error_id(@() conv([1 2], [1 2], 'fulls'), 'OZM:unknownOpt')
check_error_id(@() conv([1 2], [1 2], 3), 'OZM:badDim')
check_error_id(@() conv([1 2], [1 2], 0), 'OZM:badDim')
check_error_id(@() conv([1 2; 3 4], [1 2 3; 4 5 6], 1), 'OZM:incompSize')
