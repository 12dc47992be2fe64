% meshgrid and ndgrid orientation, linspace and logspace.
function three_of_two()
  [a, b, c] = ndgrid(1:2, 1:3);
endfunction

[X, Y] = meshgrid(1:3, 1:2);
assert(isequal(X, [1 2 3; 1 2 3]) && isequal(Y, [1 1 1; 2 2 2]))
X = meshgrid(1:3, 1:2);
assert(isequal(X, [1 2 3; 1 2 3]))
[X, Y] = meshgrid(1:2);
assert(isequal(X, [1 2; 1 2]) && isequal(Y, [1 1; 2 2]))
[A, B] = ndgrid(1:2, 1:3);
assert(isequal(A, [1 1 1; 2 2 2]) && isequal(B, [1 2 3; 1 2 3]))
[A, B] = ndgrid(1:2, 1:3, 1:4);
assert(isequal(size(A), [2 3 4]) && isequal(size(B), [2 3 4]))
assert(A(2, 3, 4) == 2 && B(2, 3, 4) == 3 && B(1, 2, 1) == 2)
[A, B, C] = ndgrid([1 2], [3 4 5], [6 7]);
assert(isequal(squeeze(C(1, 1, :)), [6; 7]) && C(2, 3, 1) == 6)
[A, B] = ndgrid(int8([1 2]));
assert(strcmp(class(A), 'int8') && isequal(A, int8([1 1; 2 2])))
% a matrix input is used in storage order
[A, B] = ndgrid([1 2; 3 4], [5 6]);
assert(isequal(A(:, 1), [1; 2; 3; 4]))
check_error_id(@() three_of_two(), 'OZM:tooManyArgout')

x = linspace(0, 1);
assert(numel(x) == 50 && x(1) == 0 && x(50) == 1)
assert(isequal(linspace(0, 1, 1), 0))
assert(isempty(linspace(0, 1, 0)) && isempty(linspace(0, 1, -3)))
assert(isequal(linspace(1, 3, 3), [1 2 3]))
x = linspace(0.1, 0.7, 7);
assert(x(7) == 0.7 && abs(x(4) - 0.4) < 1e-15)
x = linspace(-1.3, 2.9, 11);
assert(x(1) == -1.3 && x(11) == 2.9)
z = linspace(1i, 2 + 3i, 3);
assert(isequal(z, [1i, 1 + 2i, 2 + 3i]))
assert(isequal(logspace(0, 2, 3), [1 10 100]))
w = logspace(0, 1i, 2);
% 10^(1i) = cos(ln 10) + i sin(ln 10)
assert(abs(w(2) - (-0.668201510190312 + 0.743980336957493i)) < 1e-14)
