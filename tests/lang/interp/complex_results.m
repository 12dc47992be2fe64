% Results are complex only for complex data or a complex extrapolation
% value; a real y then contributes imaginary parts 0.
disp(interp1([1 2 3], [10 20 30], [2 4], 'linear', 0))
disp(interp1([1 2 3], [10 20 30], [2 4], 'linear', 1j))
disp(interp1([1 2 3], [10 20 30], [2 4], 'nearest', 3 + 0j))
disp(interp1([1 2 3], [1j 2 3], [2 4]))
disp(interpn(1:3, 1:2, [1 2; 3 4; 5 6], [2.5 4], [1.5 1], 'linear', 2j))
disp(interpn(1:3, 1:2, [1 2; 3 4; 5 6], [2.5 4], [1.5 1], 'linear', -1))
