% A complex argument gives the real function of its real part, a real
% result, in place and through the full-size argument of two-argument ones.
disp(erf(2 + 3i) == erf(2))
disp(erf([0.5+1i 1]))
disp(gamma([3+1i 4]))
disp(gammainc([1+2i 2], 1))
disp(betainc(0.5, [2+1i 3], 1))
